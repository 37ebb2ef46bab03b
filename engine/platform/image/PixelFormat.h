// The engine's pixel formats: what images decode to and textures hold.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace gx {

// Shared by images, textures, sprite sheets and render textures; textures
// name them Texture2D::PixelFormat.
enum class PixelFormat : int32_t {
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    NONE = -1,
};

// How GL takes a pixel format. The compressed formats name no GL format or
// type: both have all bits set and are never passed to GL.
struct PixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int bpp;
    bool compressed;
    bool alpha;
};
using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

// The process-wide table of the formats GL can take: BGRA8888, RGBA8888,
// RGBA4444, RGB5A1, RGB565, RGB888, A8, I8, AI88 and the four PVRTC formats.
// ETC, S3TC and ATC data have no entry. Safe on any thread.
const PixelFormatInfoMap& getPixelFormatInfoMap();

}  // namespace gx
