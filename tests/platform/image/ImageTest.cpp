// gx::Image on the common formats: recognition by content, PNG, JPEG, TIFF,
// WebP, TGA, raw pixels, compressed wrappers and files. Every fixture is
// encoded here with the same libraries the engine decodes with.
#include "platform/image/Image.h"

#include "foundation/ZipUtils.h"
#include "platform/FileUtils.h"
#include "support/Encodings.h"
#include "support/GLTestContext.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tools/gxz/GxzWriter.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace image_test {

using gxtest::Bytes;
using gxtest::encodeJpeg;
using gxtest::gzipOf;
using gxtest::tgaFile;
using gxtest::encodeTiff;
using gxtest::encodeWebpLossless;
using gxtest::readFile;
using gxtest::writeFile;
using PF = gx::PixelFormat;
using FT = gx::Image::FileType;

// Ends a test's hold on an image with release(), also when an ASSERT leaves the test early.
struct ImageDeleter {
    void operator()(gx::Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<gx::Image, ImageDeleter>;

ImagePtr newImage() { return ImagePtr(new gx::Image()); }

// Decodes `bytes` into a fresh image; `ok` tells whether it succeeded.
ImagePtr decode(const Bytes& bytes, bool* ok) {
    // A fresh image for each decode, so nothing from an earlier one can pass for a result. It is
    // returned on failure too, for expectEmpty and getFileType to look at.
    ImagePtr image = newImage();
    *ok = image->initWithImageData(bytes.data(), std::int64_t(bytes.size()));
    return image;
}

// Copies the whole buffer, so comparing it with a literal checks length and contents together. On
// an empty image both pointers are null and the result is empty.
Bytes dataOf(const gx::Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// A failed decode leaves nothing behind.
void expectEmpty(const gx::Image& image) {
    // Non-fatal checks, so a loop over many cuts or cases reports all its failures in one run.
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
}

// `length` must not be larger than the input; the loops that call this stay below size().
Bytes cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + long(length)); }

// ---- PNG encoding --------------------------------------------------------------

struct PngSpec {
    // The defaults describe a 2 x 2 RGB image of 8 bits, so a test sets just the fields it is
    // about.
    int width = 2;
    int height = 2;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    // Must hold `height` rows of the size libpng computes, since encodePng hands out pointers into
    // it without checking. A row is rounded up to whole bytes: 3 pixels of 1 bit take 1 byte.
    Bytes pixels;  // packed rows as libpng writes them (16-bit samples big-endian)
    Bytes palette; // RGB triples for palette images
    Bytes trns;    // palette alpha, or one grey / RGB 16-bit value
    bool interlaced = false;
};

// libpng calls this for each piece of output. The io pointer is the `out` vector that encodePng
// registered, and the pieces arrive in file order, so appending is enough.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered, so there is nothing to do, but the function is still needed: given a null
// flush callback, libpng falls back to one that treats the io pointer as a FILE.
void pngFlush(png_structp) {}

Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero. It
    // has to be in place before the first call that can fail; the test gets a recorded failure and
    // an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes the palette three bytes at a time. The bound `i + 2` leaves out an incomplete triple
    // at the end.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 trnsColour{};
    // The transparency chunk has two forms. A palette image gets one alpha per entry, in order; a
    // grey or RGB image gets a single colour, and the pixels equal to it become transparent.
    if (!spec.trns.empty()) {
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.trns.data(), int(spec.trns.size()), nullptr);
        } else {
            // The first value goes into both grey and red, because libpng reads the member that
            // fits the colour type. {85} thus serves a grey image and {4, 5, 6} an RGB one.
            trnsColour.gray = spec.trns[0];
            trnsColour.red = spec.trns[0];
            trnsColour.green = spec.trns.size() > 1 ? spec.trns[1] : 0;
            trnsColour.blue = spec.trns.size() > 2 ? spec.trns[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &trnsColour);
        }
    }
    // Writes the header together with the palette and transparency set above, so those have to be
    // set before this call.
    png_write_info(png, info);
    // Asks libpng for the row size instead of computing it, which keeps 1-bit, 16-bit and
    // multi-channel images on the same path.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.pixels.data()) + size_t(y) * rowBytes);
    // Takes all rows at once, which lets libpng make the seven Adam7 passes itself for an
    // interlaced image.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The four alphas, 128, 255, 0 and 255, cover a partly transparent, an opaque and a fully
// transparent pixel. Many tests use this image simply as a small valid PNG.
PngSpec rgbaPng() {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_RGBA;
    s.pixels = {200, 100, 50, 128, 255, 255, 255, 255, 10, 20, 30, 0, 0, 0, 0, 255};
    return s;
}

// Rewrites the width and height of a PNG's header chunk and its CRC.
Bytes withPngSize(Bytes png, uint32_t width, uint32_t height) {
    const auto put = [&](size_t at, uint32_t v) {
        png[at] = uint8_t(v >> 24);
        png[at + 1] = uint8_t(v >> 16);
        png[at + 2] = uint8_t(v >> 8);
        png[at + 3] = uint8_t(v);
    };
    // The header chunk is the first one: 8 bytes of signature, 4 of length and 4 of type put its
    // data at 16, with the height 4 bytes further on. Both are big-endian.
    put(16, width);
    put(20, height);
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. Without a
    // matching one the file would be refused for its CRC, and the false size would never be
    // tested.
    put(29, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

// ---- JPEG, TIFF, WebP encoding ------------------------------------------------------

Bytes solid(int width, int height, const Bytes& pixel) {
    // Repeats one pixel of any channel count, so the same helper makes RGB and grey input.
    Bytes out;
    for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Returning 1 tells libtiff that the message has been dealt with, which keeps it from reaching the
// library's global handler.
int quietTiffHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opens a fixture for changing its tags; the warnings about the damage done
// by earlier changes are not shown.
TIFF* openForEditing(const std::string& path) {
    // The options serve the opening call alone, so they can be freed straight after it. The
    // handler set here belongs to this one file and leaves the process-wide handlers as they are.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiffHandler, nullptr);
    // "r+" opens the existing file for changes without emptying it. The result is null if that
    // fails, and the callers test for it.
    TIFF* tif = TIFFOpenExt(path.c_str(), "r+", options);
    TIFFOpenOptionsFree(options);
    return tif;
}

Bytes gxzOf(const Bytes& bytes) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(gxz::makeContainer(bytes.data(), bytes.size(), out, &error)) << error;
    return out;
}

// ---- recognition -----------------------------------------------------------------

TEST(ImageFormat, RecognisesFilesByContentAndNeedsEnoughBytes) {
    // The tag at offset 44 ends at 48, so it is complete in both buffers. They differ by one byte
    // of length, which shows that 52 bytes are demanded and not merely the tag.
    Bytes pvr51(51, 0);
    std::memcpy(pvr51.data() + 44, "PVR!", 4);
    Bytes pvr52(52, 0);
    std::memcpy(pvr52.data() + 44, "PVR!", 4);
    Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes pngSignature9 = pngSignature;
    pngSignature9.push_back(0);

    struct Case {
        const char* what;
        Bytes bytes;
        FT type;
    };
    // Most signatures appear once just below the length they need and once at it, so a limit that
    // is off by one fails on one side. PNG, for instance, needs more than its 8 signature bytes.
    const Case cases[] = {
        {"a whole PNG", encodePng(rgbaPng()), FT::PNG},
        {"the PNG signature alone (8 bytes)", pngSignature, FT::UNKNOWN},
        {"the PNG signature and one byte", pngSignature9, FT::PNG},
        {"FF D8 in 4 bytes", {0xFF, 0xD8, 0xFF, 0xE0}, FT::UNKNOWN},
        {"FF D8 in 5 bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0}, FT::JPEG},
        {"little-endian TIFF", {0x49, 0x49, 0x2A, 0x00, 0}, FT::TIFF},
        {"big-endian TIFF", {0x4D, 0x4D, 0x00, 0x2A, 0}, FT::TIFF},
        {"RIFF WEBP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, FT::WEBP},
        {"RIFF WEBP in 12 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, FT::UNKNOWN},
        {"PVR! in 51 bytes", pvr51, FT::UNKNOWN},
        {"PVR! in 52 bytes", pvr52, FT::PVR},
        {"DDS", {'D', 'D', 'S'}, FT::S3TC},
        {"DD", {'D', 'D'}, FT::UNKNOWN},
        {"KTX", {0xAB, 'K', 'T', 'X'}, FT::ATITC},
        {"KT in 3 bytes", {0xAB, 'K', 'T'}, FT::UNKNOWN},
        {"one byte", {0x42}, FT::UNKNOWN},
    };
    for (const Case& c : cases) {
        // `ok` is deliberately not checked: apart from the first, these buffers are bare
        // signatures that hold no image. The type must be set by the content even when decoding
        // then fails.
        bool ok = false;
        ImagePtr image = decode(c.bytes, &ok);
        EXPECT_EQ(image->getFileType(), c.type) << c.what;
    }
}

TEST(ImageFormat, RejectsNullAndEmptyInput) {
    ImagePtr image = newImage();
    const uint8_t byte = 0;
    // A null pointer with a plausible length, then a valid pointer with lengths 0 and -1. One
    // image takes all three calls and must still be empty afterwards.
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(&byte, 0));
    EXPECT_FALSE(image->initWithImageData(&byte, -1));
    expectEmpty(*image);
}

// ---- PNG -----------------------------------------------------------------------

TEST(ImagePng, DecodesEachColourTypeToItsFormat) {
    PngSpec rgb;
    rgb.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    PngSpec grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.pixels = {0, 85, 170, 255};

    PngSpec greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.pixels = {200, 128, 10, 20, 30, 40, 50, 60};

    // The transparent value 85 is the grey of the second pixel, so that pixel alone gets alpha 0
    // in the expected data and the format gains an alpha channel.
    PngSpec greyTrns = grey;
    greyTrns.trns = {85};

    // Marks the second pixel, {4, 5, 6}, as transparent. It comes out as four zeros and not as 4,
    // 5, 6, 0, because RGBA output is premultiplied.
    PngSpec rgbTrns = rgb;
    rgbTrns.trns = {4, 5, 6};

    PngSpec palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Entries 0, 1 and 2 are red, green and blue. The indices 0, 1, 2, 0 must therefore come out
    // as RGB triples, ending in red again.
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.pixels = {0, 1, 2, 0};

    PngSpec rgb16;
    rgb16.bitDepth = 16;
    rgb16.pixels.clear();
    // The low byte is 0xFF throughout, so rounding to 8 bits or picking the wrong byte of a sample
    // would change the values 0, 20, 40 and so on up to 220.
    for (int i = 0; i < 12; ++i) {
        rgb16.pixels.push_back(uint8_t(i * 20));  // high byte kept
        rgb16.pixels.push_back(0xFF);             // low byte stripped
    }

    // Three pixels fill 3 bits of each row's byte, so the second row begins in a new byte. The
    // bits 0 and 1 must be spread to 0 and 255.
    PngSpec grey1;
    grey1.colorType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    grey1.width = 3;
    grey1.pixels = {0xA0, 0x40};  // rows 1 0 1 and 0 1 0

    PngSpec interlaced = rgb;
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.interlaced = true;
    interlaced.pixels.clear();
    // 27 distinct bytes, from 0 to 234, so a pixel put back in the wrong place after the interlace
    // passes shows.
    for (int i = 0; i < 27; ++i) interlaced.pixels.push_back(uint8_t(i * 9));

    struct Case {
        const char* what;
        PngSpec spec;
        PF format;
        bool premultiplied;
        Bytes data;
    };
    // Of the two formats with alpha, RGBA8888 is expected premultiplied and AI88 not. The grey
    // with alpha case pins this: its bytes must come back unchanged.
    const Case cases[] = {
        {"RGB", rgb, PF::RGB888, false, rgb.pixels},
        {"grey", grey, PF::I8, false, grey.pixels},
        {"grey with alpha, not premultiplied", greyAlpha, PF::AI88, false, greyAlpha.pixels},
        {"grey with a transparent value", greyTrns, PF::AI88, false, {0, 255, 85, 0, 170, 255, 255, 255}},
        {"RGB with a transparent colour",
         rgbTrns,
         PF::RGBA8888,
         true,
         {1, 2, 3, 255, 0, 0, 0, 0, 7, 8, 9, 255, 10, 11, 12, 255}},
        {"palette", palette, PF::RGB888, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0}},
        {"16 bits per channel", rgb16, PF::RGB888, false, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220}},
        {"1-bit grey", grey1, PF::I8, false, {255, 0, 255, 0, 255, 0}},
        {"interlaced", interlaced, PF::RGB888, false, interlaced.pixels},
    };
    for (const Case& c : cases) {
        bool ok = false;
        ImagePtr image = decode(encodePng(c.spec), &ok);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(image->getFileType(), FT::PNG) << c.what;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.what;
        EXPECT_EQ(image->getWidth(), c.spec.width) << c.what;
        EXPECT_EQ(image->getHeight(), c.spec.height) << c.what;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.what;
        EXPECT_EQ(dataOf(*image), c.data) << c.what;
        EXPECT_FALSE(image->isCompressed()) << c.what;
    }
}

TEST(ImagePng, PremultipliesRgbaByAlphaPlusOne) {
    bool ok = false;
    ImagePtr image = decode(encodePng(rgbaPng()), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // (c * (a + 1)) >> 8 per colour byte; alpha unchanged.
    const Bytes expected = {100, 50, 25, 128, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255};
    // Traced for the first pixel, alpha 128: 200 * 129 >> 8 = 100, 100 * 129 >> 8 = 50 and 50 *
    // 129 >> 8 = 25. Alpha 255 multiplies by 256 and returns the colour exactly, and alpha 0
    // multiplies by 1, which the shift turns into 0.
    EXPECT_EQ(dataOf(*image), expected);
}

TEST(ImagePng, TruncatedOrDamagedFilesFail) {
    const Bytes png = encodePng(rgbaPng());
    // Starts at 9, the shortest length recognised as PNG, and tries each length up to one byte
    // short. A file that has all its pixels but lacks part of its closing chunk must fail too.
    for (size_t length = 9; length < png.size(); ++length) {
        bool ok = true;
        ImagePtr image = decode(cut(png, length), &ok);
        EXPECT_FALSE(ok) << "cut to " << length << " of " << png.size() << " bytes";
        expectEmpty(*image);
    }

    Bytes badCrc = png;
    // Offset 29 is the first CRC byte, after the 8-byte signature, 8 bytes of length and type and
    // 13 of data. The XOR is certain to change it while the size fields stay valid.
    badCrc[29] ^= 0xFF;  // header chunk CRC
    bool ok = true;
    decode(badCrc, &ok);
    EXPECT_FALSE(ok) << "header CRC";
}

TEST(ImagePng, HeadersThatLieOrExceedTheLimitFail) {
    // Wider than the limit: refused before anything is allocated.
    PngSpec wide;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.width = gx::kMaxDecodedImageSize + 1;
    wide.height = 1;
    wide.pixels.assign(size_t(wide.width), 7);
    bool ok = true;
    ImagePtr image = decode(encodePng(wide), &ok);
    EXPECT_FALSE(ok);
    expectEmpty(*image);

    // At the limit it decodes.
    wide.width = gx::kMaxDecodedImageSize;
    // One pixel narrower and the same image is accepted, which fixes the limit as inclusive. The
    // pixel vector is one byte longer than needed now, and the encoder reads just one row of it.
    image = decode(encodePng(wide), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(image->getWidth(), gx::kMaxDecodedImageSize);

    // A header that claims far more rows than the data holds, and sizes of
    // 0 and above 2^31.
    const Bytes small = encodePng(rgbaPng());
    // withPngSize repairs the CRC, so the size itself is what gets refused. The data behind it is
    // two rows of 8 bytes, far from the 2000 rows of 8000 that the first pair claims.
    const std::vector<std::pair<uint32_t, uint32_t>> lies = {{2000, 2000}, {0, 2}, {0x80000001u, 2}};
    for (const auto& size : lies) {
        image = decode(withPngSize(small, size.first, size.second), &ok);
        EXPECT_FALSE(ok) << size.first << " x " << size.second;
        expectEmpty(*image);
    }
}

// ---- JPEG ----------------------------------------------------------------------

TEST(ImageJpeg, DecodesColourToRgbAndGreyToI8) {
    bool ok = false;
    ImagePtr image = decode(encodeJpeg(16, 8, false, solid(16, 8, {200, 40, 90})), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::JPEG);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(image->getWidth(), 16);
    EXPECT_EQ(image->getHeight(), 8);
    ASSERT_EQ(image->getDataLen(), 16 * 8 * 3);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    const Bytes pixels = dataOf(*image);
    // JPEG is lossy and converts between colour spaces, so even a solid colour may come back a
    // step or two off. A tolerance of 3 allows that and still catches swapped channels.
    for (size_t i = 0; i < pixels.size(); i += 3) {
        EXPECT_NEAR(pixels[i], 200, 3) << i;
        EXPECT_NEAR(pixels[i + 1], 40, 3) << i;
        EXPECT_NEAR(pixels[i + 2], 90, 3) << i;
    }

    // The third argument asks for a grey file, which takes one byte per pixel and must decode to
    // one, not be widened to RGB.
    image = decode(encodeJpeg(8, 8, true, solid(8, 8, {77})), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    ASSERT_EQ(image->getDataLen(), 8 * 8);
    for (uint8_t v : dataOf(*image)) EXPECT_NEAR(v, 77, 2);
}

TEST(ImageJpeg, TruncatedDamagedAndOversizedFilesFail) {
    // Noise, so the scan data is long and every cut removes some of it.
    Bytes noise(32 * 32 * 3);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7919) >> 3);
    const Bytes jpeg = encodeJpeg(32, 32, false, noise);
    // 5 bytes is the shortest input taken for a JPEG, and the last cut loses the end of the scan
    // along with the end marker. A partly decoded picture has to count as a failure, not as an
    // image with missing rows.
    for (size_t length : {size_t(5), size_t(100), jpeg.size() / 2, jpeg.size() * 3 / 4, jpeg.size() - 20}) {
        bool ok = true;
        ImagePtr image = decode(cut(jpeg, length), &ok);
        EXPECT_FALSE(ok) << "cut to " << length << " of " << jpeg.size();
        expectEmpty(*image);
    }

    // Begins with FF D8 and is long enough to be taken for a JPEG, but no valid marker follows, so
    // the failure has to come from the decoder.
    Bytes garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
    bool ok = true;
    decode(garbage, &ok);
    EXPECT_FALSE(ok);

    // The frame header (FF C0) with a width beyond the limit.
    Bytes wide = jpeg;
    // In a frame header the marker is followed by two bytes of length, one of precision, two of
    // height and two of width, which puts the width at offsets 7 and 8, high byte first. The bound
    // keeps `i + 8` inside the file.
    for (size_t i = 0; i + 8 < wide.size(); ++i) {
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
            const int width = gx::kMaxDecodedImageSize + 1;
            wide[i + 7] = uint8_t(width >> 8);
            wide[i + 8] = uint8_t(width);
            break;
        }
    }
    ImagePtr image = decode(wide, &ok);
    EXPECT_FALSE(ok);
    expectEmpty(*image);
}

// ---- TIFF ----------------------------------------------------------------------

TEST(ImageTiff, DecodesToPremultipliedRgbaTopRowFirst) {
    const Bytes rgba = {200, 100, 50, 128, 10, 20, 30, 255, 1, 2, 3, 0, 40, 50, 60, 255};
    bool ok = false;
    ImagePtr image = decode(encodeTiff(2, 2, 4, rgba), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::TIFF);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    ASSERT_EQ(image->getDataLen(), 16);
    const Bytes pixels = dataOf(*image);
    // Unassociated alpha comes out multiplied by the library.
    EXPECT_NEAR(pixels[0], 100, 1);
    EXPECT_NEAR(pixels[1], 50, 1);
    EXPECT_NEAR(pixels[2], 25, 1);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(Bytes(pixels.begin() + 4, pixels.begin() + 8), Bytes({10, 20, 30, 255}));
    // The source pixel was {1, 2, 3, 0}; multiplying by an alpha of 0 clears its colour.
    EXPECT_EQ(Bytes(pixels.begin() + 8, pixels.begin() + 12), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Bytes(pixels.begin() + 12, pixels.end()), Bytes({40, 50, 60, 255}));

    image = decode(encodeTiff(3, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), &ok);
    ASSERT_TRUE(ok);
    // RGB input has no alpha, so an opaque 255 is added to each pixel and the output format stays
    // RGBA8888.
    EXPECT_EQ(dataOf(*image), Bytes({1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));
}

TEST(ImageTiff, TruncatedAndLyingFilesFail) {
    Bytes rgb(8 * 8 * 3, 0x5A);
    const Bytes tiff = encodeTiff(8, 8, 3, rgb);
    // The pixel rows come first in the file, the directory last: cutting
    // anywhere loses the directory or part of a strip.
    for (size_t length : {size_t(5), size_t(8), size_t(100), tiff.size() / 2, tiff.size() - 1}) {
        bool ok = true;
        ImagePtr image = decode(cut(tiff, length), &ok);
        EXPECT_FALSE(ok) << "cut to " << length << " of " << tiff.size();
        expectEmpty(*image);
    }

    // A directory that promises more rows than its strips hold: the file
    // opens, the strips of the missing rows cannot be read.
    const std::string path = gxtest::tempDir("ImageTiffLying") + "/lying.tif";
    writeFile(path, tiff);
    TIFF* tif = openForEditing(path);
    ASSERT_NE(tif, nullptr);
    // The file holds 8 rows and now claims 64. Rows that cannot be read must fail the decode
    // instead of leaving part of the picture unset.
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(64));
    // Writes the changed directory back to the file. The close after it has to come before
    // readFile, so that all the changes are on disk when the bytes are read.
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
    bool ok = true;
    ImagePtr image = decode(readFile(path), &ok);
    EXPECT_FALSE(ok);
    expectEmpty(*image);

    // A width beyond the limit.
    tif = openForEditing(path);
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(gx::kMaxDecodedImageSize + 1));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(1));
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
    image = decode(readFile(path), &ok);
    EXPECT_FALSE(ok);
    expectEmpty(*image);
}

// ---- WebP ----------------------------------------------------------------------

TEST(ImageWebp, DecodesWithAndWithoutAlpha) {
    const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    bool ok = false;
    ImagePtr image = decode(encodeWebpLossless(2, 2, false, rgb), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    // The lossless encoding allows an exact comparison, unlike the JPEG test.
    EXPECT_EQ(dataOf(*image), rgb);

    const Bytes rgba = {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    image = decode(encodeWebpLossless(2, 2, true, rgba), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    const Bytes pixels = dataOf(*image);
    ASSERT_EQ(pixels.size(), 16u);
    // The source is 200, 100, 50 at alpha 128, so the colours are about halved, give or take the
    // library's rounding. The other three pixels are opaque or zero throughout, which
    // multiplication leaves unchanged, so they are compared exactly.
    EXPECT_NEAR(pixels[0], 100, 1);
    EXPECT_NEAR(pixels[1], 50, 1);
    EXPECT_NEAR(pixels[2], 25, 1);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(Bytes(pixels.begin() + 4, pixels.end()), Bytes(rgba.begin() + 4, rgba.end()));
}

TEST(ImageWebp, TruncatedFilesFail) {
    Bytes noise(16 * 16 * 3);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 31 + (i >> 4));
    const Bytes webp = encodeWebpLossless(16, 16, false, noise);
    // 13 is the shortest length recognised as WebP; at 12 the bytes would be tried as TGA instead.
    // Steps of 7 keep the number of decodes down while still landing in many parts of the file.
    for (size_t length = 13; length < webp.size(); length += 7) {
        bool ok = true;
        ImagePtr image = decode(cut(webp, length), &ok);
        EXPECT_FALSE(ok) << "cut to " << length << " of " << webp.size();
        expectEmpty(*image);
    }
}

// ---- what a decoder may allocate --------------------------------------------------

// The allocator's hook (in builds with the sanitizers; null otherwise).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

// Thread-local, like the maximum below, so allocations made by other threads during a measurement
// are not counted.
thread_local bool t_measuring = false;
thread_local size_t t_largest = 0;

// Runs inside the allocator on each allocation, so it must not allocate anything itself; it does
// no more than compare and store.
void noteAllocation(const volatile void*, size_t size) {
    if (t_measuring && size > t_largest) t_largest = size;
}
// Frees do not matter here, because the measure is the largest single block and not the memory in
// use at one time.
void noteFree(const volatile void*) {}

// The largest block this thread allocates while `work` runs; false when the
// allocator cannot tell.
bool largestAllocation(const std::function<void()>& work, size_t* largest) {
    // The static initialiser installs the hooks once per process, however many times this function
    // runs. The symbol is weak, so its address is null in a build without the sanitizers, and the
    // && then keeps it from being called.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                               __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    // The maximum is reset and the switch turned on right before the work, so what the test
    // allocated earlier, such as its fixtures, stays out of the result.
    t_largest = 0;
    t_measuring = true;
    work();
    t_measuring = false;
    *largest = t_largest;
    // On false the size is meaningless. `work` has still run, so the caller can check what the
    // decode returned.
    return hooked;
}

// Rewrites the size in a lossless WebP's header.
Bytes withWebpSize(Bytes webp, uint32_t width, uint32_t height) {
    // Makes sure of the layout that the fixed offsets below rely on: the image chunk comes first
    // and is a lossless one.
    EXPECT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8L");
    // Width and height are stored less one in 14 bits each, and the top 4 bits of the word are
    // other fields, kept as they were. 8192 x 8192 gives 0x1FFF | 0x1FFF << 14 = 0x07FFDFFF. 14
    // bits reach as far as 16384, the largest width used here.
    const uint32_t bits = (width - 1) | (height - 1) << 14 | uint32_t(webp[24] & 0xF0) << 24;
    // The word lies at bytes 21 to 24 of the file, lowest byte first.
    for (int i = 0; i < 4; ++i) webp[size_t(21 + i)] = uint8_t(bits >> (8 * i));
    return webp;
}

// Rewrites the size in a baseline JPEG's frame header.
Bytes withJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Height comes before width in this header, both big-endian. The first FF C0 is taken
            // as the frame header and the function returns at once.
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Goes through a file on disk because libtiff does the editing there. If the file cannot be
// opened, the failure is recorded and the unchanged bytes are returned.
Bytes withTiffSize(const Bytes& tiff, uint32_t width, uint32_t height) {
    const std::string path = gxtest::tempDir("ImageTiffSize") + "/sized.tif";
    writeFile(path, tiff);
    TIFF* tif = openForEditing(path);
    if (!tif) {
        ADD_FAILURE() << "cannot edit " << path;
        return tiff;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    // The strips stay as they were for 8 x 8 pixels; just the two size tags change.
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
    return readFile(path);
}

TEST(ImageLimits, SmallFilesThatClaimHugeImagesAllocateNothingLarge) {
    Bytes noise(16 * 16 * 3);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 31 + (i >> 4));
    const Bytes png = encodePng(rgbaPng());
    const Bytes webp = encodeWebpLossless(16, 16, false, noise);
    const Bytes jpeg = encodeJpeg(16, 16, false, noise);
    const Bytes tiff = encodeTiff(8, 8, 3, Bytes(8 * 8 * 3, 0x5A));
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        // More than the data could hold, within the pixel limit.
        {"PNG 8192 x 8192", withPngSize(png, 8192, 8192)},
        {"WebP 8192 x 8192", withWebpSize(webp, 8192, 8192)},
        {"JPEG 8192 x 8192", withJpegSize(jpeg, 8192, 8192)},
        {"TIFF 8192 x 8192", withTiffSize(tiff, 8192, 8192)},
        // More pixels than any image may have.
        {"PNG 16384 x 16384", withPngSize(png, 16384, 16384)},
        {"WebP 16384 x 10000", withWebpSize(webp, 16384, 10000)},
    };
    // A refusal alone would not be enough: a decoder could allocate the whole claimed picture,
    // fail to fill it and still return false. That is why the allocation is measured as well.
    for (const auto& c : cases) {
        bool ok = true;
        ImagePtr image;
        size_t largest = 0;
        // The image is declared outside the lambda, so it is still there to be checked once the
        // measurement has ended.
        const bool measured = largestAllocation([&] { image = decode(c.file, &ok); }, &largest);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
        if (measured) {
            // The bound is 16 MiB, where 8192 x 8192 pixels take 64 MiB even at one byte each. A
            // buffer sized from the claimed dimensions would therefore always exceed it.
            EXPECT_LT(largest, size_t(16) << 20) << c.what << " (" << c.file.size() << " bytes)";
        }
    }
}

TEST(ImageLimits, FilesThatCompressWellStillDecode) {
    // A blank 2048 x 2048 grey PNG: a few KB, near deflate's best ratio.
    PngSpec blank;
    blank.colorType = PNG_COLOR_TYPE_GRAY;
    blank.width = 2048;
    blank.height = 2048;
    blank.pixels.assign(size_t(2048) * 2048, 9);
    const Bytes png = encodePng(blank);
    // Checks the fixture itself: the file must be under 10486 bytes for 4194304 pixels. Otherwise
    // the test would say nothing about files that compress well.
    EXPECT_LT(png.size() * 400, size_t(2048) * 2048);
    bool ok = false;
    ImagePtr image = decode(png, &ok);
    // The counterpart of the test above. A check that compares the claimed size with the file's
    // length must leave room for honest pictures at ratios beyond 400 to 1.
    EXPECT_TRUE(ok);
    EXPECT_EQ(image->getWidth(), 2048);
}

// ---- TGA -----------------------------------------------------------------------

TEST(ImageTga, UnrecognisedBytesAreReadAsTga) {
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        PF format;
        Bytes data;
    };
    // The first argument of tgaFile is the image type: 2 for true colour, 3 for grey. True colour
    // pixels are stored blue first, so {3, 2, 1} must come out as {1, 2, 3}, with a fourth alpha
    // byte staying last. The refused depths have all their pixel bytes, so the combination of type
    // and depth is what fails.
    const Case cases[] = {
        {"24-bit", tgaFile(2, 2, 1, 24, {3, 2, 1, 6, 5, 4}), true, PF::RGB888, {1, 2, 3, 4, 5, 6}},
        {"32-bit", tgaFile(2, 1, 1, 32, {3, 2, 1, 4}), true, PF::RGBA8888, {1, 2, 3, 4}},
        // A1R5G5B5 white with alpha set arrives as R5G5B5A1 0xFFFF.
        {"16-bit", tgaFile(2, 1, 1, 16, {0xFF, 0xFF}), true, PF::RGB5A1, {0xFF, 0xFF}},
        {"8-bit grey", tgaFile(3, 2, 1, 8, {9, 8}), true, PF::I8, {9, 8}},
        {"16-bit grey", tgaFile(3, 1, 1, 16, {1, 2}), false, PF::NONE, {}},
        {"8-bit true colour", tgaFile(2, 1, 1, 8, {1}), false, PF::NONE, {}},
        {"pixels one byte short", tgaFile(2, 2, 1, 24, {3, 2, 1, 6, 5}), false, PF::NONE, {}},
        {"random bytes", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false, PF::NONE, {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        ImagePtr image = decode(c.file, &ok);
        ASSERT_EQ(ok, c.ok) << c.what;
        if (!ok) {
            expectEmpty(*image);
            // TGA is the fallback for bytes without a known signature, so a failed attempt must
            // leave the type UNKNOWN and not TGA.
            EXPECT_EQ(image->getFileType(), FT::UNKNOWN) << c.what;
            continue;
        }
        EXPECT_EQ(image->getFileType(), FT::TGA) << c.what;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.what;
        EXPECT_EQ(dataOf(*image), c.data) << c.what;
        EXPECT_FALSE(image->hasPremultipliedAlpha()) << c.what;
    }
}

// ---- raw data --------------------------------------------------------------------

TEST(ImageRaw, CopiesRgbaPixelsAndChecksTheByteCount) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    ImagePtr image = newImage();
    // The arguments after the data are its length, width, height, bits per channel and the
    // premultiplied flag, which the image takes over as given. 2 x 1 pixels of 4 bytes match the
    // length of 8 exactly.
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(dataOf(*image), pixels);
    // The image must own a copy, since the caller may free or reuse its buffer after the call.
    EXPECT_NE(image->getData(), pixels.data());

    struct Case {
        const char* what;
        std::int64_t length;
        int width, height;
    };
    // Each row spoils one argument of the call that succeeded above, so every check is reached on
    // its own. The short case is one byte below the 8 that 2 x 1 pixels need.
    const Case bad[] = {
        {"zero width", 8, 0, 1},
        {"negative height", 8, 2, -1},
        {"too few bytes", 7, 2, 1},
        {"too wide", 8, gx::kMaxDecodedImageSize + 1, 1},
    };
    for (const Case& c : bad) {
        ImagePtr failed = newImage();
        EXPECT_FALSE(failed->initWithRawData(pixels.data(), c.length, c.width, c.height, 8, false)) << c.what;
        expectEmpty(*failed);
    }
}

// ---- compressed wrappers -----------------------------------------------------------

TEST(ImageWrapped, GxzAndGzipBuffersAreInflatedFirst) {
    const Bytes png = encodePng(rgbaPng());
    for (const Bytes& wrapped : {gxzOf(png), gzipOf(png)}) {
        bool ok = false;
        ImagePtr image = decode(wrapped, &ok);
        ASSERT_TRUE(ok);
        // The reported type is that of the inflated contents; the wrapper leaves no trace in the
        // image.
        EXPECT_EQ(image->getFileType(), FT::PNG);
        EXPECT_EQ(image->getWidth(), 2);
    }

    const Bytes gxz = gxzOf(png);
    const Bytes gz = gzipOf(png);
    // The gxz buffer lacks its last 3 bytes and the gzip one its second half. Neither may pass on
    // whatever part could be inflated.
    for (const Bytes& broken : {cut(gxz, gxz.size() - 3), cut(gz, gz.size() / 2)}) {
        bool ok = true;
        ImagePtr image = decode(broken, &ok);
        EXPECT_FALSE(ok);
        expectEmpty(*image);
    }
}

// ---- files -------------------------------------------------------------------------

TEST(ImageFile, ReadsAFileByFullPathAndKeepsThePath) {
    const std::string dir = gxtest::tempDir("ImageFile");
    const std::string path = dir + "/picture.png";
    writeFile(path, encodePng(rgbaPng()));

    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithImageFile(path));
    // The image keeps the path exactly as it was given.
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getWidth(), 2);

    image = newImage();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(path));
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);

    image = newImage();
    EXPECT_FALSE(image->initWithImageFile(dir + "/missing.png"));
    // A second failure on the same image, through the other entry point: neither may leave
    // anything behind. The image is then used once more for the text file below.
    EXPECT_FALSE(image->initWithImageFileThreadSafe(dir + "/missing.png"));
    expectEmpty(*image);

    // A file that is not an image.
    writeFile(dir + "/notes.txt", {'n', 'o', 't', 'e', 's'});
    EXPECT_FALSE(image->initWithImageFile(dir + "/notes.txt"));
    expectEmpty(*image);
}

// A file that cannot be read is reported by the file utilities, one that
// does not decode by the image: one line each, naming the file and why.
TEST(ImageFile, EachFailureSaysSoOnceWithTheFileAndTheReason) {
    const std::string dir = gxtest::tempDir("ImageFileFailures");
    const std::vector<unsigned char> png = encodePng(rgbaPng());
    writeFile(dir + "/notes.txt", {'n', 'o', 't', 'e', 's'});
    writeFile(dir + "/empty.png", {});
    writeFile(dir + "/half.png", std::vector<unsigned char>(png.begin(), png.begin() + long(png.size() / 2)));
    // Expected log lines, one per kind of failure: a missing file, contents of no known type, an
    // empty file and a damaged PNG. The first names the file utilities as the source and the
    // others the image.
    const struct {
        std::string name;
        std::string line;
    } cases[] = {
        {"missing.png", "FileUtils: cannot read missing.png: not found"},
        {dir + "/notes.txt", "Image: cannot decode " + dir + "/notes.txt: not an image of a kind it reads (nor a valid TGA)"},
        {dir + "/empty.png", "Image: cannot decode " + dir + "/empty.png: it is empty"},
        {dir + "/half.png",
         "Image: cannot decode " + dir + "/half.png: damaged, truncated, oversized or unsupported PNG data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs each case through both entry points, which must report the same failure in the same
        // words.
        for (bool threadSafe : {false, true}) {
            // The missing file is given by bare name, so it is left out for the thread-safe entry.
            // The temporary files have paths that begin with '/' and go through both.
            if (threadSafe && c.name.front() != '/')
                continue;  // the loader's entry takes full paths only
            ImagePtr image = newImage();
            // A new capture for each load, so the lines of one case cannot be counted in the next.
            gxtest::LogCapture log;
            EXPECT_FALSE(threadSafe ? image->initWithImageFileThreadSafe(c.name) : image->initWithImageFile(c.name));
            // Compares the complete list, so a second message about the same failure is as much an
            // error as none at all.
            EXPECT_EQ(log.lines(), (std::vector<std::string>{c.line + "\n"}));
            expectEmpty(*image);
        }
    }
}

}  // namespace image_test
