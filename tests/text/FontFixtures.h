// Font files for the tests, written by the tests: bitmap-font descriptions
// in both forms with their page image, and character maps.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "support/PngEncode.h"

namespace gxtest {

// A font file the project installs (fonts-liberation).
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// An RGBA image of w x h whose cells of cw x ch are opaque white where
// `filled(cell index)` says so, transparent elsewhere.
template <class Filled>
std::vector<uint8_t> cellImage(int w, int h, int cw, int ch, Filled filled)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
    const int columns = w / cw;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cell = (y / ch) * columns + x / cw;
            // A one-pixel transparent border around each cell's ink.
            const bool border = x % cw == 0 || y % ch == 0 || x % cw == cw - 1 || y % ch == ch - 1;
            if (filled(cell) && !border)
                for (int c = 0; c < 4; ++c)
                    pixels[(static_cast<size_t>(y) * w + x) * 4 + c] = 255;
        }
    return pixels;
}

inline void writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    const std::vector<uint8_t> png = encodePng(w, h, PNG_COLOR_TYPE_RGBA, rgba);
    writeFile(path, std::string(png.begin(), png.end()));
}

// The page of the test bitmap font: 64 x 32, cells of 8 x 16 (A, B, V at
// cells 0, 1, 2), all ink.
inline void writeBitmapFontPage(const std::string& path)
{
    writePng(path, 64, 32, cellImage(64, 32, 8, 16, [](int cell) { return cell < 3; }));
}

// The text form: size 16, line height 20, A B V and a code beyond 65535,
// A then V kerned by -3.
inline std::string bitmapFontText(const std::string& page = "page.png")
{
    return "info face=\"Test\" size=16 bold=0 italic=0 charset=\"\" unicode=1 padding=1,2,3,4 spacing=1,1\n"
           "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1 packed=0\n"
           "page id=0 file=\"" +
           page +
           "\"\n"
           "chars count=4\n"
           "char id=65 x=0 y=0 width=8 height=16 xoffset=-2 yoffset=2 xadvance=10 page=0 chnl=15\n"
           "char id=66 x=8 y=0 width=8 height=16 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15\n"
           "char id=86 x=16 y=0 width=8 height=16 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15\n"
           "char id=70000 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
           "kernings count=1\n"
           "kerning first=65 second=86 amount=-3\n";
}

// The binary form, block by block.
struct BinaryFont {
    std::string bytes = std::string("BMF\x03", 4);

    static void put16(std::string& s, int v)
    {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    static void put32(std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // A block whose size field may lie.
    BinaryFont& block(int type, const std::string& data, int64_t claimedSize = -1)
    {
        bytes.push_back(static_cast<char>(type));
        put32(bytes, static_cast<uint32_t>(claimedSize < 0 ? data.size() : static_cast<size_t>(claimedSize)));
        bytes += data;
        return *this;
    }
    BinaryFont& info(int size, int paddingTop, int paddingRight, int paddingBottom, int paddingLeft)
    {
        std::string d;
        put16(d, size);
        d += std::string(5, '\0');
        d.push_back(static_cast<char>(paddingTop));
        d.push_back(static_cast<char>(paddingRight));
        d.push_back(static_cast<char>(paddingBottom));
        d.push_back(static_cast<char>(paddingLeft));
        d += std::string(3, '\0');
        d += std::string("Test\0", 5);
        return block(1, d);
    }
    BinaryFont& common(int lineHeight)
    {
        std::string d;
        put16(d, lineHeight);
        d += std::string(13, '\0');
        return block(2, d);
    }
    BinaryFont& page(const std::string& name) { return block(3, name + std::string(1, '\0')); }
    BinaryFont& chars(const std::vector<std::vector<int>>& records)
    {
        std::string d;
        for (const auto& r : records) {
            put32(d, static_cast<uint32_t>(r[0]));
            for (int i = 1; i <= 7; ++i)
                put16(d, r[size_t(i)]);
            d.push_back(0);
            d.push_back(15);
        }
        return block(4, d);
    }
    BinaryFont& kernings(const std::vector<std::vector<int>>& pairs)
    {
        std::string d;
        for (const auto& p : pairs) {
            put32(d, static_cast<uint32_t>(p[0]));
            put32(d, static_cast<uint32_t>(p[1]));
            put16(d, p[2]);
        }
        return block(5, d);
    }
};

// The same font as bitmapFontText in binary form.
inline std::string bitmapFontBinary(const std::string& page = "page.png")
{
    BinaryFont font;
    font.info(16, 1, 2, 3, 4)
        .common(20)
        .page(page)
        .chars({{65, 0, 0, 8, 16, -2, 2, 10}, {66, 8, 0, 8, 16, 0, 2, 10}, {86, 16, 0, 8, 16, 0, 2, 10}})
        .kernings({{65, 86, -3}});
    return font.bytes;
}

}  // namespace gxtest
