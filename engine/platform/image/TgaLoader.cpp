#include "platform/image/TgaLoader.h"

#include "foundation/Utils.h"
#include "platform/image/DecoderLimits.h"

#include <cstdlib>
#include <cstring>

namespace gx {
namespace TgaLoader {

namespace {

constexpr size_t kHeaderSize = 18;

// Pixel data follows the header, the image ID and the colour map (which a
// true-colour image may carry and does not use).
uint64_t pixelDataOffset(const unsigned char* bytes) {
    uint64_t offset = kHeaderSize + bytes[0];
    if (bytes[1] != 0) offset += uint64_t(readLittleEndian16(bytes + 5)) * ((bytes[7] + 7u) / 8u);
    return offset;
}

bool isTrueColour(const TgaImage* info) { return info->type == 2 || info->type == 10; }

// Whether the record describes pixels this loader can hold: a supported
// type and depth, and a size within limits.
bool hasValidGeometry(const TgaImage* info) {
    const int depth = info->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    return info->width > 0 && info->height > 0 && isDecodableImageSize(info->width, info->height);
}

uint64_t imageBytes(const TgaImage* info) {
    return uint64_t(info->width) * uint64_t(info->height) * uint64_t(info->pixelDepth / 8);
}

// Copies one pixel from the file into the image: BGR(A) becomes RGB(A);
// 16-bit true colour (A1R5G5B5, little-endian) becomes an R5G5B5A1 word.
// The alpha bit only counts when the descriptor announces an alpha bit.
class PixelConverter {
public:
    PixelConverter(const unsigned char* bytes, const TgaImage* info)
        : _bytesPerPixel(info->pixelDepth / 8), _trueColour16(isTrueColour(info) && info->pixelDepth == 16),
          _hasAlphaBit((bytes[17] & 0x0F) != 0) {}

    int bytesPerPixel() const { return _bytesPerPixel; }

    void convert(const unsigned char* src, unsigned char* dst) const {
        if (_bytesPerPixel >= 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (_bytesPerPixel == 4) dst[3] = src[3];
        } else if (_trueColour16) {
            const unsigned v = readLittleEndian16(src);
            const unsigned alpha = _hasAlphaBit ? (v >> 15) & 1 : 1;
            const uint16_t out =
                uint16_t(((v >> 10) & 0x1F) << 11 | ((v >> 5) & 0x1F) << 6 | (v & 0x1F) << 1 | alpha);
            std::memcpy(dst, &out, 2);
        } else {
            std::memcpy(dst, src, size_t(_bytesPerPixel));
        }
    }

private:
    int _bytesPerPixel;
    bool _trueColour16;
    bool _hasAlphaBit;
};

// Reads run-length packets into info->imageData until width x height pixels
// are out. A packet header with bit 7 set repeats one pixel, otherwise raw
// pixels follow; bits 0-6 count the pixels after the first. Packets may run
// across rows; pixels beyond the image are not written. False, with status
// kTgaShortData, when the data ends first.
bool readTgaRle(const unsigned char* bytes, size_t length, TgaImage* info) {
    const PixelConverter converter(bytes, info);
    const size_t bpp = size_t(converter.bytesPerPixel());
    const uint64_t total = uint64_t(info->width) * uint64_t(info->height);
    uint64_t pos = pixelDataOffset(bytes);
    unsigned char held[4] = {0, 0, 0, 0};
    unsigned remaining = 0;
    bool run = false;
    unsigned char* out = info->imageData;

    auto readPixel = [&]() {
        if (pos > length || length - pos < bpp) return false;
        converter.convert(bytes + pos, held);
        pos += bpp;
        return true;
    };

    auto fail = [info]() {
        info->status = kTgaShortData;
        return false;
    };
    for (uint64_t i = 0; i < total; ++i) {
        if (remaining > 0) {
            --remaining;
            if (!run && !readPixel()) return fail();
        } else {
            if (pos >= length) return fail();
            const unsigned char header = bytes[pos++];
            run = (header & 0x80) != 0;
            remaining = header & 0x7F;
            if (!readPixel()) return fail();
        }
        std::memcpy(out, held, bpp);
        out += bpp;
    }
    return true;
}

}  // namespace

bool readTgaHeader(const unsigned char* bytes, size_t length, TgaImage* info) {
    if (!bytes || length < kHeaderSize) {
        info->status = kTgaHeaderOrMemory;
        return false;
    }
    info->type = bytes[2];
    info->width = int16_t(readLittleEndian16(bytes + 12));
    info->height = int16_t(readLittleEndian16(bytes + 14));
    info->pixelDepth = bytes[16];
    info->flipped = (bytes[17] & 0x20) ? 1 : 0;
    return true;
}

bool readTgaPixels(const unsigned char* bytes, size_t length, TgaImage* info) {
    if (!bytes || length < kHeaderSize || !info->imageData || !hasValidGeometry(info)) {
        info->status = kTgaUnsupported;
        return false;
    }
    const uint64_t offset = pixelDataOffset(bytes);
    const uint64_t size = imageBytes(info);
    if (offset > length || length - offset < size) {
        info->status = kTgaShortData;
        return false;
    }
    const PixelConverter converter(bytes, info);
    const size_t bpp = size_t(converter.bytesPerPixel());
    const unsigned char* src = bytes + offset;
    unsigned char* dst = info->imageData;
    for (uint64_t i = 0; i < size; i += bpp) converter.convert(src + i, dst + i);
    return true;
}

void flipTgaRows(TgaImage* info) {
    if (!info || !info->imageData || info->width <= 0 || info->height <= 0) return;
    const size_t rowBytes = size_t(info->width) * size_t(info->pixelDepth / 8);
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowBytes ? rowBytes : 1));
    if (!row) {
        info->status = kTgaHeaderOrMemory;
        return;
    }
    const int height = info->height;
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* top = info->imageData + size_t(y) * rowBytes;
        unsigned char* bottom = info->imageData + size_t(height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    info->flipped = 0;
}

TgaImage* loadTgaFromBuffer(const unsigned char* bytes, size_t length) {
    if (!bytes) return nullptr;
    TgaImage* info = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!info) return nullptr;

    if (!readTgaHeader(bytes, length, info)) return info;

    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = info->type == 1 ? kTgaColourMapped : kTgaUnsupported;
        return info;
    }
    if (!hasValidGeometry(info)) {
        info->status = kTgaUnsupported;
        return info;
    }

    // Refuse data that cannot hold the announced pixels before allocating:
    // uncompressed pixels are all there, and a run-length packet of at least
    // 1 + bytes-per-pixel bytes gives at most 128 pixels.
    const uint64_t offset = pixelDataOffset(bytes);
    const uint64_t available = offset <= length ? length - offset : 0;
    const uint64_t size = imageBytes(info);
    const uint64_t bpp = info->pixelDepth / 8;
    const bool enough = info->type == 10
                            ? uint64_t(info->width) * uint64_t(info->height) <= available / (1 + bpp) * 128
                            : offset <= length && available >= size;
    if (!enough) {
        info->status = kTgaShortData;
        return info;
    }

    info->imageData = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!info->imageData) {
        info->status = kTgaHeaderOrMemory;
        return info;
    }

    const bool read = info->type == 10 ? readTgaRle(bytes, length, info) : readTgaPixels(bytes, length, info);
    if (read) {
        info->status = kTgaOk;
        if (info->flipped) flipTgaRows(info);
    }
    if (info->status != kTgaOk) {
        std::free(info->imageData);
        info->imageData = nullptr;
    }
    return info;
}

}  // namespace TgaLoader
}  // namespace gx
