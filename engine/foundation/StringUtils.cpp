/*
 * Formats text, classifies code points, decodes UTF-8 and parses numbers in braces. UTF8ToUTF32
 * works one sequence at a time: trailingBytes gives the length, isLegalSequence checks the bytes,
 * and then their payload bits are joined. The point, size and rectangle parsers all rest on
 * splitPairInBraces, which returns raw text that utils::atof turns into numbers. The functions
 * share no mutable state.
 */
#include "foundation/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "foundation/Utils.h"

namespace gx {
namespace StringUtils {

std::string format(const char* format, ...)
{
    char* buffer = static_cast<char*>(std::malloc(FORMAT_BUFFER_SIZE));
    if (buffer == nullptr) return std::string();

    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);

    std::string result;
    // vsnprintf returns the length the whole text would have had, so n serves only as an error
    // check. A text of 200000 characters gives n = 200000, but the buffer holds the first 102399
    // and a NUL.
    if (n >= 0) result = buffer;
    std::free(buffer);
    return result;
}

bool isUnicodeSpace(char32_t ch)
{
    // The range ends at 0x200A because the zero-width characters start at 0x200B.
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char32_t ch)
{
    // The second range includes 0x3000, so the ideographic space counts both as CJK and as a
    // space.
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x1F004 && ch <= 0x1F682);
}

namespace {

// Trailing bytes announced by a lead byte; 4 and 5 belong to the long forms
// that UTF-8 no longer allows.
int trailingBytes(unsigned char lead)
{
    // This also covers stray trailing bytes (0x80 to 0xBF), which isLegalSequence then refuses as
    // leads.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Whether the length bytes at s form one well-formed sequence.
bool isLegalSequence(const unsigned char* s, int length)
{
    // Refusing the long forms here also keeps the index into kLeadMask, which has four entries,
    // within 0 to 3.
    if (length > 4) return false;
    // Starts at the third byte, since the limits of the second depend on the lead and are tested
    // below.
    for (int i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const unsigned char second = s[1];
        if (second > 0xBF) return false;
        switch (s[0]) {
        case 0xE0: if (second < 0xA0) return false; break;  // overlong
        case 0xED: if (second > 0x9F) return false; break;  // surrogates
        case 0xF0: if (second < 0x90) return false; break;  // overlong
        case 0xF4: if (second > 0x8F) return false; break;  // above U+10FFFF
        default: if (second < 0x80) return false; break;
        }
    }
    // Lone trailing bytes, the overlong leads 0xC0 and 0xC1, and leads
    // beyond U+10FFFF.
    return !(s[0] >= 0x80 && s[0] < 0xC2) && s[0] <= 0xF4;
}

}  // namespace

bool UTF8ToUTF32(const std::string& utf8, std::u32string& out)
{
    if (utf8.empty()) {
        out.clear();
        return true;
    }

    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    // Decoding goes into a local string, so a failure halfway leaves the caller's out untouched.
    std::u32string result;
    // Each code point takes at least one byte, so the byte count is enough room for the result.
    result.reserve(size);

    size_t i = 0;
    while (i < size) {
        const int extra = trailingBytes(s[i]);
        // Must come before isLegalSequence, which reads all the bytes announced. With lead 0xE4
        // (extra = 2) and two bytes left, 2 <= 2 refuses the text.
        if (size - i <= size_t(extra)) return false;  // cut short
        if (!isLegalSequence(s + i, extra + 1)) return false;

        static constexpr unsigned char kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
        char32_t ch = s[i] & kLeadMask[extra];
        // Each trailing byte adds six bits. For E4 BD A0 the lead leaves 0x4, then 0x13D, then
        // 0x4F60.
        for (int k = 1; k <= extra; ++k) ch = (ch << 6) | (s[i + k] & 0x3F);
        i += size_t(extra) + 1;

        if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return false;
        result.push_back(ch);
    }
    out = std::move(result);
    return true;
}

}  // namespace StringUtils

bool splitPairInBraces(const std::string& text, std::vector<std::string>& out)
{
    if (text.empty()) return false;

    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;

    const std::string inner = text.substr(open + 1, close - open - 1);
    // Catches nesting: "{{1,2},{3,4}}" is cut at its first '}' and leaves "{1,2", which still
    // holds a brace.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;

    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        // The text after the last comma is pushed too, even when empty: "5," gives "5" and "",
        // which the check below refuses. Spaces stay in the pieces.
        pieces.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }

    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        out.clear();
        return false;
    }
    out = std::move(pieces);
    return true;
}

Vec2 pointFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    // Only the braces and the comma are checked here; reading the digits is left to utils::atof.
    if (!splitPairInBraces(text, pieces)) return Vec2::ZERO;
    return Vec2(float(utils::atof(pieces[0].c_str())), float(utils::atof(pieces[1].c_str())));
}

Size sizeFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    if (!splitPairInBraces(text, pieces)) return Size::ZERO;
    return Size(float(utils::atof(pieces[0].c_str())), float(utils::atof(pieces[1].c_str())));
}

Rect rectFromString(const std::string& text)
{
    if (text.empty()) return Rect::ZERO;

    // The content runs from the first '{' to the third '}'.
    const size_t open = text.find('{');
    size_t close = std::string::npos;
    for (int n = 0; n < 3; ++n) {
        // Each search starts just past the brace found before, or it would find the same one
        // again. In "{{1,2},{3,4}}" the third '}' is at index 12, so content becomes
        // "{1,2},{3,4}".
        close = text.find('}', close == std::string::npos ? 0 : close + 1);
        if (close == std::string::npos) return Rect::ZERO;
    }
    if (open == std::string::npos || close < open) return Rect::ZERO;
    const std::string content = text.substr(open + 1, close - open - 1);

    // The point is everything up to the first ',' after the first '}'.
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    // Searching from the point's '}' skips the comma between x and y. In "{1,2},{3,4}" the brace
    // is at 4 and the comma found is at 5.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    std::vector<std::string> origin;
    std::vector<std::string> size;
    // Each half is parsed as a pair of its own. Text outside its braces is ignored, so a space
    // after the middle comma does no harm.
    if (!splitPairInBraces(content.substr(0, comma), origin) || !splitPairInBraces(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(float(utils::atof(origin[0].c_str())), float(utils::atof(origin[1].c_str())),
                float(utils::atof(size[0].c_str())), float(utils::atof(size[1].c_str())));
}

}  // namespace gx
