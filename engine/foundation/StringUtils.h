// Text helpers: formatting, Unicode classes, UTF-8 to UTF-32, and the brace
// notation of points, sizes and rectangles ("{x,y}", "{{x,y},{w,h}}").
#pragma once

#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Vec2.h"

namespace gx {
namespace StringUtils {

// The longest text format returns, including the terminating NUL: longer
// results are cut to FORMAT_BUFFER_SIZE - 1 characters.
constexpr size_t FORMAT_BUFFER_SIZE = 102400;

// printf-style formatting into a string. Never pass outside text as the
// format: use "%s". Gives an empty string when formatting fails.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// White space as Unicode defines it (tabs, line breaks, spaces of every
// width, the ideographic space); zero-width characters are not spaces.
bool isUnicodeSpace(char32_t ch);

// Code points of the CJK ideograph, radical, kana, Hangul, compatibility and
// related symbol blocks: labels may break a line between any two of them.
bool isCJKUnicode(char32_t ch);

// Strict UTF-8 to UTF-32: overlong forms, encoded surrogates, values above
// U+10FFFF and sequences cut short are refused. Returns true and replaces
// out on success; returns false and leaves out unchanged otherwise. An empty
// input gives an empty out.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& out);

}  // namespace StringUtils

// The two comma-separated pieces inside the first pair of braces of text:
// "{12.5,-3}" gives "12.5" and "-3". False when there are no braces, the
// braces nest, or there are not exactly two non-empty pieces; out is then
// either unchanged or cleared.
bool splitPairInBraces(const std::string& text, std::vector<std::string>& out);

// "{x,y}" as a point; the zero point when the text does not parse.
Vec2 pointFromString(const std::string& text);
// "{w,h}" as a size; the zero size when the text does not parse.
Size sizeFromString(const std::string& text);
// "{{x,y},{w,h}}" as a rectangle; the zero rectangle when it does not parse.
Rect rectFromString(const std::string& text);

}  // namespace gx
