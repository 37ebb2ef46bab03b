#include "host/TextRules.h"

#include <cctype>

namespace host {

namespace {

constexpr char32_t kWordJoiner = 0x2060;
constexpr char32_t kRightToLeftMark = 0x200F;
constexpr size_t kMarkLength = 3;

struct Char {
    char32_t code;
    size_t offset;
};

// The characters of valid UTF-8 with their byte offsets.
std::vector<Char> decode(const char* text)
{
    std::vector<Char> chars;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (s[i] != 0) {
        const unsigned char lead = s[i];
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length && s[i + k] != 0; ++k)
            code = (code << 6) | (s[i + k] & 0x3F);
        chars.push_back({code, i});
        i += length;
    }
    return chars;
}

void encode(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The language part of a code, in lower case: "ar" of "ar_EG".
std::string primaryLanguage(const std::string& language)
{
    std::string primary;
    for (char c : language) {
        if (c == '-' || c == '_' || c == '.' || c == '@')
            break;
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The application's interface code for Chinese.
    return primary == "cn" ? "zh" : primary;
}

bool isParagraphSeparator(char32_t c)
{
    return c == '\n' || c == '\r' || c == 0x85 || c == 0x2029;
}

bool isSpace(char32_t c)
{
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || (c >= 8192 && c <= 8202) ||
           c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288;
}

// Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms, less
// the Arabic-Indic digits (which do not set a direction).
bool isRightToLeftLetter(char32_t c)
{
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        return false;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool isLatinLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool isAlphanumeric(char32_t c)
{
    return isLatinLetter(c) || (c >= '0' && c <= '9');
}

// Part of a Latin term: below the right-to-left scripts, neither a space
// nor a control character.
bool isTermCharacter(char32_t c)
{
    return c > 32 && c < 0x0590 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !isSpace(c);
}

enum class Kind { Other, Hiragana, Katakana, Kanji, Alphanumeric };

Kind kindOf(char32_t c)
{
    if (c >= 0x3041 && c <= 0x309F)
        return Kind::Hiragana;
    // The katakana middle dot separates words.
    if ((c >= 0x30A1 && c <= 0x30FF && c != 0x30FB) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return Kind::Katakana;
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x2FFFF) || c == 0x3005 || c == 0x3007 || c == 0x303B)
        return Kind::Kanji;
    if (isAlphanumeric(c) || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
        (c >= 0xFF41 && c <= 0xFF5A))
        return Kind::Alphanumeric;
    return Kind::Other;
}

// The Japanese and Latin punctuation after which a new phrase starts.
bool endsPhrase(char32_t c)
{
    switch (c) {
    case 0x3001:  // 、
    case 0x3002:  // 。
    case 0xFF0C:  // ，
    case 0xFF0E:  // ．
    case 0xFF01:  // ！
    case 0xFF1F:  // ？
    case 0xFF1A:  // ：
    case 0xFF1B:  // ；
    case 0x30FB:  // ・
    case ',':
    case '.':
    case '!':
    case '?':
    case ':':
    case ';':
        return true;
    default:
        return false;
    }
}

// Whether Japanese keeps the two neighbours on one line.
bool japaneseJoins(char32_t before, char32_t after)
{
    const Kind a = kindOf(before);
    const Kind b = kindOf(after);
    // Okurigana and particles stay with what they follow, but for a space
    // or the punctuation that ends a phrase.
    if (b == Kind::Hiragana)
        return !isSpace(before) && !endsPhrase(before);
    if (a == Kind::Other)
        return false;
    if (a == b && (a == Kind::Katakana || a == Kind::Kanji))
        return true;
    // The prolonged sound mark belongs to the kana before it.
    return after == 0x30FC && a != Kind::Alphanumeric;
}

// Marks the places inside the Latin terms of chars[begin, end) where a line
// could break after inner punctuation.
void joinLatinTerms(const std::vector<Char>& chars, size_t begin, size_t end, std::vector<bool>& joinBefore)
{
    size_t i = begin;
    while (i < end) {
        if (!isTermCharacter(chars[i].code)) {
            ++i;
            continue;
        }
        size_t termEnd = i;
        bool latin = false;
        while (termEnd < end && isTermCharacter(chars[termEnd].code))
            latin |= isLatinLetter(chars[termEnd++].code);
        if (latin) {
            for (size_t k = i; k + 1 < termEnd; ++k) {
                if (!isAlphanumeric(chars[k].code))
                    joinBefore[k + 1] = true;
            }
        }
        i = termEnd;
    }
}

}  // namespace

bool isRightToLeftLanguage(const std::string& language)
{
    const std::string primary = primaryLanguage(language);
    return primary == "ar" || primary == "he" || primary == "iw" || primary == "fa" || primary == "ur";
}

size_t MarkedText::sourceOffset(size_t offset) const
{
    size_t before = 0;
    for (size_t mark : marks) {
        const size_t at = mark + before * kMarkLength;
        if (offset < at)
            break;
        if (offset < at + kMarkLength)
            return mark;
        ++before;
    }
    return offset - before * kMarkLength;
}

bool markText(const char* utf8, const std::string& language, MarkedText* out)
{
    if (utf8 == nullptr || out == nullptr)
        return false;
    const bool rightToLeft = isRightToLeftLanguage(language);
    const std::string primary = primaryLanguage(language);
    const bool japanese = primary == "ja";
    const bool chinese = primary == "zh";
    if (!rightToLeft && !japanese && !chinese)
        return false;

    const std::vector<Char> chars = decode(utf8);
    std::vector<bool> joinBefore(chars.size(), false);
    std::vector<bool> rightToLeftBefore(chars.size(), false);
    bool anyRightToLeft = false;
    size_t begin = 0;
    while (begin < chars.size()) {
        size_t end = begin;
        bool holdsRightToLeft = false;
        while (end < chars.size() && !isParagraphSeparator(chars[end].code))
            holdsRightToLeft |= isRightToLeftLetter(chars[end++].code);
        if (rightToLeft && holdsRightToLeft) {
            if (chars[begin].code != kRightToLeftMark)
                rightToLeftBefore[begin] = true;
            anyRightToLeft = true;
            joinLatinTerms(chars, begin, end, joinBefore);
        } else if (japanese || chinese) {
            joinLatinTerms(chars, begin, end, joinBefore);
        }
        if (japanese) {
            for (size_t i = begin + 1; i < end; ++i) {
                if (japaneseJoins(chars[i - 1].code, chars[i].code))
                    joinBefore[i] = true;
            }
        }
        begin = end + 1;
    }

    MarkedText marked;
    marked.rightToLeft = anyRightToLeft;
    const size_t length = std::char_traits<char>::length(utf8);
    marked.text.reserve(length + length / 2);
    for (size_t i = 0; i < chars.size(); ++i) {
        const size_t offset = chars[i].offset;
        const size_t next = i + 1 < chars.size() ? chars[i + 1].offset : length;
        if (rightToLeftBefore[i]) {
            encode(kRightToLeftMark, marked.text);
            marked.marks.push_back(offset);
        } else if (joinBefore[i]) {
            encode(kWordJoiner, marked.text);
            marked.marks.push_back(offset);
        }
        marked.text.append(utf8 + offset, next - offset);
    }
    if (marked.marks.empty() && !anyRightToLeft)
        return false;
    *out = std::move(marked);
    return true;
}

}  // namespace host
