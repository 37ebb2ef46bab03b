// The vertex of the physics and navigation debug drawings.
#pragma once

#include <cstdint>

namespace gx {

// A coloured 3-D point: 28 bytes, position then colour (each channel 0 to 1).
struct DebugVertex3D {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    // From a packed colour of one byte per channel, red in the low byte.
    static DebugVertex3D fromPacked(float x, float y, float z, uint32_t color)
    {
        constexpr float kByteToFloat = 0.003921569f;
        DebugVertex3D v;
        v.x = x;
        v.y = y;
        v.z = z;
        v.r = static_cast<float>(color & 0xff) * kByteToFloat;
        v.g = static_cast<float>((color >> 8) & 0xff) * kByteToFloat;
        v.b = static_cast<float>((color >> 16) & 0xff) * kByteToFloat;
        v.a = static_cast<float>((color >> 24) & 0xff) * kByteToFloat;
        return v;
    }
};
static_assert(sizeof(DebugVertex3D) == 28, "debug vertices are 28 bytes");

}  // namespace gx
