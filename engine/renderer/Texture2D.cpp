/*
 * Turns pixels, decoded images and rendered text into OpenGL textures, converting the pixel format
 * first where one is asked for. The init methods end in initWithMipmaps, which checks the buffers,
 * creates or reuses the GL name, uploads each level and only then records size and format.
 * Conversion pairs a reader and a writer of single pixels through an intermediate RGBA value, and
 * falls back to the source pixels when it cannot convert. The filter choice outlives an upload: it
 * is kept in a flag that the setters and initWithMipmaps both apply. Nine-patch insets are stored
 * alongside and do not affect the upload.
 */
#include "renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/BigBuffer.h"
#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "platform/Device.h"
#include "platform/image/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace gx {

namespace {

// Shared by all textures. AUTO keeps an image's own render format and leaves rendered text in
// RGBA8888.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;

// --- pixel conversion ------------------------------------------------------------
//
// A conversion is a reader of one source pixel and a writer of one target
// pixel, instantiated per pair so that the loop has no branch per pixel.

struct Rgba {
    // Each channel is 0 to 255; readers of formats without alpha fill in 255, fully opaque.
    unsigned r, g, b, a;
};

// The integer luminance of a colour.
inline unsigned luminance(const Rgba& c)
{
    // The weights add up to 1000 and the 500 rounds to nearest: pure red 255 gives 76745 / 1000 =
    // 76. A grey comes back unchanged, so I8 and AI88 sources lose nothing when written as
    // intensity.
    return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

// kBytes is the step convert takes through the source, so it must match the bytes that read uses.
struct ReadRGBA8888 {
    static constexpr int kBytes = 4;
    static Rgba read(const unsigned char* p) { return {p[0], p[1], p[2], p[3]}; }
};
struct ReadRGB888 {
    static constexpr int kBytes = 3;
    static Rgba read(const unsigned char* p) { return {p[0], p[1], p[2], 255}; }
};
struct ReadI8 {
    static constexpr int kBytes = 1;
    static Rgba read(const unsigned char* p) { return {p[0], p[0], p[0], 255}; }
};
struct ReadAI88 {
    static constexpr int kBytes = 2;
    static Rgba read(const unsigned char* p) { return {p[0], p[0], p[0], p[1]}; }
};

// Copied with memcpy because p need not be aligned for a 16-bit access. The bytes land in the
// machine's own order, which is how GL reads packed 16-bit pixels.
inline void store16(unsigned char* p, unsigned value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p, &v, sizeof v);
}

struct WriteRGBA8888 {
    static constexpr int kBytes = 4;
    static void write(unsigned char* p, const Rgba& c)
    {
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
        p[3] = static_cast<unsigned char>(c.a);
    }
};
// Alpha is dropped without blending, so a transparent pixel keeps its stored colour.
struct WriteRGB888 {
    static constexpr int kBytes = 3;
    static void write(unsigned char* p, const Rgba& c)
    {
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
    }
};
struct WriteRGB565 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* p, const Rgba& c)
    {
        // Keeps the top 5, 6 and 5 bits: (255, 128, 0) becomes 31, 32 and 0, packed as 0xFC00.
        store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
};
struct WriteA8 {
    static constexpr int kBytes = 1;
    static void write(unsigned char* p, const Rgba& c) { p[0] = static_cast<unsigned char>(c.a); }
};
// What an RGB888 source gives for A8: its luminance.
struct WriteA8FromLuminance {
    static constexpr int kBytes = 1;
    static void write(unsigned char* p, const Rgba& c) { p[0] = static_cast<unsigned char>(luminance(c)); }
};
struct WriteI8 {
    static constexpr int kBytes = 1;
    static void write(unsigned char* p, const Rgba& c) { p[0] = static_cast<unsigned char>(luminance(c)); }
};
struct WriteAI88 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* p, const Rgba& c)
    {
        p[0] = static_cast<unsigned char>(luminance(c));
        p[1] = static_cast<unsigned char>(c.a);
    }
};
struct WriteRGBA4444 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* p, const Rgba& c)
    {
        // Keeps the top four bits of each channel, red highest: (255, 128, 64, 255) becomes
        // 0xF84F.
        store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};
struct WriteRGB5A1 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* p, const Rgba& c)
    {
        // Alpha shrinks to its top bit, so 127 turns transparent and 128 opaque: white with alpha
        // 127 becomes 0xFFFE.
        store16(p, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
    }
};

// Where a conversion's new buffer comes from: malloc for the callers of
// convertPixels, who free it with free; allocateBigBuffer for the uploads
// here, which free it with freeBigBuffer once the pixels are on the GPU.
using Allocate = void* (*)(size_t);

// Converts every whole source pixel into a new buffer of `allocate`'s; false
// when out of memory.
template <class Read, class Write>
bool convert(Allocate allocate, const unsigned char* data, int64_t dataLen, unsigned char** outData,
             int64_t* outDataLen)
{
    // The division drops a trailing partial pixel: 10 bytes of RGBA8888 are 2 pixels, which take 6
    // bytes as RGB888.
    const int64_t pixels = dataLen / Read::kBytes;
    const int64_t length = pixels * Write::kBytes;
    // At least one byte is requested, so that a null result can only mean out of memory and not an
    // empty request.
    auto* out = static_cast<unsigned char*>(allocate(length > 0 ? static_cast<size_t>(length) : 1));
    // The outputs are written only on success, so on failure they still hold the source that
    // convertPixelsInto put there.
    if (!out)
        return false;
    const unsigned char* src = data;
    unsigned char* dst = out;
    for (int64_t i = 0; i < pixels; ++i, src += Read::kBytes, dst += Write::kBytes)
        Write::write(dst, Read::read(src));
    *outData = out;
    *outDataLen = length;
    return true;
}

// Dispatches on the target for one source; false when the target is not
// one this source converts to (or memory ran out).
template <class Read>
bool convertFrom(Allocate allocate, Texture2D::PixelFormat to, const unsigned char* data, int64_t dataLen,
                 unsigned char** outData, int64_t* outDataLen)
{
    using PF = Texture2D::PixelFormat;
    switch (to) {
    case PF::RGBA8888:
        return convert<Read, WriteRGBA8888>(allocate, data, dataLen, outData, outDataLen);
    case PF::RGB888:
        return convert<Read, WriteRGB888>(allocate, data, dataLen, outData, outDataLen);
    case PF::RGB565:
        return convert<Read, WriteRGB565>(allocate, data, dataLen, outData, outDataLen);
    case PF::A8:
        // Reached for RGBA8888 and AI88 sources only; convertPixelsInto handles RGB888 and I8
        // before they get here.
        return convert<Read, WriteA8>(allocate, data, dataLen, outData, outDataLen);
    case PF::I8:
        return convert<Read, WriteI8>(allocate, data, dataLen, outData, outDataLen);
    case PF::AI88:
        return convert<Read, WriteAI88>(allocate, data, dataLen, outData, outDataLen);
    case PF::RGBA4444:
        return convert<Read, WriteRGBA4444>(allocate, data, dataLen, outData, outDataLen);
    case PF::RGB5A1:
        return convert<Read, WriteRGB5A1>(allocate, data, dataLen, outData, outDataLen);
    default:
        return false;
    }
}

// convertPixels with the new buffer from `allocate`.
Texture2D::PixelFormat convertPixelsInto(Allocate allocate, const unsigned char* data, int64_t dataLen,
                                         Texture2D::PixelFormat fromFormat, Texture2D::PixelFormat toFormat,
                                         unsigned char** outData, int64_t* outDataLen)
{
    using PF = Texture2D::PixelFormat;
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // The outputs already name the source, so returning here hands back the caller's own buffer.
    // Callers must compare the pointers before freeing anything.
    if (toFormat == fromFormat || toFormat == PF::AUTO || !data || dataLen <= 0)
        return fromFormat;

    bool converted = false;
    // Only these four formats can be a source; pixels in another format, such as RGB565, come back
    // as they are.
    switch (fromFormat) {
    case PF::RGBA8888:
        converted = convertFrom<ReadRGBA8888>(allocate, toFormat, data, dataLen, outData, outDataLen);
        break;
    case PF::RGB888:
        // A8 from colours without alpha is their luminance.
        converted = toFormat == PF::A8
                        ? convert<ReadRGB888, WriteA8FromLuminance>(allocate, data, dataLen, outData, outDataLen)
                        : convertFrom<ReadRGB888>(allocate, toFormat, data, dataLen, outData, outDataLen);
        break;
    case PF::I8:
        // Intensity asked for as alpha stays intensity.
        converted = toFormat != PF::A8 && convertFrom<ReadI8>(allocate, toFormat, data, dataLen, outData, outDataLen);
        break;
    case PF::AI88:
        converted = convertFrom<ReadAI88>(allocate, toFormat, data, dataLen, outData, outDataLen);
        break;
    default:
        break;
    }
    // The returned format describes what *outData now holds, so callers must go on with it and not
    // with the format they asked for.
    return converted ? toFormat : fromFormat;
}

// The unpack alignment for rows of `bytesPerRow` bytes.
GLint unpackAlignmentFor(int64_t bytesPerRow)
{
    // Picks the largest alignment that divides the row, so that GL expects no padding between
    // tightly packed rows. Five RGB888 pixels take 15 bytes and give 1; five RGBA8888 pixels take
    // 20 and give 4.
    if (bytesPerRow % 8 == 0)
        return 8;
    if (bytesPerRow % 4 == 0)
        return 4;
    if (bytesPerRow % 2 == 0)
        return 2;
    return 1;
}

}  // namespace

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    // Affects later loads that name no format; textures already uploaded stay as they are.
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

Texture2D::PixelFormat Texture2D::convertPixels(const unsigned char* data, int64_t dataLen, PixelFormat fromFormat,
                                                PixelFormat toFormat, unsigned char** outData, int64_t* outDataLen)
{
    // The caller frees the new buffer with free.
    const Allocate withMalloc = [](size_t size) { return std::malloc(size); };
    // When nothing was converted, *outData is the input itself, and the caller must not free it as
    // a new buffer.
    return convertPixelsInto(withMalloc, data, dataLen, fromFormat, toFormat, outData, outDataLen);
}

// --- the texture -------------------------------------------------------------------

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    // Gives back the references taken by attachAlphaTexture and setGLProgram.
    if (_alphaTexture)
        _alphaTexture->release();
    if (_shaderProgram)
        _shaderProgram->release();
    delete _ninePatchInfo;
    if (_name)
        GL::deleteTexture(_name);
}

std::string Texture2D::getDescription() const
{
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                               _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                               static_cast<double>(_maxS), static_cast<double>(_maxT));
}

Size Texture2D::getContentSize() const
{
    // The stored size is in pixels: 200 pixels at a scale factor of 2 are reported as 100.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

unsigned int Texture2D::getBitsPerPixel() const
{
    const auto& table = getPixelFormatInfoMap();
    const auto found = table.find(_pixelFormat);
    // A format missing from the table, as before the first upload, may have no entry and then
    // counts as 0 bits.
    return found == table.end() ? 0u : static_cast<unsigned int>(found->second.bpp);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retained before the old one is released, because setting the same program again could
    // otherwise destroy it in between. Null just drops the current program.
    if (program)
        program->retain();
    if (_shaderProgram)
        _shaderProgram->release();
    _shaderProgram = program;
}

// The content size argument is ignored: the upload sets the content size to the pixel dimensions.
bool Texture2D::initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/)
{
    MipmapInfo level;
    level.address = static_cast<const unsigned char*>(data);
    level.len = dataLen;
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Each level is half the size of the one before, starting at pixelsWide by pixelsHigh. The caller
// keeps ownership of the level buffers, which GL has finished reading when this returns. Size,
// format and mipmap fields change only after all levels went through.
bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (mipmapsNum < 1 || !mipmaps || pixelsWide < 0 || pixelsHigh < 0)
        return false;

    const auto& table = getPixelFormatInfoMap();
    const auto found = table.find(pixelFormat);
    if (found == table.end())
        return false;
    const PixelFormatInfo& info = found->second;

    if (info.compressed) {
        Configuration* conf = Configuration::getInstance();
        if (!conf->supportsPVRTC() && !conf->supportsETC() && !conf->supportsS3TC() && !conf->supportsATITC())
            return false;
    }

    // GL reads a whole level from each address: a shorter buffer would be
    // read past its end, so it is refused before anything changes.
    if (!info.compressed) {
        // 64-bit values keep the product from overflowing. An 8 x 4 level at 16 bits per pixel
        // needs 8 * 4 * 16 / 8 = 64 bytes, and the next one, 4 x 2, needs 16.
        int64_t width = pixelsWide;
        int64_t height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const int64_t needed = width * height * info.bpp / 8;
            // A null address passes the check because glTexImage2D then reserves storage without
            // reading any pixels.
            if (mipmaps[i].address && mipmaps[i].len < needed) {
                log("Texture2D: mipmap level %d of %lld x %lld holds %lld bytes, %lld needed", i,
                    static_cast<long long>(width), static_cast<long long>(height),
                    static_cast<long long>(mipmaps[i].len), static_cast<long long>(needed));
                return false;
            }
            // Must follow the same halving as the upload loop below, or the check would cover
            // other sizes than GL reads. A 5 x 1 level is followed by 2 x 1 and then 1 x 1.
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }

    GLint alignment = 1;
    // The alignment is set once for the whole chain, and the rows of the smaller levels can have
    // any length, so several levels use 1.
    if (mipmapsNum == 1 && !info.compressed)
        alignment = unpackAlignmentFor(int64_t(pixelsWide) * info.bpp / 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // A texture of one level given one level anew keeps its GL name:
    // specifying the level again costs less than a new texture object.
    if (_name && (mipmapsNum != 1 || _hasMipmaps)) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    if (!_name)
        glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // A mipmap filter on a texture with a single level would leave it incomplete, and it would
    // sample as black; hence the two sets of filters.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2.0 samples textures whose sides are not powers of two only with clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Collects an error left by earlier calls, so that it is logged here and does not make the
    // first upload below look failed.
    const GLenum pending = glGetError();
    if (pending != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %s %d\n", pending, __FILE__, "initWithMipmaps", __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const unsigned char* bytes = mipmaps[i].address;
        if (info.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0,
                                   static_cast<GLsizei>(mipmaps[i].len), bytes);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, bytes);
        // Catches what GL refuses, such as a compressed format the device does not support.
        if (glGetError() != GL_NO_ERROR)
            return false;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset on each upload, so callers that know the real value must set it afterwards, as
    // initWithImage and initWithString do.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;

    // Without a program cache the texture ends up with no program, and the previous one is
    // released.
    GLProgramCache* programs = GLProgramCache::getInstance();
    setGLProgram(programs ? programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE) : nullptr);
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

// An image with mipmaps or compressed data is uploaded in its own format and the requested one is
// ignored; only a plain single-level image is converted.
bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image)
        return false;

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    _filePath = image->getFilePath();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize)
        return false;

    const PixelFormat renderFormat = image->getRenderFormat();
    bool uploaded = false;
    if (image->getNumberOfMipmaps() > 1) {
        // The entries only point into the image's memory, so the image has to live until the
        // upload is done. Levels beyond MIPMAP_MAX are left out.
        MipmapInfo levels[Image::MIPMAP_MAX];
        const int count = image->getNumberOfMipmaps();
        for (int i = 0; i < count && i < Image::MIPMAP_MAX; ++i) {
            levels[i].address = image->getMipmaps()[i].address;
            levels[i].len = image->getMipmaps()[i].len;
        }
        uploaded = initWithMipmaps(levels, count < Image::MIPMAP_MAX ? count : Image::MIPMAP_MAX, renderFormat,
                                   imageWidth, imageHeight);
    } else if (image->isCompressed()) {
        uploaded = initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                                Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    } else {
        // AUTO and NONE both mean no conversion.
        const PixelFormat target =
            (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? renderFormat : format;
        unsigned char* converted = nullptr;
        int64_t convertedLen = 0;
        // If the conversion is not possible, produced is the image's own format and the original
        // pixels are uploaded.
        const PixelFormat produced = convertPixelsInto(&allocateBigBuffer, image->getData(), image->getDataLen(),
                                                       renderFormat, target, &converted, &convertedLen);
        uploaded = initWithData(converted, convertedLen, produced, imageWidth, imageHeight,
                                Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
        // Without a conversion the pointer is the image's own data, which stays with the image.
        if (converted != image->getData())
            freeBigBuffer(converted);
    }

    // Has to come after the upload, which clears the flag.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

namespace {

// What the platform's text renderer is asked for a text of a definition:
// the definition in pixels (scaled by the content scale factor, no shadow)
// and the alignment code. False for a vertical alignment it has no code for.
bool textRequest(const FontDefinition& textDefinition, FontDefinition* definition, Device::AlignCode* align)
{
    // The vertical code fills the high four bits and the horizontal one the low four, so they
    // combine with OR: top and left give 0x11, centred both ways 0x33.
    unsigned vertical = 0;
    switch (textDefinition.vertAlignment) {
    case TextVAlignment::TOP:
        vertical = 0x10;
        break;
    case TextVAlignment::CENTER:
        vertical = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 0x20;
        break;
    default:
        return false;
    }
    unsigned horizontal = 0x03;
    if (textDefinition.alignment == TextHAlignment::LEFT)
        horizontal = 0x01;
    else if (textDefinition.alignment == TextHAlignment::RIGHT)
        horizontal = 0x02;
    *align = static_cast<Device::AlignCode>(vertical | horizontal);

    const float scale = Director::getInstance()->getContentScaleFactor();
    *definition = textDefinition;
    // Truncated to a whole size: 15 at a scale of 1.5 is 22.5 and becomes 22. Only the copy is
    // scaled, and the caller's definition stays as it was.
    definition->fontSize = static_cast<int32_t>(static_cast<float>(definition->fontSize) * scale);
    definition->dimensions = Size(definition->dimensions.width * scale, definition->dimensions.height * scale);
    definition->stroke.strokeSize *= scale;
    definition->shadow.shadowEnabled = false;
    return true;
}

}  // namespace

// Measures through the same textRequest as initWithString, so both ask for the same scaled
// definition, but creates no texture. The result is divided by the scale factor again; empty text
// or a failed request gives zero.
Size Texture2D::sizeOfString(const char* text, const FontDefinition& textDefinition)
{
    FontDefinition definition;
    Device::AlignCode align;
    int width = 0;
    int height = 0;
    // The order matters: textRequest fills definition and align, which textBitmapSize then uses.
    if (!text || !*text || !textRequest(textDefinition, &definition, &align) ||
        !device_detail::textBitmapSize(text, definition, align, width, height))
        return Size::ZERO;
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
}

// Renders the text into RGBA pixels, converts them if a default format is set, and uploads them as
// one level. An existing texture is left alone when the text is empty or rendering gives no
// pixels.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition, Rect* textRect)
{
    if (!text || !*text)
        return false;
    FontDefinition definition;
    Device::AlignCode align;
    if (!textRequest(textDefinition, &definition, &align))
        return false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Rect placed;
    Data pixels = Device::getTextureDataForText(text, definition, align, width, height, premultiplied, &placed);
    if (pixels.isNull())
        return false;
    if (textRect) {
        // The placement comes back in pixels and is handed out divided by the content scale
        // factor.
        const float scale = Director::getInstance()->getContentScaleFactor();
        *textRect = Rect(placed.origin.x / scale, placed.origin.y / scale, placed.size.width / scale,
                         placed.size.height / scale);
    }

    const unsigned char* data = pixels.getBytes();
    // Four bytes for each RGBA8888 pixel, with the product taken in 64 bits.
    int64_t dataLen = int64_t(width) * height * 4;
    PixelFormat format = PixelFormat::RGBA8888;
    unsigned char* converted = nullptr;
    const PixelFormat wanted = getDefaultAlphaPixelFormat();
    if (wanted != PixelFormat::AUTO && wanted != PixelFormat::RGBA8888) {
        // dataLen goes in by value and its address receives the new length, so the conversion
        // still works from the old one.
        format =
            convertPixelsInto(&allocateBigBuffer, data, dataLen, PixelFormat::RGBA8888, wanted, &converted, &dataLen);
        data = converted;
    }

    MipmapInfo level;
    level.address = data;
    level.len = dataLen;
    const bool uploaded = initWithMipmaps(&level, 1, format, width, height);
    // converted is null when no conversion was asked for and equals the bytes of pixels when none
    // was possible; only a separate buffer may be freed, and only after the upload has read it.
    if (converted && converted != pixels.getBytes())
        freeBigBuffer(converted);
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Replaces a rectangle of level 0 in the format of the last upload. The caller must supply tightly
// packed rows in that format, width * height pixels in all, and a rectangle that lies inside the
// texture.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (!_name)
        return false;
    const auto& table = getPixelFormatInfoMap();
    const auto found = table.find(_pixelFormat);
    if (found == table.end())
        return false;
    const PixelFormatInfo& info = found->second;
    // The rows are read with the alignment their size allows, whatever the
    // last upload left set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(int64_t(width) * info.bpp / 8));
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info.format, info.type, data);
    return true;
}

// Before the first upload only the flag changes, and initWithMipmaps applies it later. A texture
// with a mipmap chain keeps a mipmap filter, so its smaller levels stay in use.
void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters()
{
    // With the flag already set the GL parameters match it, so the bind and both calls are saved.
    if (_antialiasEnabled)
        return;
    _antialiasEnabled = true;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::attachAlphaTexture(Texture2D* alphaTexture)
{
    if (!alphaTexture)
        return;
    // Retained first, so that attaching the texture already held cannot destroy it. Null is
    // ignored and does not detach the current one.
    alphaTexture->retain();
    if (_alphaTexture)
        _alphaTexture->release();
    _alphaTexture = alphaTexture;
    // A later upload resets this flag, so the alpha texture is to be attached after loading.
    _hasPremultipliedAlpha = true;
}

// --- nine-patch insets -------------------------------------------------------------------

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    // Created on first use, so textures without insets carry only a null pointer. If the
    // allocation fails, the insets are not recorded.
    if (!_ninePatchInfo) {
        _ninePatchInfo = new (std::nothrow) NinePatchInfo();
        if (!_ninePatchInfo)
            return;
    }
    // A null frame sets the insets of the texture as a whole, which getSpriteFrameCapInset uses
    // for frames without an entry.
    if (!spriteFrame)
        _ninePatchInfo->capInsetSize = capInsets;
    else
        _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
}

Rect Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const
{
    if (!_ninePatchInfo)
        return Rect::ZERO;
    // Looks for the frame's own insets first and then falls back to those of the whole texture;
    // with nothing recorded the result is Rect::ZERO.
    if (spriteFrame) {
        const auto found = _ninePatchInfo->capInsetMap.find(spriteFrame);
        if (found != _ninePatchInfo->capInsetMap.end())
            return found->second;
    }
    return _ninePatchInfo->capInsetSize;
}

void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame)
{
    // The insets of the whole texture stay, so the frame falls back to them. Removing a frame that
    // has no entry does nothing.
    if (_ninePatchInfo)
        _ninePatchInfo->capInsetMap.erase(spriteFrame);
}

}  // namespace gx
