/*
 * Runs libpng's writer over packed 8-bit rows and collects the PNG in memory: pngAppend() reaches
 * the output vector through the io pointer set with png_set_write_fn(), and there is nothing to
 * flush.
 */
#include "support/PngEncode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>

namespace gxtest {

namespace {

using Bytes = std::vector<uint8_t>;

void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngNoFlush(png_structp) {}

}  // namespace

Bytes encodePng(int width, int height, int colorType, const Bytes& pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, pngAppend, pngNoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows follow each other without padding: 3 RGB pixels make 9 bytes, so row 2 starts at byte
    // 18. `pixels` must hold `height` times this many bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(pixels.data()) + size_t(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace gxtest
