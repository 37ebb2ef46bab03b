// Shared thresholds and small scalar helpers of the engine's math types.
#pragma once

namespace gx {

// Below this a length or a determinant counts as zero.
constexpr float MATH_TOLERANCE = 2e-37f;

// Guard of the perspective tangent, the quaternion length and the trace test
// of matrix decomposition.
constexpr float MATH_FLOAT_SMALL = 1.0e-6f;

// pi/180 and 180/pi as the engine rounds them.
constexpr float MATH_DEG_TO_RAD = 0.017453292f;
constexpr float MATH_RAD_TO_DEG = 57.29578f;

constexpr float degreesToRadians(float degrees) { return degrees * MATH_DEG_TO_RAD; }
constexpr float radiansToDegrees(float radians) { return radians * MATH_RAD_TO_DEG; }

// value limited to [lo, hi] (lo when value is NaN).
constexpr float clampf(float value, float lo, float hi)
{
    return value > lo ? (value < hi ? value : hi) : lo;
}

// value limited to [0, 1] (0 when value is NaN): colour channels, ratios.
constexpr float clamp01(float value) { return clampf(value, 0.0f, 1.0f); }

} // namespace gx
