#include "host/TextRules.h"

#include <algorithm>
#include <cctype>

#include <pango/pango.h>

namespace host {

bool isWhiteSpace(char32_t c)
{
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || (c >= 8192 && c <= 8202) ||
           c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288;
}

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
    return c > 32 && c < 0x0590 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !isWhiteSpace(c);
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
        return !isWhiteSpace(before) && !endsPhrase(before);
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

// The direction of the first strong letter of text[0, length), or neutral.
// The layout finds paragraph directions with pango_find_base_dir, which
// Pango asks newer code not to call; the same call gives the same answer.
PangoDirection firstStrongDirection(const char* text, int length)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_find_base_dir(text, length);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return direction;
}

// Puts the characters of a line in display order (rule L2 of the
// bidirectional algorithm): from the highest level down to the lowest odd
// one, every run at that level or above is turned round.
void reorder(std::vector<ShownCharacter>& line)
{
    int highest = 0;
    int lowestOdd = 127;
    for (const ShownCharacter& c : line) {
        highest = std::max(highest, c.level);
        if (c.level % 2 == 1)
            lowestOdd = std::min(lowestOdd, c.level);
    }
    for (int level = highest; level >= lowestOdd; --level) {
        auto run = line.begin();
        while (run != line.end()) {
            if (run->level < level) {
                ++run;
                continue;
            }
            auto end = std::find_if(run, line.end(), [level](const ShownCharacter& c) { return c.level < level; });
            std::reverse(run, end);
            run = end;
        }
    }
}

}  // namespace

void appendUTF8(char32_t c, std::string& out)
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
            appendUTF8(kRightToLeftMark, marked.text);
            marked.marks.push_back(offset);
        } else if (joinBefore[i]) {
            appendUTF8(kWordJoiner, marked.text);
            marked.marks.push_back(offset);
        }
        marked.text.append(utf8 + offset, next - offset);
    }
    if (marked.marks.empty() && !anyRightToLeft)
        return false;
    *out = std::move(marked);
    return true;
}

std::vector<std::vector<ShownCharacter>> shownParagraphs(const char* utf8, const std::string& language)
{
    std::vector<std::vector<ShownCharacter>> paragraphs;
    if (utf8 == nullptr || !g_utf8_validate(utf8, -1, nullptr))
        return paragraphs;
    MarkedText marked;
    const bool isMarked = markText(utf8, language, &marked);
    const std::string text = isMarked ? marked.text : std::string(utf8);
    // The offsets in `text` of the marks markText put in.
    std::vector<size_t> inserted;
    for (size_t k = 0; isMarked && k < marked.marks.size(); ++k)
        inserted.push_back(marked.marks[k] + k * kMarkLength);

    // Paragraphs and their directions as the layout finds them: a paragraph
    // without a strong letter takes the direction of the one before it, the
    // first such one the direction of the text's first strong letter.
    const int length = static_cast<int>(text.size());
    PangoDirection previous = firstStrongDirection(text.c_str(), length);
    if (previous == PANGO_DIRECTION_NEUTRAL)
        previous = PANGO_DIRECTION_WEAK_LTR;  // a context's own direction
    for (int start = 0;;) {
        int delimiter = 0;
        int next = 0;
        const char* paragraph = text.c_str() + start;
        pango_find_paragraph_boundary(paragraph, length - start, &delimiter, &next);
        PangoDirection direction = firstStrongDirection(paragraph, delimiter);
        if (direction == PANGO_DIRECTION_NEUTRAL)
            direction = previous;
        else
            previous = direction;
        guint8* levels = pango_log2vis_get_embedding_levels(paragraph, delimiter, &direction);

        std::vector<ShownCharacter> line;
        size_t index = 0;
        for (const char* p = paragraph; p < paragraph + delimiter; p = g_utf8_next_char(p), ++index) {
            ShownCharacter c;
            c.typed = g_utf8_get_char(p);
            c.level = levels[index];
            gunichar mirror = 0;
            c.shown = c.level % 2 == 1 && g_unichar_get_mirror_char(c.typed, &mirror) ? mirror : c.typed;
            const auto offset = static_cast<size_t>(p - text.c_str());
            c.inserted = std::binary_search(inserted.begin(), inserted.end(), offset);
            c.offset = isMarked ? marked.sourceOffset(offset) : offset;
            c.drawn = g_unichar_type(c.typed) != G_UNICODE_FORMAT;
            line.push_back(c);
        }
        g_free(levels);
        reorder(line);
        paragraphs.push_back(std::move(line));
        if (next == delimiter)
            break;  // the last paragraph: no separator follows it
        start += next;
    }
    return paragraphs;
}

}  // namespace host
