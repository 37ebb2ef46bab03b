// Decoding of image files into pixels that a texture can take: PNG, JPEG,
// TIFF, WebP and TGA, and the GPU texture containers PowerVR (versions 2 and
// 3), PKM, DDS and KTX.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "platform/image/DecoderLimits.h"
#include "platform/image/PixelFormat.h"

namespace gx {

// One mipmap level: its bytes and their count.
struct ImageMipLevel {
    unsigned char* address = nullptr;
    int len = 0;
};

// An image decoded from a file or from memory: a pixel buffer or a list of
// mipmap levels, its size, its pixel format and whether its colours are
// premultiplied by alpha.
//
// The kind of file is recognised from its first bytes, never from its name.
// Every input is treated as outside data: sizes are checked against the real
// length of the buffer and against kMaxDecodedImageSize (DecoderLimits.h),
// level counts are bounded by MIPMAP_MAX and by the size, and a file that is
// truncated, damaged or lies in its header fails. A failed init leaves no
// pixels and no levels behind.
//
// An image is decoded once, on a fresh object, and belongs to one thread at
// a time (the main thread or the texture loader thread).
class Image : public Ref {
public:
    enum class FileType : int32_t {
        JPEG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,    // PKM container
        S3TC = 6,   // DDS container
        ATITC = 7,  // KTX container
        TGA = 8,    // set after a successful TGA read
        RAW = 9,    // not assigned by any path
        UNKNOWN = 10,
    };

    // The number of mipmap level slots.
    static constexpr int MIPMAP_MAX = 16;

    // The texture formats the GPU takes directly, as the container readers
    // see them. Normally read from gx::Configuration at each decode.
    struct DeviceTextureSupport {
        bool npot = false;
        bool pvrtc = false;
        bool etc = false;
        bool s3tc = false;
        bool atitc = false;
        bool bgra8888 = false;
    };

    Image();
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves the path through the file utilities' search, reads the file
    // and decodes it. The resolved path is kept as the file path. A failure
    // is logged once: the file utilities report a file that cannot be read,
    // the image one that does not decode ("Image: cannot decode <path>:
    // <reason>").
    bool initWithImageFile(const std::string& path);
    // The same for a path that is already full: no search (for the texture
    // loader thread).
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes an image held in memory (a GXZ or gzip buffer is inflated
    // first); the caller keeps its bytes. Logs nothing: a failure's reason
    // is getDecodeFailure.
    bool initWithImageData(const unsigned char* data, std::int64_t dataLen);
    // Copies width x height RGBA8888 pixels. False for a size that is not
    // positive or is above kMaxDecodedImageSize, and when dataLen holds fewer
    // than width x height x 4 bytes. bitsPerComponent is not used.
    bool initWithRawData(const unsigned char* data, std::int64_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    std::int64_t getDataLen() const { return _dataLen; }
    FileType getFileType() const { return _fileType; }
    // The format of the pixel data as the texture will receive it.
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const ImageMipLevel* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    // Why the last decode failed, or null after one that succeeded.
    const char* getDecodeFailure() const { return _decodeFailure; }

    // Whether the render format is a compressed one (the compressed column
    // of the pixel-format table; false for formats without an entry).
    bool isCompressed() const;

    // Whether version 2 PowerVR files carry premultiplied colours (false at
    // start; the director sets it from the configuration).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // Replaces what the container readers learn from gx::Configuration by
    // `support`; null goes back to the configuration. For tests: call it on
    // the main thread while no image is being decoded.
    static void overrideDeviceTextureSupport(const DeviceTextureSupport* support);

private:
    // Reads the file through the file utilities and decodes it, logging a
    // decode failure with the file's name.
    bool initWithFile(const std::string& path);

    // Readers of the common formats (Image.cpp). Each takes the unpacked
    // file bytes and fills the fields; on false the caller drops whatever
    // was allocated.
    bool readPng(const unsigned char* data, std::int64_t dataLen);
    bool readJpeg(const unsigned char* data, std::int64_t dataLen);
    bool readTiff(const unsigned char* data, std::int64_t dataLen);
    bool readWebp(const unsigned char* data, std::int64_t dataLen);
    bool readTga(const unsigned char* data, std::int64_t dataLen);

    // Readers of the GPU texture containers (ImageContainers.cpp).
    bool readPvr(const unsigned char* data, std::int64_t dataLen);
    bool readPvrV2(const unsigned char* data, std::int64_t dataLen);
    bool readPvrV3(const unsigned char* data, std::int64_t dataLen);
    bool readPkm(const unsigned char* data, std::int64_t dataLen);
    bool readDds(const unsigned char* data, std::int64_t dataLen);
    bool readKtx(const unsigned char* data, std::int64_t dataLen);
    // What the PowerVR readers share once a header is read, and what the DDS
    // and KTX readers share (ImageContainers.cpp).
    struct PvrLevelData;
    struct BlockLevelData;
    bool takePvrLevels(const PvrLevelData& in);
    bool takeBlockLevels(const BlockLevelData& in);

    // The format as the device takes it: PVRTC without PVRTC support becomes
    // RGBA8888, ETC without ETC support RGB888; others stay.
    static PixelFormat toDevicePixelFormat(PixelFormat format);
    static DeviceTextureSupport deviceTextureSupport();

    static FileType sniffFormat(const unsigned char* data, std::int64_t dataLen);

    // Multiplies the colours of RGBA8888 pixel data by their alpha.
    void premultiplyAlpha();

    // Frees the pixel data and every owned level and forgets the size,
    // format and levels; the file type and path stay.
    void releasePixels();

    unsigned char* _data = nullptr;
    std::int64_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    // True when the levels own their buffers (decoded level by level) and
    // the pixel data is the first of them.
    bool _unpack = false;
    FileType _fileType = FileType::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    ImageMipLevel _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;
    const char* _decodeFailure = nullptr;
};

}  // namespace gx
