// Colours, blend functions, texture coordinates and the vertex records of quads and triangles.
#pragma once

#include <cstddef>
#include <cstdint>

#include <GLES2/gl2.h>

#include "foundation/Vec2.h"
#include "foundation/Vec3.h"

namespace gx {

struct Color4B;
struct Color4F;

namespace detail {
// A float colour channel as a byte: limited to [0, 1], times 255, truncated.
// NaN gives 0.
constexpr uint8_t colorFloatToByte(float f)
{
    return static_cast<uint8_t>(static_cast<int>(clampf(f, 0.0f, 1.0f) * 255.0f));
}
} // namespace detail

// An RGB colour of three bytes.
struct Color3B {
    uint8_t r = 0, g = 0, b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Alpha dropped.
    constexpr explicit Color3B(const Color4B& c);
    // Each channel limited to [0, 1], times 255, truncated.
    constexpr explicit Color3B(const Color4F& c);

    constexpr bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE, YELLOW, GREEN, BLUE, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// An RGBA colour of four bytes.
struct Color4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    constexpr Color4B(const Color3B& c, uint8_t aa) : r(c.r), g(c.g), b(c.b), a(aa) {}
    // Each channel limited to [0, 1], times 255, truncated.
    constexpr explicit Color4B(const Color4F& c);

    constexpr bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4B& c) const { return !(*this == c); }
    // The float colour is converted to bytes first.
    constexpr bool operator==(const Color4F& c) const;
    constexpr bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4B WHITE, YELLOW, GREEN, BLUE, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// An RGBA colour of four floats, each 0 to 1.
struct Color4F {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte divided by 255.
    constexpr Color4F(const Color3B& c, float aa) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    constexpr explicit Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
    {
    }

    constexpr bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4F& c) const { return !(*this == c); }
    // Each channel equals the byte divided by 255, exactly.
    constexpr bool operator==(const Color4B& c) const
    {
        return r == c.r / 255.0f && g == c.g / 255.0f && b == c.b / 255.0f && a == c.a / 255.0f;
    }
    constexpr bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4F WHITE, YELLOW, GREEN, BLUE, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

constexpr Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
constexpr Color3B::Color3B(const Color4F& c)
    : r(detail::colorFloatToByte(c.r)), g(detail::colorFloatToByte(c.g)), b(detail::colorFloatToByte(c.b))
{
}
constexpr Color4B::Color4B(const Color4F& c)
    : r(detail::colorFloatToByte(c.r)), g(detail::colorFloatToByte(c.g)), b(detail::colorFloatToByte(c.b)),
      a(detail::colorFloatToByte(c.a))
{
}
constexpr bool Color4B::operator==(const Color4F& c) const { return *this == Color4B(c); }

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

// The source and destination factors of glBlendFunc; blending off by default.
struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ZERO;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    // {GL_ONE, GL_ZERO}: blending off.
    static const BlendFunc DISABLE;
    // {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}: textures with premultiplied alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}: textures with straight alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // {GL_SRC_ALPHA, GL_ONE}.
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

// Texture coordinates.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
    constexpr bool operator==(const Tex2F& t) const { return u == t.u && v == t.v; }
    constexpr bool operator!=(const Tex2F& t) const { return !(*this == t); }
};

// GPU vertex records. The layouts are uploaded as they stand: field order,
// widths and strides must not change.

// Position (3 floats), colour (4 bytes), texture coordinates (2 floats): 24 bytes.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Position (2 floats), colour (4 bytes), texture coordinates (2 floats): 20 bytes.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// A quad's four corners, drawn as the triangles 0-1-2 and 3-2-1. A new quad is all zero.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl; // top-left
    V3F_C4B_T2F bl; // bottom-left
    V3F_C4B_T2F tr; // top-right
    V3F_C4B_T2F br; // bottom-right
};

// Fills `indices` (six per quad) for `quadCount` quads stored one after
// another: quad i is drawn as the triangles (4i, 4i+1, 4i+2) and
// (4i+3, 4i+2, 4i+1). The indices are 16-bit, so 16,384 quads at most.
//
// kQuadIndices is the same for one quad.
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};
// The bytes of one quad's vertices and of its six indices in quad buffers.
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);
static_assert(kQuadBytes == 96, "a quad is four 24-byte vertices");

inline void fillQuadIndices(GLushort* indices, size_t quadCount)
{
    for (size_t i = 0; i < quadCount; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        GLushort* slot = indices + i * 6;
        slot[0] = base;
        slot[1] = static_cast<GLushort>(base + 1);
        slot[2] = static_cast<GLushort>(base + 2);
        slot[3] = static_cast<GLushort>(base + 3);
        slot[4] = static_cast<GLushort>(base + 2);
        slot[5] = static_cast<GLushort>(base + 1);
    }
}

static_assert(sizeof(GLenum) == 4, "BlendFunc factors are 32-bit");
static_assert(sizeof(BlendFunc) == 8, "BlendFunc layout");
static_assert(sizeof(Color3B) == 3 && sizeof(Color4B) == 4 && sizeof(Color4F) == 16, "colour layouts");
static_assert(sizeof(Tex2F) == 8, "Tex2F layout");

static_assert(sizeof(V3F_C4B_T2F) == 24, "V3F_C4B_T2F size");
static_assert(offsetof(V3F_C4B_T2F, vertices) == 0, "V3F_C4B_T2F position offset");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12, "V3F_C4B_T2F colour offset");
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16, "V3F_C4B_T2F texture offset");

static_assert(sizeof(V2F_C4B_T2F) == 20, "V2F_C4B_T2F size");
static_assert(offsetof(V2F_C4B_T2F, vertices) == 0, "V2F_C4B_T2F position offset");
static_assert(offsetof(V2F_C4B_T2F, colors) == 8, "V2F_C4B_T2F colour offset");
static_assert(offsetof(V2F_C4B_T2F, texCoords) == 12, "V2F_C4B_T2F texture offset");

static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad size");
static_assert(offsetof(V3F_C4B_T2F_Quad, tl) == 0, "quad top-left offset");
static_assert(offsetof(V3F_C4B_T2F_Quad, bl) == 24, "quad bottom-left offset");
static_assert(offsetof(V3F_C4B_T2F_Quad, tr) == 48, "quad top-right offset");
static_assert(offsetof(V3F_C4B_T2F_Quad, br) == 72, "quad bottom-right offset");

} // namespace gx
