// An OpenGL ES 2D texture.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/FontDefinition.h"
#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Types.h"
#include "platform/image/PixelFormat.h"

namespace gx {

class GLProgram;
class Image;
class SpriteFrame;

// One GL texture with what the engine knows about it: pixel format, size in
// pixels, content size, premultiplied alpha, filtering, an optional alpha
// companion (ETC1 images) and optional nine-patch cap insets.
//
// Made from raw pixel data, from a decoded image or from system-font text.
// 8-bit images are converted to the process-wide default alpha pixel format
// on the way to the GPU when one is set. Main (GL) thread only.
class Texture2D : public Ref {
public:
    // The engine's pixel formats (platform/image/PixelFormat.h), under the
    // names textures have always given them.
    using PixelFormat = gx::PixelFormat;
    using PixelFormatInfo = gx::PixelFormatInfo;
    using PixelFormatInfoMap = gx::PixelFormatInfoMap;

    // One mipmap level to upload: its bytes and their count.
    struct MipmapInfo {
        const unsigned char* address = nullptr;
        int64_t len = 0;
    };

    // The table of the formats GL can take (gx::getPixelFormatInfoMap).
    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return gx::getPixelFormatInfoMap(); }

    // The process-wide format that 8-bit images are converted to on upload
    // (AUTO at start: kept as they are). Main thread only.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts `dataLen` bytes of `fromFormat` pixels to `toFormat`.
    // Converts from RGBA8888, RGB888, I8 and AI88 into RGBA8888, RGB888,
    // RGB565, A8, I8, AI88, RGBA4444 and RGB5A1 (an I8 source asked for A8
    // stays I8). When the formats are equal, the target is AUTO, or the pair
    // is not convertible, *outData is `data` itself, *outDataLen is
    // `dataLen` and the source format is returned. Otherwise *outData is a
    // new malloc'ed buffer of *outDataLen bytes, which the caller frees with
    // free, and the target format is returned. On out of memory the data is
    // passed through unchanged as well.
    static PixelFormat convertPixels(const unsigned char* data, int64_t dataLen, PixelFormat fromFormat,
                                     PixelFormat toFormat, unsigned char** outData, int64_t* outDataLen);

    Texture2D();
    ~Texture2D() override;

    // "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>"
    virtual std::string getDescription() const;

    // Uploads one level of pixels (content size = pixel size; the
    // contentSize argument is not used).
    bool initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Uploads `mipmapsNum` levels, the first of pixelsWide x pixelsHigh,
    // each next one half as wide and high (at least 1). Replaces any GL
    // texture this object had. False, with a log line, when a level holds
    // fewer bytes than its size needs; false for a format GL cannot take
    // here and when GL refuses a level.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // The image in the default alpha pixel format.
    bool initWithImage(Image* image);
    // The image converted to `format` (AUTO or NONE: the image's own format).
    // Images with mipmaps and compressed images are uploaded as they are.
    // False for images larger than the configuration's maximum texture size.
    bool initWithImage(Image* image, PixelFormat format);
    // `text` drawn by the platform's text renderer with the definition
    // (scaled by the content scale factor; no shadow). textRect, when given,
    // receives where the laid-out lines lie in the texture's content (points,
    // origin top left), past its edges where the text does not fit its box.
    bool initWithString(const char* text, const FontDefinition& textDefinition, Rect* textRect = nullptr);
    // The content size initWithString gives the texture of `text`, found
    // without drawing it; zero where it would draw nothing.
    static Size sizeOfString(const char* text, const FontDefinition& textDefinition);

    // Replaces a width x height block of the first level at (x, y) with
    // pixels of the texture's format. False without a GL texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Nearest-neighbour sampling (with mipmaps: nearest level too).
    void setAliasTexParameters();
    // Linear sampling (with mipmaps: nearest level, linear within).
    void setAntiAliasTexParameters();
    bool isAntialiased() const { return _antialiasEnabled; }

    // Makes `alphaTexture` (retained) the alpha companion and marks the
    // colours premultiplied. Null does nothing.
    void attachAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return _alphaTexture; }

    // The program that draws this texture (retained).
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _shaderProgram; }

    // Nine-patch cap insets: the texture's own (null frame) and per sprite
    // frame of a sheet.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool hasNinePatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's insets when it has its own, else the texture's own; zero
    // when no insets were ever added.
    Rect getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    // The GL texture name (0 when there is no GL texture).
    GLuint getName() const { return _name; }
    // The GL name of the alpha companion texture (ETC1 images with a
    // separate alpha channel), 0 when there is none.
    GLuint getAlphaName() const { return _alphaTexture ? _alphaTexture->getName() : 0; }
    GLfloat getMaxS() const { return _maxS; }
    GLfloat getMaxT() const { return _maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The content size in points.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // The blend function that draws a texture's colours as they are stored:
    // ALPHA_PREMULTIPLIED for premultiplied alpha, else (and for no texture)
    // ALPHA_NON_PREMULTIPLIED.
    static BlendFunc blendFuncFor(const Texture2D* texture)
    {
        return texture && texture->_hasPremultipliedAlpha ? BlendFunc::ALPHA_PREMULTIPLIED
                                                          : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    bool hasMipmaps() const { return _hasMipmaps; }
    // Bits per pixel of the format; 0 for AUTO, NONE and formats GL cannot
    // take.
    unsigned int getBitsPerPixel() const;
    // The path of the image this texture was made from.
    const std::string& getPath() const { return _filePath; }

protected:
    struct NinePatchInfo {
        Rect capInsetSize;
        std::unordered_map<SpriteFrame*, Rect> capInsetMap;
    };

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
    bool _valid = true;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;
};

}  // namespace gx
