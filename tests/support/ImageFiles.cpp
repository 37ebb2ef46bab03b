/*
 * Builds image files as byte vectors, in two ways. JPEG, TIFF and WebP data go through their
 * encoders, with TIFF passing through a file on disk. The texture containers start from a header
 * of fixed size, have numbers written at fixed offsets by the put functions, and get their payload
 * appended. Sizes and counts given by the caller are written without being compared with the
 * payload, so a header can disagree with what follows it.
 */
#include "support/ImageFiles.h"

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/GLTestContext.h"

namespace gxtest {

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes encodeJpeg(int width, int height, bool grey, const Bytes& pixels, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error, so no failure
    // comes back to the caller.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // Null and zero make the library allocate the buffer itself and enlarge it as needed; it then
    // belongs to this function, which frees it with std::free after copying.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are chosen from the input colour space, so that must be set first; the quality
    // comes after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(width) * (grey ? 1 : 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. For an RGB image 5 pixels
    // wide, rowBytes is 15 and row 2 starts at byte 30.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The pointer and size are final only once compression has finished.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeTiff(int width, int height, int samples, const Bytes& pixels) {
    // tempDir empties this folder on each call, so the file lasts until the next TIFF is encoded;
    // the bytes are read back before returning.
    const std::string path = gxtest::tempDir("ImageTiff") + "/fixture.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) {
        ADD_FAILURE() << "cannot write " << path;
        return {};
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // RGB accounts for three samples, so a fourth has to be declared as an extra one, with its
    // meaning.
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const size_t rowBytes = size_t(width) * size_t(samples);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(pixels.data()) + size_t(y) * rowBytes, uint32_t(y), 0);
    // Closing writes out the directory and pending data, so it must come before the file is read
    // back.
    TIFFClose(tif);
    return readFile(path);
}

Bytes encodeWebpLossless(int width, int height, bool alpha, const Bytes& pixels) {
    uint8_t* out = nullptr;
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &out)
                              : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &out);
    // A failed encode gives size 0, and so an empty result.
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

Bytes tgaFile(uint8_t type, int width, int height, uint8_t depth, const Bytes& pixels) {
    // Width and height are 16-bit, low byte first: 300 is stored as 0x2C, 0x01. Bits above the
    // sixteenth are dropped.
    Bytes f = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
               uint8_t(height >> 8), depth, 0};
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// Overwrites in place and does not grow the buffer: at + 4 must not exceed its size. 0x01020304 is
// stored as 04 03 02 01.
void putLE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void putLE64(Bytes& b, size_t at, uint64_t v) {
    putLE32(b, at, uint32_t(v));
    putLE32(b, at + 4, uint32_t(v >> 32));
}

// High byte first: 300 is stored as 1, 44. Both bytes must already exist.
void putBE16(Bytes& b, size_t at, int v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

Bytes pvrV2(uint32_t width, uint32_t height, uint32_t code, uint32_t dataLength, const Bytes& payload) {
    Bytes f(52, 0);
    putLE32(f, 0, 52);
    putLE32(f, 4, height);
    putLE32(f, 8, width);
    putLE32(f, 16, 0x8000u | code);  // a flag bit above the code is ignored
    // Written as given, so the header may claim more or less data than the payload holds; the
    // overload below passes the payload's real size.
    putLE32(f, 20, dataLength);
    std::memcpy(f.data() + 44, "PVR!", 4);
    putLE32(f, 48, 1);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes pvrV2(uint32_t width, uint32_t height, uint32_t code, const Bytes& payload) {
    return pvrV2(width, height, code, uint32_t(payload.size()), payload);
}

Bytes pvrV3(uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& payload,
            uint32_t flags, const Bytes& metadata, uint32_t metadataLength) {
    Bytes f(52, 0);
    // Stored low byte first, this reads 'P', 'V', 'R', 3 in the file.
    putLE32(f, 0, 0x03525650);
    putLE32(f, 4, flags);
    putLE64(f, 8, format);
    putLE32(f, 24, height);
    putLE32(f, 28, width);
    putLE32(f, 32, 1);
    putLE32(f, 36, 1);
    putLE32(f, 40, 1);
    putLE32(f, 44, mipmaps);
    // UINT32_MAX stands for the metadata's real size; another value is written unchanged, while
    // the metadata itself is still appended whole.
    putLE32(f, 48, metadataLength == UINT32_MAX ? uint32_t(metadata.size()) : metadataLength);
    f.insert(f.end(), metadata.begin(), metadata.end());
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes pkm(int encodedWidth, int encodedHeight, int width, int height, const Bytes& blocks) {
    Bytes f = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The caller supplies both sizes. ETC1 works in 4x4 blocks, so a 5x7 image would have an
    // encoded size of 8x8; nothing here does that rounding.
    putBE16(f, 8, encodedWidth);
    putBE16(f, 10, encodedHeight);
    putBE16(f, 12, width);
    putBE16(f, 14, height);
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& payload) {
    // The 4-byte magic and the 124-byte header make 128, so each offset below is the header
    // field's own plus 4.
    Bytes f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    putLE32(f, 4, 124);
    putLE32(f, 12, height);
    putLE32(f, 16, width);
    putLE32(f, 28, mipmaps);
    putLE32(f, 76, 32);
    putLE32(f, 80, 4);  // DDPF_FOURCC
    // Copies exactly four characters, without a terminator; fourCC must have that many.
    std::memcpy(f.data() + 84, fourCC, 4);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& keyValue,
          const std::vector<Bytes>& levels, uint32_t keyValueLength) {
    Bytes f = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    f.resize(64, 0);
    // The byte order mark: it lands as 01 02 03 04, telling a reader that the numbers are
    // little-endian.
    putLE32(f, 12, 0x04030201);
    putLE32(f, 28, internalFormat);
    putLE32(f, 32, 0x1907);  // GL_RGB
    putLE32(f, 36, width);
    putLE32(f, 40, height);
    putLE32(f, 52, 1);
    putLE32(f, 56, mipmaps);
    putLE32(f, 60, keyValueLength == UINT32_MAX ? uint32_t(keyValue.size()) : keyValueLength);
    f.insert(f.end(), keyValue.begin(), keyValue.end());
    for (const Bytes& level : levels) {
        // The level's size goes where the file now ends, so the place is noted before growing. No
        // padding is added: a 10-byte level puts the next size 14 bytes further on.
        const size_t at = f.size();
        f.resize(at + 4);
        putLE32(f, at, uint32_t(level.size()));
        f.insert(f.end(), level.begin(), level.end());
    }
    return f;
}

}  // namespace gxtest
