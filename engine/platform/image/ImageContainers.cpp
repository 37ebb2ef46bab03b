// The readers of gx::Image for the GPU texture containers: PowerVR versions 2
// and 3, PKM (ETC1), DDS (S3TC) and KTX (ATC). Data the GPU takes stays
// compressed; anything else is expanded level by level in software.

#include "platform/image/Image.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/BigBuffer.h"
#include "foundation/Utils.h"
#include "platform/image/ATITC.h"
#include "platform/image/DecoderLimits.h"
#include "platform/image/ETC1.h"
#include "platform/image/PVRTC.h"
#include "platform/image/S3TC.h"

namespace gx {

namespace {

// Whether version 2 PowerVR files carry premultiplied colours. Written at
// start-up, read by decodes on any thread.
std::atomic<bool> s_pvrHavePremultipliedAlpha{false};

uint64_t readLittleEndian64(const unsigned char* p)
{
    return uint64_t(readLittleEndian32(p)) | uint64_t(readLittleEndian32(p + 4)) << 32;
}

int halve(int v)
{
    return v > 1 ? v / 2 : 1;
}

// How the levels of a PowerVR file are laid out.
enum class LevelKind { Plain, Pvrtc4, Pvrtc2, Etc1 };

// Bytes of one level: PVRTC at least 2 x 2 blocks, ETC1 one block per 4 x 4
// pixels (partial blocks included), plain pixels width x height x bpp / 8.
// 0 when the level cannot be described (PVRTC of a size that is not a power
// of two).
size_t encodedLevelSize(LevelKind kind, int width, int height, int bitsPerPixel)
{
    switch (kind) {
    case LevelKind::Pvrtc4:
        return pvrtcEncodedSize(width, height, false);
    case LevelKind::Pvrtc2:
        return pvrtcEncodedSize(width, height, true);
    case LevelKind::Etc1:
        return etc1EncodedSize(width, height);
    case LevelKind::Plain:
        break;
    }
    return size_t(width) * size_t(height) * size_t(bitsPerPixel) / 8;
}

struct Levels {
    ImageMipLevel level[Image::MIPMAP_MAX];
    int count = 0;

    void freeBuffers()
    {
        for (int i = 0; i < count; ++i)
            freeBigBuffer(level[i].address);
        count = 0;
    }
};

// Walks the levels of a PowerVR file from the full size down. With a level
// count above 0, that many levels are read; with 0, levels are read while
// bytes remain. The walk ends at the 1 x 1 level and after MIPMAP_MAX levels
// in any case. Every level must lie whole inside the `available` bytes.
//
// Without software decoding the levels point into `bytes`. With it, each
// level is decoded into a buffer of its own (RGBA8888 for PVRTC, RGB888 for
// ETC1), which the caller then owns. False, with nothing left allocated, for
// a truncated level, a failed decode or no memory.
bool walkPvrLevels(const unsigned char* bytes, size_t available, int width, int height, LevelKind kind,
                   int bitsPerPixel, bool softwareDecode, int levelCount, Levels& out)
{
    size_t offset = 0;
    int w = width, h = height;
    for (int i = 0; i < Image::MIPMAP_MAX; ++i) {
        if (levelCount > 0 ? i >= levelCount : offset >= available)
            break;
        const size_t size = encodedLevelSize(kind, w, h, bitsPerPixel);
        if (size == 0 || size > available - offset) {
            if (softwareDecode)
                out.freeBuffers();
            return false;
        }
        if (softwareDecode) {
            const int pixelSize = kind == LevelKind::Etc1 ? 3 : 4;
            const size_t decodedSize = size_t(w) * size_t(h) * size_t(pixelSize);
            auto* decoded = static_cast<unsigned char*>(allocateBigBuffer(decodedSize));
            bool ok = decoded != nullptr;
            if (ok && kind == LevelKind::Etc1)
                ok = decodeEtc1Image(bytes + offset, size, decoded, w, h, 3, w * 3) == 0;
            else if (ok)
                ok = decodePvrtcImage(bytes + offset, size, w, h, decoded, kind == LevelKind::Pvrtc2) >= 0;
            if (!ok) {
                freeBigBuffer(decoded);
                out.freeBuffers();
                return false;
            }
            out.level[i] = {decoded, int(decodedSize)};
        } else {
            out.level[i] = {const_cast<unsigned char*>(bytes) + offset, int(size)};
        }
        out.count = i + 1;
        offset += size;
        if (w == 1 && h == 1)
            break;
        w = halve(w);
        h = halve(h);
    }
    return out.count > 0;
}

// Version 2 pixel-format codes (low byte of the flags).
bool pvrV2Format(uint32_t code, PixelFormat* format)
{
    switch (code) {
    case 0x10: *format = PixelFormat::RGBA4444; return true;
    case 0x11: *format = PixelFormat::RGB5A1; return true;
    case 0x12: *format = PixelFormat::RGBA8888; return true;
    case 0x13: *format = PixelFormat::RGB565; return true;
    case 0x15: *format = PixelFormat::RGB888; return true;
    case 0x16: *format = PixelFormat::I8; return true;
    case 0x17: *format = PixelFormat::AI88; return true;
    case 0x18: *format = PixelFormat::PVRTC2A; return true;
    case 0x19: *format = PixelFormat::PVRTC4A; return true;
    case 0x1A: *format = PixelFormat::BGRA8888; return true;
    case 0x1B: *format = PixelFormat::A8; return true;
    default: return false;
    }
}

// Version 3 pixel formats: small numbers for the compressed ones, channel
// letters and bit counts for the others.
bool pvrV3Format(uint64_t code, PixelFormat* format)
{
    switch (code) {
    case 0: *format = PixelFormat::PVRTC2; return true;
    case 1: *format = PixelFormat::PVRTC2A; return true;
    case 2: *format = PixelFormat::PVRTC4; return true;
    case 3: *format = PixelFormat::PVRTC4A; return true;
    case 6: *format = PixelFormat::ETC; return true;
    case 0x0808080861726762ULL: *format = PixelFormat::BGRA8888; return true;
    case 0x0808080861626772ULL: *format = PixelFormat::RGBA8888; return true;
    case 0x0404040461626772ULL: *format = PixelFormat::RGBA4444; return true;
    case 0x0105050561626772ULL: *format = PixelFormat::RGB5A1; return true;
    case 0x0005060500626772ULL: *format = PixelFormat::RGB565; return true;
    case 0x0008080800626772ULL: *format = PixelFormat::RGB888; return true;
    case 0x0000000800000061ULL: *format = PixelFormat::A8; return true;
    case 0x000000080000006CULL: *format = PixelFormat::I8; return true;
    case 0x000008080000616CULL: *format = PixelFormat::AI88; return true;
    default: return false;
    }
}

LevelKind levelKindOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return LevelKind::Pvrtc4;
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return LevelKind::Pvrtc2;
    case PixelFormat::ETC:
        return LevelKind::Etc1;
    default:
        return LevelKind::Plain;
    }
}

// Bits per pixel of the format as the device takes it, 0 when it has no
// entry in the pixel-format table.
int tableBitsPerPixel(PixelFormat format)
{
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? 0 : it->second.bpp;
}

// The levels of a block-compressed DDS or KTX file, from the full size until
// both sides reach 0, at most `levelCount` and MIPMAP_MAX of them.
int blockLevelCount(int width, int height, uint32_t levelCount)
{
    int n = 0;
    for (int w = width, h = height; (w != 0 || h != 0) && uint32_t(n) < levelCount && n < Image::MIPMAP_MAX;
         w >>= 1, h >>= 1)
        ++n;
    return n;
}

int atLeastOne(int v)
{
    return v > 0 ? v : 1;
}

}  // namespace

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

PixelFormat Image::toDevicePixelFormat(PixelFormat format)
{
    const DeviceTextureSupport support = deviceTextureSupport();
    switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return support.pvrtc ? format : PixelFormat::RGBA8888;
    case PixelFormat::ETC:
        return support.etc ? format : PixelFormat::RGB888;
    default:
        return format;
    }
}

// ---- PowerVR -----------------------------------------------------------------

bool Image::readPvr(const unsigned char* data, std::int64_t dataLen)
{
    return readPvrV2(data, dataLen) || readPvrV3(data, dataLen);
}

// The level data of a PowerVR file, both versions.
struct Image::PvrLevelData {
    // From the first level to the end of the file, all kept when the GPU
    // takes the levels.
    const unsigned char* bytes;
    size_t payload;
    // Of those, the bytes the levels may occupy.
    size_t available;
    uint32_t width;
    uint32_t height;
    // As stored, and as the device takes it.
    PixelFormat fileFormat;
    PixelFormat format;
    int bitsPerPixel;
    // 0: levels while bytes remain.
    int levelCount;
};

bool Image::takePvrLevels(const PvrLevelData& in)
{
    const LevelKind kind = levelKindOf(in.fileFormat);
    const bool softwareDecode = kind != LevelKind::Plain && in.format != in.fileFormat;
    const int width = int(in.width);
    const int height = int(in.height);

    Levels levels;
    if (softwareDecode) {
        if (!walkPvrLevels(in.bytes, in.available, width, height, kind, 0, true, in.levelCount, levels))
            return false;
    } else {
        if (in.payload == 0)
            return false;
        _data = static_cast<unsigned char*>(allocateBigBuffer(in.payload));
        if (!_data)
            return false;
        std::memcpy(_data, in.bytes, in.payload);
        _dataLen = std::int64_t(in.payload);
        if (!walkPvrLevels(_data, in.available, width, height, kind, in.bitsPerPixel, false, in.levelCount, levels))
            return false;
    }

    _width = width;
    _height = height;
    _renderFormat = in.format;
    _unpack = softwareDecode;
    _numberOfMipmaps = levels.count;
    for (int i = 0; i < levels.count; ++i)
        _mipmaps[i] = levels.level[i];
    if (_unpack) {
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    }
    return true;
}

bool Image::readPvrV2(const unsigned char* data, std::int64_t dataLen)
{
    constexpr size_t kHeaderSize = 52;
    if (dataLen < std::int64_t(kHeaderSize) || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    releasePixels();
    const DeviceTextureSupport support = deviceTextureSupport();
    _hasPremultipliedAlpha = s_pvrHavePremultipliedAlpha;

    const uint32_t height = readLittleEndian32(data + 4);
    const uint32_t width = readLittleEndian32(data + 8);
    const uint32_t code = readLittleEndian32(data + 16) & 0xFF;
    const uint32_t levelDataLength = readLittleEndian32(data + 20);
    if (!isPositiveDecodableSize(width, height))
        return false;
    if (!support.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        return false;

    PixelFormat fileFormat;
    if (!pvrV2Format(code, &fileFormat))
        return false;
    if (fileFormat == PixelFormat::BGRA8888 && !support.bgra8888)
        return false;
    const PixelFormat format = toDevicePixelFormat(fileFormat);
    const int bitsPerPixel = tableBitsPerPixel(format);
    if (bitsPerPixel == 0)
        return false;

    const size_t payload = size_t(dataLen) - kHeaderSize;
    // Level data that the header promises beyond the end of the file means
    // the file was cut short.
    if (levelDataLength > payload)
        return false;
    return takePvrLevels({data + kHeaderSize, payload, levelDataLength, width, height, fileFormat, format,
                          bitsPerPixel, 0});
}

bool Image::readPvrV3(const unsigned char* data, std::int64_t dataLen)
{
    constexpr size_t kHeaderSize = 52;
    if (dataLen < std::int64_t(kHeaderSize) || readLittleEndian32(data) != 0x03525650)
        return false;
    releasePixels();
    const DeviceTextureSupport support = deviceTextureSupport();

    const uint32_t flags = readLittleEndian32(data + 4);
    const uint64_t formatCode = readLittleEndian64(data + 8);
    const uint32_t height = readLittleEndian32(data + 24);
    const uint32_t width = readLittleEndian32(data + 28);
    const uint32_t mipmapCount = readLittleEndian32(data + 44);
    const uint32_t metadataLength = readLittleEndian32(data + 48);

    PixelFormat fileFormat;
    if (!pvrV3Format(formatCode, &fileFormat))
        return false;
    if (fileFormat == PixelFormat::BGRA8888 && !support.bgra8888)
        return false;
    const PixelFormat format = toDevicePixelFormat(fileFormat);
    const int bitsPerPixel = tableBitsPerPixel(format);
    if (bitsPerPixel == 0)
        return false;
    _hasPremultipliedAlpha = (flags & 0x02) != 0;

    if (!isPositiveDecodableSize(width, height))
        return false;
    const size_t afterHeader = size_t(dataLen) - kHeaderSize;
    if (metadataLength > afterHeader)
        return false;
    const unsigned char* levelData = data + kHeaderSize + metadataLength;
    const size_t payload = afterHeader - metadataLength;
    // A count of 0 still means the full-size level; counts beyond the 1 x 1
    // level or the level slots end at those.
    const int levelCount = mipmapCount == 0 ? 1 : mipmapCount > uint32_t(MIPMAP_MAX) ? MIPMAP_MAX : int(mipmapCount);

    return takePvrLevels({levelData, payload, payload, width, height, fileFormat, format, bitsPerPixel, levelCount});
}

// ---- PKM (ETC1) ----------------------------------------------------------------

bool Image::readPkm(const unsigned char* data, std::int64_t dataLen)
{
    if (!isValidPkmHeader(data, size_t(dataLen)))
        return false;
    const int width = pkmWidth(data);
    const int height = pkmHeight(data);
    if (width <= 0 || height <= 0 || !isPositiveDecodableSize(uint32_t(width), uint32_t(height)))
        return false;
    if (deviceTextureSupport().etc)
        return false;

    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGB888;
    _dataLen = std::int64_t(width) * 3 * height;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(_dataLen)));
    if (!_data ||
        decodeEtc1Image(data + kPkmHeaderSize, size_t(dataLen) - kPkmHeaderSize, _data, width, height, 3,
                        width * 3) != 0) {
        freeBigBuffer(_data);
        _data = nullptr;
        _dataLen = 0;
        return false;
    }
    return true;
}

// ---- block-compressed levels (DDS, KTX) ----------------------------------------

// The levels of a DDS or KTX file and how to read their blocks.
struct Image::BlockLevelData {
    // From the first level's blocks to the end of the file.
    const unsigned char* encoded;
    size_t encodedLength;
    // Bytes between one level's blocks and the next's (KTX: the next
    // level's size field).
    size_t levelGap;
    int width;
    int height;
    int levelCount;
    // Whether the GPU takes the blocks as they are.
    bool deviceTakesBlocks;
    PixelFormat compressedFormat;
    int variant;
    size_t (*encodedSize)(int width, int height, int variant);
    bool (*decode)(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                   int variant);
};

bool Image::takeBlockLevels(const BlockLevelData& in)
{
    _width = in.width;
    _height = in.height;
    if (in.deviceTakesBlocks) {
        // The GPU takes the blocks: one copy, the levels point into it.
        if (in.encodedLength == 0)
            return false;
        _data = static_cast<unsigned char*>(allocateBigBuffer(in.encodedLength));
        if (!_data)
            return false;
        std::memcpy(_data, in.encoded, in.encodedLength);
        _dataLen = std::int64_t(in.encodedLength);
        _renderFormat = in.compressedFormat;
        size_t offset = 0;
        for (int i = 0, w = _width, h = _height; i < in.levelCount; ++i, w >>= 1, h >>= 1) {
            const size_t size = in.encodedSize(atLeastOne(w), atLeastOne(h), in.variant);
            if (offset > in.encodedLength || size == 0 || size > in.encodedLength - offset)
                return false;
            _mipmaps[i] = {_data + offset, int(size)};
            _numberOfMipmaps = i + 1;
            offset += size + in.levelGap;
        }
        return true;
    }

    // Decoded in software: every level, one after the other, in one buffer.
    _renderFormat = PixelFormat::RGBA8888;
    size_t decodedTotal = 0;
    for (int i = 0, w = _width, h = _height; i < in.levelCount; ++i, w >>= 1, h >>= 1)
        decodedTotal += size_t(atLeastOne(w)) * size_t(atLeastOne(h)) * 4;
    _data = static_cast<unsigned char*>(allocateBigBuffer(decodedTotal));
    if (!_data)
        return false;
    _dataLen = std::int64_t(decodedTotal);
    size_t encodedOffset = 0, decodedOffset = 0;
    for (int i = 0, w = _width, h = _height; i < in.levelCount; ++i, w >>= 1, h >>= 1) {
        const int lw = atLeastOne(w), lh = atLeastOne(h);
        const size_t size = in.encodedSize(lw, lh, in.variant);
        if (encodedOffset > in.encodedLength || size == 0 || size > in.encodedLength - encodedOffset)
            return false;
        unsigned char* out = _data + decodedOffset;
        if (!in.decode(in.encoded + encodedOffset, size, out, lw, lh, in.variant))
            return false;
        const size_t decodedSize = size_t(lw) * size_t(lh) * 4;
        _mipmaps[i] = {out, int(decodedSize)};
        _numberOfMipmaps = i + 1;
        encodedOffset += size + in.levelGap;
        decodedOffset += decodedSize;
    }
    return true;
}

// ---- DDS (S3TC) ----------------------------------------------------------------

bool Image::readDds(const unsigned char* data, std::int64_t dataLen)
{
    constexpr size_t kHeaderSize = 128;
    if (dataLen < std::int64_t(kHeaderSize))
        return false;
    const uint32_t height = readLittleEndian32(data + 12);
    const uint32_t width = readLittleEndian32(data + 16);
    const uint32_t mipmapCount = readLittleEndian32(data + 28);
    int variant;
    PixelFormat compressedFormat;
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        variant = kBlockVariantColour;
        compressedFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        variant = kBlockVariantExplicitAlpha;
        compressedFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        variant = kBlockVariantInterpolatedAlpha;
        compressedFormat = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }
    if (!isPositiveDecodableSize(width, height))
        return false;

    const unsigned char* encoded = data + kHeaderSize;
    const size_t encodedLength = size_t(dataLen) - kHeaderSize;
    const int levelCount = blockLevelCount(int(width), int(height), mipmapCount <= 1 ? 1 : mipmapCount);

    return takeBlockLevels({encoded, encodedLength, 0, int(width), int(height), levelCount,
                            deviceTextureSupport().s3tc, compressedFormat, variant, s3tcEncodedSize,
                            decodeS3tcImage});
}

// ---- KTX (ATC) -----------------------------------------------------------------

bool Image::readKtx(const unsigned char* data, std::int64_t dataLen)
{
    constexpr size_t kHeaderSize = 64;
    constexpr size_t kImageSizeField = 4;
    if (dataLen < std::int64_t(kHeaderSize + kImageSizeField))
        return false;
    const uint32_t internalFormat = readLittleEndian32(data + 28);
    const uint32_t width = readLittleEndian32(data + 36);
    const uint32_t height = readLittleEndian32(data + 40);
    const uint32_t mipmapCount = readLittleEndian32(data + 56);
    const uint32_t keyValueLength = readLittleEndian32(data + 60);

    int variant;
    PixelFormat compressedFormat;
    switch (internalFormat) {
    case 0x87EE:
        variant = kBlockVariantInterpolatedAlpha;
        compressedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    case 0x8C93:
        variant = kBlockVariantExplicitAlpha;
        compressedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x8C92:
        variant = kBlockVariantColour;
        compressedFormat = PixelFormat::ATC_RGB;
        break;
    default:
        return false;
    }
    if (!isPositiveDecodableSize(width, height))
        return false;
    if (keyValueLength > size_t(dataLen) - kHeaderSize - kImageSizeField)
        return false;

    // After the key/value data, each level is its 4-byte size and its blocks.
    const unsigned char* levelData = data + kHeaderSize + keyValueLength + kImageSizeField;
    const size_t levelDataLength = size_t(dataLen) - kHeaderSize - keyValueLength - kImageSizeField;
    const int levelCount = blockLevelCount(int(width), int(height), mipmapCount == 0 ? 1 : mipmapCount);

    return takeBlockLevels({levelData, levelDataLength, kImageSizeField, int(width), int(height), levelCount,
                            deviceTextureSupport().atitc, compressedFormat, variant, atitcEncodedSize,
                            decodeAtitcImage});
}

}  // namespace gx
