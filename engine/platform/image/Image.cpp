/*
 * Loads pictures from files or memory into a pixel buffer that the Image owns. The file entry
 * points fetch the bytes and hand them to initWithImageData, which drops the old picture, inflates
 * a compressed wrapper, recognises the kind from the leading bytes and calls the matching reader.
 * The readers shown in full check the size before they allocate, then fill _data, _dataLen,
 * _width, _height and _renderFormat. A reader may stop halfway and leave these fields set, because
 * initWithImageData calls releasePixels after a failure. initWithRawData skips all this and copies
 * RGBA pixels.
 */
#include "platform/image/Image.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "foundation/BigBuffer.h"
#include "foundation/Configuration.h"
#include "foundation/Data.h"
#include "foundation/Log.h"
#include "foundation/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/image/DecoderLimits.h"
#include "platform/image/ETC1.h"
#include "platform/image/TgaLoader.h"

namespace gx {

namespace {

// Whether RGBA PNG images are premultiplied on load; nothing turns it off.
constexpr bool kPngPremultiply = true;

// While this is set, deviceTextureSupport answers with the stored override and does not ask the
// Configuration.
bool s_hasSupportOverride = false;
Image::DeviceTextureSupport s_supportOverride;

// ---- PNG -------------------------------------------------------------------

struct PngSource {
    const unsigned char* data;
    size_t length;
    size_t offset;
};

// Feeds libpng from memory. The offset never passes the length, so the subtraction cannot wrap; a
// request for more than is left ends the decode through png_error, before any byte is copied.
void pngReaderCallback(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->length - source->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// Library errors end the decode through the set-jump point, silently.
[[noreturn]] void pngErrorHandler(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are dropped and the decode goes on, unlike errors, which jump out of it.
void pngWarningHandler(png_structp, png_const_charp) {}

// ---- JPEG ------------------------------------------------------------------

struct JpegErrorManager {
    // Must stay the first member: libjpeg knows just this part, and jpegErrorExit casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects this handler not to return. It jumps to the set-jump point in readJpeg, which
// destroys the decoder and reports failure.
[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // The message is kept for a debugger; it is shown nowhere.
    (*cinfo->err->format_message)(cinfo, manager->message);
    longjmp(manager->jump, 1);
}

// Warnings that mean image data is missing: the library would go on and fill
// the rest of the picture with grey, so they end the decode like errors.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Levels from 0 up are trace messages; warnings come as -1.
    if (level >= 0)
        return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
        jpegErrorExit(cinfo);
    // Other warnings are just counted, as the library's own handler does, and the picture is kept.
    cinfo->err->num_warnings++;
}

// ---- TIFF ------------------------------------------------------------------

struct TiffSource {
    const unsigned char* data;
    toff_t length;
    toff_t offset;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size)
{
    auto* source = static_cast<TiffSource*>(handle);
    // All or nothing: a read past the end gives 0 bytes and leaves the offset where it was. As the
    // offset never exceeds the length, the subtraction cannot wrap.
    if (size < 0 || toff_t(size) > source->length - source->offset)
        return 0;
    // Copied in pieces of at most 2^31 bytes.
    tmsize_t done = 0;
    while (done < size) {
        const tmsize_t piece = size - done < (tmsize_t(1) << 31) ? size - done : (tmsize_t(1) << 31);
        std::memcpy(static_cast<unsigned char*>(out) + done, source->data + source->offset, size_t(piece));
        source->offset += toff_t(piece);
        done += piece;
    }
    return size;
}

// The buffer is opened for reading, so a write takes no bytes.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    toff_t target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        // Compared by subtraction because toff_t is unsigned and offset + source->offset could
        // wrap to a small, valid-looking position.
        if (offset > source->length - source->offset)
            return toff_t(-1);
        target = source->offset + offset;
        break;
    case SEEK_END:
        // The offset counts back from the end of the buffer.
        if (offset > source->length)
            return toff_t(-1);
        target = source->length - offset;
        break;
    default:
        return toff_t(-1);
    }
    // The end itself is a valid position, from which nothing can be read. A refused seek leaves
    // the offset unchanged, which keeps it within the length for tiffRead.
    if (target > source->length)
        return toff_t(-1);
    source->offset = target;
    return target;
}

// Nothing to close: the source is a local of readTiff and the bytes belong to its caller.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->length;
}

// The buffer is offered as the file's mapping. libtiff then checks every
// strip and tile against it, and never writes into a mapping.
int tiffMap(thandle_t handle, void** base, toff_t* size)
{
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<unsigned char*>(source->data);
    *size = source->length;
    return 1;
}

// The mapping is the caller's buffer, so there is nothing to undo.
void tiffUnmap(thandle_t, void*, toff_t) {}

// Library messages are handled here (nothing is logged).
int tiffSilentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // A nonzero result tells libtiff that the message is dealt with, so that its global handler is
    // not called as well.
    return 1;
}

}  // namespace

// ---- construction ------------------------------------------------------------

Image::Image() = default;

Image::~Image()
{
    releasePixels();
}

// Frees the pixels and puts the picture's fields back to their empty state, so that a second call
// finds nothing left to free. The path, the file type and the failure text are left alone.
void Image::releasePixels()
{
    // With _unpack set the levels have a buffer each and these are what is freed; otherwise _data
    // is the one buffer, and level addresses are not freed.
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i)
            freeBigBuffer(_mipmaps[i].address);
    } else {
        freeBigBuffer(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _renderFormat = PixelFormat::NONE;
    for (ImageMipLevel& level : _mipmaps)
        level = ImageMipLevel();
    _numberOfMipmaps = 0;
    _hasPremultipliedAlpha = false;
}

// Copies the given support, so the caller's struct need not live on; null ends the override.
void Image::overrideDeviceTextureSupport(const DeviceTextureSupport* support)
{
    s_hasSupportOverride = support != nullptr;
    s_supportOverride = support ? *support : DeviceTextureSupport();
}

Image::DeviceTextureSupport Image::deviceTextureSupport()
{
    if (s_hasSupportOverride)
        return s_supportOverride;
    // Without a Configuration the defaults of the struct are returned.
    DeviceTextureSupport support;
    if (Configuration* configuration = Configuration::getInstance()) {
        support.npot = configuration->supportsNPOT();
        support.pvrtc = configuration->supportsPVRTC();
        support.etc = configuration->supportsETC();
        support.s3tc = configuration->supportsS3TC();
        support.atitc = configuration->supportsATITC();
        support.bgra8888 = configuration->supportsBGRA8888();
    }
    return support;
}

bool Image::isCompressed() const
{
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    // A format that is not in the table counts as uncompressed.
    return it != table.end() && it->second.compressed;
}

// ---- entry points ------------------------------------------------------------

namespace {

// What a failed decode of each kind of file says.
const char* decodeFailureOf(Image::FileType type)
{
    // The texts are string literals, so _decodeFailure can point at them without owning anything.
    switch (type) {
    case Image::FileType::PNG:
        return "damaged, truncated, oversized or unsupported PNG data";
    case Image::FileType::JPEG:
        return "damaged, truncated, oversized or unsupported JPEG data";
    case Image::FileType::TIFF:
        return "damaged, truncated, oversized or unsupported TIFF data";
    case Image::FileType::WEBP:
        return "damaged, truncated, oversized or unsupported WebP data";
    case Image::FileType::PVR:
        return "damaged, truncated, oversized or unsupported PowerVR data";
    case Image::FileType::ETC:
        return "damaged, truncated or oversized PKM data";
    case Image::FileType::S3TC:
        return "damaged, truncated, oversized or unsupported DDS data";
    case Image::FileType::ATITC:
        return "damaged, truncated, oversized or unsupported KTX data";
    default:
        return "not an image of a kind it reads (nor a valid TGA)";
    }
}

}  // namespace

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils)
        return false;
    // The resolved path is stored even when it is empty or the load then fails.
    _filePath = fileUtils->fullPathForFilename(path);
    // A name that resolves to nothing is reported by the read.
    return initWithFile(_filePath.empty() ? path : _filePath);
}

// Takes the path as it is, without the search through fullPathForFilename, so the caller must have
// resolved it.
bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    _filePath = fullpath;
    return initWithFile(fullpath);
}

bool Image::initWithFile(const std::string& path)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils)
        return false;
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    // A failed read returns before the pixels are touched, so an earlier picture stays in place.
    if (fileUtils->getContents(path, &buffer) != FileUtils::Status::OK)
        return false;
    if (initWithImageData(data.getBytes(), data.getSize()))
        return true;
    // _decodeFailure is not null here, since initWithImageData sets a text on each path that
    // returns false.
    log("Image: cannot decode %s: %s", path.c_str(), _decodeFailure);
    return false;
}

bool Image::initWithImageData(const unsigned char* data, std::int64_t dataLen)
{
    // Set first to serve the early return below, which also leaves an earlier picture as it was.
    _decodeFailure = "it is empty";
    if (!data || dataLen < 1)
        return false;
    releasePixels();
    _fileType = FileType::UNKNOWN;

    // Stays null when the data is not wrapped; bytes then points at the caller's data, and the
    // free at the end does nothing.
    unsigned char* inflated = nullptr;
    const unsigned char* bytes = data;
    std::int64_t length = dataLen;
    // One layer of wrapping is taken off, and the kind is then judged by what was inside: a
    // gzipped PNG is read as a PNG.
    if (ZipUtils::isGXZBuffer(data, dataLen)) {
        length = ZipUtils::inflateGXZBuffer(data, dataLen, &inflated);
        bytes = inflated;
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        length = ZipUtils::inflateMemory(data, dataLen, &inflated);
        bytes = inflated;
    }
    if (!bytes || length < 1) {
        _decodeFailure = "its compressed data does not inflate";
        std::free(inflated);
        return false;
    }

    _fileType = sniffFormat(bytes, length);
    bool ok = false;
    switch (_fileType) {
    case FileType::PNG:
        ok = readPng(bytes, length);
        break;
    case FileType::JPEG:
        ok = readJpeg(bytes, length);
        break;
    case FileType::TIFF:
        ok = readTiff(bytes, length);
        break;
    case FileType::WEBP:
        ok = readWebp(bytes, length);
        break;
    case FileType::PVR:
        ok = readPvr(bytes, length);
        break;
    case FileType::ETC:
        ok = readPkm(bytes, length);
        break;
    case FileType::S3TC:
        ok = readDds(bytes, length);
        break;
    case FileType::ATITC:
        ok = readKtx(bytes, length);
        break;
    default:
        // TGA has no signature at its start, so it is tried for whatever nothing else claimed.
        // readTga sets the type itself on success; after a failure it stays UNKNOWN and selects
        // the general failure text.
        ok = readTga(bytes, length);
        break;
    }

    // Freed only after the reader has run, since bytes may point into it; for the same reason the
    // pixels must lie in a buffer of their own.
    std::free(inflated);
    if (!ok) {
        // Clears what a reader left behind when it stopped midway: buffer, size, format and alpha
        // flag.
        releasePixels();
        _decodeFailure = decodeFailureOf(_fileType);
    } else {
        _decodeFailure = nullptr;
    }
    return ok;
}

// Copies tightly packed RGBA pixels, so the caller keeps its buffer. The old picture is released
// first, even when the arguments are then refused, and data must therefore not point into this
// image's own pixels.
bool Image::initWithRawData(const unsigned char* data, std::int64_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti)
{
    releasePixels();
    if (!data || !isPositiveDecodableSize(width, height))
        return false;
    // Four bytes per pixel, counted in 64 bits: 2 x 2 pixels need 16 bytes. Bytes beyond that are
    // ignored, fewer are refused.
    const std::int64_t size = std::int64_t(width) * height * 4;
    if (dataLen < size)
        return false;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(size)));
    if (!_data)
        return false;
    std::memcpy(_data, data, size_t(size));
    _dataLen = size;
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

// Tells the kind from fixed marks, whatever the file is called. Each length test comes before the
// comparison it guards, so short data is not read past its end and falls through to UNKNOWN.
Image::FileType Image::sniffFormat(const unsigned char* data, std::int64_t dataLen)
{
    static const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (dataLen >= 9 && std::memcmp(data, kPngSignature, 8) == 0)
        return FileType::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8)
        return FileType::JPEG;
    // The two marks are those of little-endian and big-endian TIFF files.
    if (dataLen >= 5 && (std::memcmp(data, "\x49\x49\x2A\x00", 4) == 0 || std::memcmp(data, "\x4D\x4D\x00\x2A", 4) == 0))
        return FileType::TIFF;
    // RIFF is a container for other kinds of data too, so the tag after the 4-byte size must match
    // as well.
    if (dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return FileType::WEBP;
    // The older PowerVR header has its tag at byte 44, the newer one starts with it.
    if (dataLen >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, "PVR\x03", 4) == 0))
        return FileType::PVR;
    // The whole header is checked here, not just the mark, so a PKM file with impossible sizes is
    // not taken for ETC.
    if (dataLen >= 16 && isValidPkmHeader(data, size_t(dataLen)))
        return FileType::ETC;
    if (dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0)
        return FileType::S3TC;
    if (dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0)
        return FileType::ATITC;
    return FileType::UNKNOWN;
}

// Scales the colours by their alpha in place. It takes _data to hold four bytes per pixel with
// alpha last, and must run once per picture, as a second pass would darken it again.
void Image::premultiplyAlpha()
{
    const std::int64_t pixels = _dataLen / 4;
    unsigned char* p = _data;
    for (std::int64_t i = 0; i < pixels; ++i, p += 4) {
        // Adding 1 lets a shift replace the division by 255 and keeps opaque pixels exact: alpha
        // 255 gives 200 * 256 >> 8 = 200, alpha 128 gives 200 * 129 >> 8 = 100, and alpha 0 gives
        // 0.
        const unsigned alpha = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * alpha) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * alpha) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * alpha) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

// ---- PNG -------------------------------------------------------------------

bool Image::readPng(const unsigned char* data, std::int64_t dataLen)
{
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorHandler, pngWarningHandler);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }

    PngSource source{data, size_t(dataLen), 0};
    // Changed after the set-jump point and read after a jump: volatile.
    png_bytep* volatile rows = nullptr;
    // Library errors and the png_error calls below all land here. rows is still null if the jump
    // comes before it is allocated; _data is not freed here but by releasePixels in
    // initWithImageData.
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // Larger images fail inside png_read_info, before anything is allocated.
    png_set_user_limits(png, kMaxDecodedImageSize, kMaxDecodedImageSize);
    // Must be set before png_read_info, which already pulls bytes through the callback.
    png_set_read_fn(png, &source, pngReaderCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!isPositiveDecodableSize(width, height))
        png_error(png, "size out of range");

    const png_byte bitDepth = png_get_bit_depth(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    // The rows as stored (a filter byte each) come out of deflate, so the
    // file must be large enough to hold them.
    const std::int64_t storedRowBytes =
        1 + (std::int64_t(width) * png_get_channels(png, info) * bitDepth + 7) / 8;
    // Worked on the stored layout, not the decoded one: 100 pixels of 8-bit RGB take 1 + 300 bytes
    // a row, 9 pixels of 1-bit grey take 1 + 2.
    if (!fitsCompressionRatio(storedRowBytes * height, dataLen, kDeflateMaxRatio))
        png_error(png, "more pixels than the file can hold");
    // These settings bring the stored kinds to 8 bits per channel: palettes become RGB, small
    // greys are widened, 16 bits are cut to 8, and a tRNS chunk becomes an alpha channel.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Like the settings above, this has to come before png_read_update_info, which works out the
    // final row layout from them.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Asked again because the settings can change the type: a palette image is RGB by now, or RGBA
    // if it had a tRNS chunk.
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = PixelFormat::RGBA8888;
        break;
    default:
        png_error(png, "unexpected colour type");
    }

    _width = int(width);
    _height = int(height);
    // Valid only after the update above; it is the length of a decoded row, not of a stored one.
    const size_t rowBytes = png_get_rowbytes(png, info);
    _dataLen = std::int64_t(rowBytes) * _height;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(_dataLen)));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(_height)));
    // One of the two may have been allocated. The jump frees rows, and _data goes with
    // releasePixels.
    if (!_data || !rows)
        png_error(png, "out of memory");
    // libpng writes each row straight into its place in _data, with no padding between rows.
    for (int y = 0; y < _height; ++y)
        rows[y] = _data + size_t(y) * rowBytes;

    png_read_image(png, rows);
    // Reads on to the end of the file, so one that is cut off after its pixels is refused too.
    png_read_end(png, nullptr);

    // Grey with alpha (AI88) is left as stored, and _hasPremultipliedAlpha stays false for it.
    if (_renderFormat == PixelFormat::RGBA8888 && kPngPremultiply)
        premultiplyAlpha();

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG ------------------------------------------------------------------

bool Image::readJpeg(const unsigned char* data, std::int64_t dataLen)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager errorManager;
    cinfo.err = jpeg_std_error(&errorManager.pub);
    // Replaces the library's default exit, which would end the process.
    errorManager.pub.error_exit = jpegErrorExit;
    errorManager.pub.emit_message = jpegEmitMessage;
    errorManager.message[0] = '\0';
    // Errors from here on come back to this point. Just the decoder is destroyed; a buffer already
    // in _data is left to initWithImageData.
    if (setjmp(errorManager.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_create_decompress(&cinfo);
    // The library reads from data itself, without a copy, so it must stay valid until the decoder
    // is destroyed.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);

    // Checked between the header and jpeg_start_decompress, so a refused picture costs neither the
    // pixel buffer nor the decoder's working memory.
    if (!isPositiveDecodableSize(cinfo.image_width, cinfo.image_height) ||
        !fitsCompressionRatio(std::int64_t(cinfo.image_width) * cinfo.image_height * cinfo.num_components, dataLen,
                              kMaxCompressionRatio)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey pictures keep one byte per pixel. Others are asked for as RGB, and a colour space the
    // library cannot convert ends in jpegErrorExit.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        _renderFormat = PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
    }

    jpeg_start_decompress(&cinfo);
    _width = int(cinfo.output_width);
    _height = int(cinfo.output_height);
    // Uses the output values, which are valid only once decompression has started: a grey row of
    // 100 pixels takes 100 bytes, an RGB row 300.
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    _dataLen = std::int64_t(rowBytes) * _height;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(_dataLen)));
    if (!_data) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = _data + size_t(cinfo.output_scanline) * rowBytes;
        // Reads one row and moves output_scanline on, which is what ends the loop.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // All rows are read by now, and destroying the decoder releases its memory without a separate
    // finishing step.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---- TIFF ------------------------------------------------------------------

bool Image::readTiff(const unsigned char* data, std::int64_t dataLen)
{
    // Lives on this stack frame and is used by the callbacks until TIFFClose, so the handle must
    // not outlive this method.
    TiffSource source{data, toff_t(dataLen), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    // The handlers are set for this one handle, which leaves libtiff's process-wide handlers as
    // they are.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffSilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffSilentHandler, nullptr);
    // The name is just a label for messages; no file of that name is opened.
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                  tiffMap, tiffUnmap, options);
    // The options are needed only for the opening and are freed whether it worked or not.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;

    bool ok = false;
    uint32_t width = 0, height = 0;
    // The size is tested before the allocation and counted at four bytes per pixel, because the
    // result is RGBA whatever the file stores.
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 &&
        isPositiveDecodableSize(width, height) &&
        fitsCompressionRatio(std::int64_t(width) * height * 4, dataLen, kMaxCompressionRatio)) {
        _width = int(width);
        _height = int(height);
        _renderFormat = PixelFormat::RGBA8888;
        _dataLen = std::int64_t(width) * height * 4;
        _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(_dataLen)));
        // The raster is packed ABGR words, which are R, G, B, A bytes in
        // memory on this little-endian platform; any damaged strip fails.
        if (_data && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(_data),
                                               ORIENTATION_TOPLEFT, 1) == 1) {
            // The RGBA interface of libtiff delivers colours already multiplied by alpha, so
            // premultiplyAlpha must not run on them.
            _hasPremultipliedAlpha = true;
            ok = true;
        }
    }
    // Reached on success and failure alike; a buffer left in _data after a failure is released by
    // initWithImageData.
    TIFFClose(tif);
    return ok;
}

// ---- WebP ------------------------------------------------------------------

bool Image::readWebp(const unsigned char* data, std::int64_t dataLen)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    // Reads just the features from the header, so that the size can be judged before anything is
    // allocated.
    if (WebPGetFeatures(data, size_t(dataLen), &config.input) != VP8_STATUS_OK)
        return false;
    if (!isPositiveDecodableSize(config.input.width, config.input.height) ||
        !fitsCompressionRatio(
            std::int64_t(config.input.width) * config.input.height * (config.input.has_alpha ? 4 : 3), dataLen,
            kMaxCompressionRatio))
        return false;

    _width = config.input.width;
    _height = config.input.height;
    int bytesPerPixel;
    if (config.input.has_alpha) {
        // This mode makes the decoder multiply the colours by alpha itself, so no second pass is
        // needed.
        config.output.colorspace = MODE_rgbA;
        _renderFormat = PixelFormat::RGBA8888;
        bytesPerPixel = 4;
        _hasPremultipliedAlpha = true;
    } else {
        config.output.colorspace = MODE_RGB;
        _renderFormat = PixelFormat::RGB888;
        bytesPerPixel = 3;
        _hasPremultipliedAlpha = false;
    }
    const size_t stride = size_t(_width) * size_t(bytesPerPixel);
    _dataLen = std::int64_t(stride) * _height;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(_dataLen)));
    if (!_data)
        return false;

    config.options.use_threads = 0;
    config.output.u.RGBA.rgba = _data;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size_t(_dataLen);
    // Tells the decoder that the buffer is ours: it writes into _data within the given size and
    // neither allocates nor frees it.
    config.output.is_external_memory = 1;
    if (WebPDecode(data, size_t(dataLen), &config) != VP8_STATUS_OK) {
        freeBigBuffer(_data);
        // Set to null because releasePixels runs after the failure and would free the same buffer
        // again.
        _data = nullptr;
        return false;
    }
    return true;
}

// ---- TGA -------------------------------------------------------------------

bool Image::readTga(const unsigned char* data, std::int64_t dataLen)
{
    // The result is a separate allocation that holds a second one, imageData; both have to be
    // freed on the paths below.
    TgaImage* tga = TgaLoader::loadTgaFromBuffer(data, size_t(dataLen));
    if (!tga)
        return false;
    if (tga->status != kTgaOk) {
        // A failed read holds no pixels.
        std::free(tga);
        return false;
    }

    PixelFormat format = PixelFormat::NONE;
    // Types 2 and 10 are true colour, plain and run-length encoded, and type 3 is grey. A type and
    // depth that match no branch leave the format at NONE and are refused.
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 32)
            format = PixelFormat::RGBA8888;
        else if (tga->pixelDepth == 24)
            format = PixelFormat::RGB888;
        else if (tga->pixelDepth == 16)
            format = PixelFormat::RGB5A1;
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        std::free(tga->imageData);
        std::free(tga);
        return false;
    }

    // The pixels move into a buffer of the image's own kind.
    const int width = tga->width;
    const int height = tga->height;
    // Multiplied before it is divided, in 64 bits: 10 x 10 pixels of 16 bits make 200 bytes.
    const std::int64_t length = std::int64_t(width) * height * tga->pixelDepth / 8;
    _data = static_cast<unsigned char*>(allocateBigBuffer(size_t(length)));
    if (_data)
        std::memcpy(_data, tga->imageData, size_t(length));
    // Freed before the allocation is checked, so that both outcomes release the loader's memory.
    std::free(tga->imageData);
    std::free(tga);
    if (!_data)
        return false;
    // The fields are filled in only now that nothing can fail any more; the type changes from
    // UNKNOWN to TGA with them.
    _renderFormat = format;
    _width = width;
    _height = height;
    _dataLen = length;
    _fileType = FileType::TGA;
    return true;
}

}  // namespace gx
