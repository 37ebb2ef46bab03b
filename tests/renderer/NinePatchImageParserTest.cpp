// The nine-patch parser on images generated here: marks along the top row
// and the left column, frames inside a sheet, rotated frames, and images or
// frames it must not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextureFixture.h"
#include "renderer/NinePatchImageParser.h"

namespace nine_patch_image_parser_test {

using gx::NinePatchImageParser;
using gx::Rect;
using gxtest::Pixel;

// kMark and kClear are both black and differ only in alpha, so a reader that compared the colour
// channels alone would find no marks. kInside is as opaque as a mark, so only its place tells it
// from one.
const Pixel kClear{0, 0, 0, 0};
const Pixel kMark{0, 0, 0, 255};
const Pixel kInside{200, 200, 200, 255};

// An RGBA picture, rows top to bottom.
struct Picture {
    int width;
    int height;
    std::vector<Pixel> texels;

    // texels holds w * h entries row by row, all set to fill, so what a builder leaves alone stays
    // clear by default.
    Picture(int w, int h, Pixel fill = kClear) : width(w), height(h), texels(size_t(w * h), fill) {}
    // Row-major and without a bounds check: in a picture 10 wide, (3, 2) is texel 23, while x = 10
    // would land on the next row.
    Pixel& at(int x, int y) { return texels[size_t(y * width + x)]; }

    // A nine-patch picture: grey inside a clear border, the top row marked
    // at columns [x0, x1), the left column at rows [y0, y1).
    static Picture ninePatch(int w, int h, int x0, int x1, int y0, int y1)
    {
        Picture p(w, h);
        // The loops leave out the outermost rows and columns, so the border stays clear until
        // marks are set.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                p.at(x, y) = kInside;
        // The range is half open: 3 and 7 mark columns 3 to 6, equal bounds mark nothing, and x1
        // may be w at most.
        for (int x = x0; x < x1; ++x)
            p.at(x, 0) = kMark;
        for (int y = y0; y < y1; ++y)
            p.at(0, y) = kMark;
        return p;
    }

    // The picture turned 90 degrees clockwise, as sheets store rotated frames.
    Picture rotated() const
    {
        // Width and height swap: a 6x10 picture turns into one 10 wide and 6 high.
        Picture r(height, width);
        // The top row ends up as the right column and the left column as the top row, reversed.
        // For a 6x10 picture, the mark at (2, 0) goes to (9, 2) and the one at (0, 4) to (5, 0).
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                r.at(height - 1 - y, x) = texels[size_t(y * width + x)];
        return r;
    }

    // This picture copied into a larger clear one at (x, y).
    Picture placedIn(int w, int h, int x, int y) const
    {
        // The sheet is filled with opaque kInside, so a parser that looked for marks outside the
        // frame would meet opaque texels and give other insets.
        Picture sheet(w, h, kInside);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                sheet.at(x + px, y + py) = texels[size_t(py * width + px)];
        return sheet;
    }

    // The tests call release() on the image once they have parsed it.
    gx::Image* image() const { return gxtest::rgbaImage(width, height, texels); }
};

// Exact comparison is enough, as the expected insets are small whole numbers, which floats hold
// exactly.
bool sameRect(const Rect& a, const Rect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

std::string str(const Rect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
           std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

TEST(NinePatchImageParser, NamesEndingInNinePatchPng)
{
    struct Case {
        const char* path;
        bool expected;
    };
    // The suffix is matched with its case, only at the end of the path, with its leading dot, and
    // needs at least one character before it.
    const Case cases[] = {
        {"a.9.png", true},     {"ui/button.9.png", true}, {".9.png", false},       {"button.png", false},
        {"button.9.PNG", false}, {"a.9.png.bak", false},    {"", false},             {"x9.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.path), c.expected) << c.path;
}

TEST(NinePatchImageParser, MarksBecomeInsets)
{
    struct Case {
        const char* what;
        Picture image;
        Rect frame;
        bool rotated;
        Rect expected;
    };
    // Columns 3 to 6 and rows 2 to 4 are marked, so the inset starts at (3, 2) and measures 4 by
    // 3.
    const Picture plain = Picture::ninePatch(10, 8, 3, 7, 2, 5);
    const Picture tall = Picture::ninePatch(6, 10, 2, 4, 4, 7);
    Picture unmarked = Picture::ninePatch(10, 8, 0, 0, 2, 5);
    // Marks running into the last pixel of the line.
    Picture toTheEdge = Picture::ninePatch(10, 8, 6, 10, 5, 8);
    // Insets count from the frame's own corner, not the sheet's. A rotated frame is given with its
    // upright size: Rect(1, 2, 6, 10) covers 10 columns and 6 rows of the sheet, and its insets
    // are those of the upright picture.
    const Case cases[] = {
        {"top row 3-6, left column 2-4", plain, Rect(0, 0, 10, 8), false, Rect(3, 2, 4, 3)},
        {"no mark along the top", unmarked, Rect(0, 0, 10, 8), false, Rect(0, 2, 0, 3)},
        {"marks reaching the end of the lines", toTheEdge, Rect(0, 0, 10, 8), false, Rect(6, 5, 4, 3)},
        {"a frame inside a sheet", plain.placedIn(16, 12, 5, 3), Rect(5, 3, 10, 8), false, Rect(3, 2, 4, 3)},
        {"a rotated frame", tall.rotated(), Rect(0, 0, 6, 10), true, Rect(2, 4, 2, 3)},
        {"a rotated frame inside a sheet", tall.rotated().placedIn(13, 9, 1, 2), Rect(1, 2, 6, 10), true,
         Rect(2, 4, 2, 3)},
    };
    for (const auto& c : cases) {
        gx::Image* image = c.image.image();
        NinePatchImageParser parser;
        // Filling an empty parser with prepare() and passing the same arguments to the constructor
        // must give the same insets.
        parser.prepare(image, c.frame, c.rotated);
        const Rect insets = parser.parseCapInset();
        EXPECT_TRUE(sameRect(insets, c.expected)) << c.what << ": " << str(insets);
        EXPECT_TRUE(sameRect(NinePatchImageParser(image, c.frame, c.rotated).parseCapInset(), insets)) << c.what;
        image->release();
    }
}

TEST(NinePatchImageParser, ImagesAndFramesItCannotReadGiveZeroInsets)
{
    const Picture plain = Picture::ninePatch(10, 8, 3, 7, 2, 5);
    gx::Image* image = plain.image();
    struct Case {
        const char* what;
        Rect frame;
        bool rotated;
    };
    // Each frame breaks one rule for the 10x8 image. Rotated frames swap their sides: 8x11 needs
    // 11 columns where there are 10, and 9x10 needs 9 rows where there are 8.
    const Case cases[] = {
        {"wider than the image", Rect(0, 0, 11, 8), false},
        {"taller than the image", Rect(0, 0, 10, 9), false},
        {"shifted past the right edge", Rect(1, 0, 10, 8), false},
        {"a negative origin", Rect(-1, 0, 5, 5), false},
        {"rotated: its column past the edge", Rect(0, 0, 8, 11), true},
        {"rotated: its rows past the edge", Rect(0, 0, 9, 10), true},
        {"empty", Rect(0, 0, 0, 0), false},
        {"between pixels", Rect(0.5f, 0, 5, 5), false},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameRect(NinePatchImageParser(image, c.frame, c.rotated).parseCapInset(), Rect::ZERO)) << c.what;
    image->release();

    // A parser that was never given an image answers with zero insets too.
    EXPECT_TRUE(sameRect(NinePatchImageParser().parseCapInset(), Rect::ZERO));

    // Three bytes per pixel: not a layout the parser reads.
    gxtest::Bytes rgb(10 * 8 * 3, 255);
    const gxtest::Bytes png = gxtest::encodePng(10, 8, PNG_COLOR_TYPE_RGB, rgb);
    auto* opaque = new gx::Image();
    ASSERT_TRUE(opaque->initWithImageData(png.data(), int64_t(png.size())));
    // Checked first, so that the zero insets below come from the three-byte format and not from an
    // image decoded to some other one.
    ASSERT_EQ(opaque->getRenderFormat(), gx::Texture2D::PixelFormat::RGB888);
    EXPECT_TRUE(sameRect(NinePatchImageParser(opaque, Rect(0, 0, 10, 8), false).parseCapInset(), Rect::ZERO));
    opaque->release();
}

}  // namespace nine_patch_image_parser_test
