/*
 * Stateless curve functions that reshape a progress time with plain arithmetic; t is not clamped,
 * so values outside 0..1 go straight into the formulas.
 */
#include "scene/actions/EasingCurves.h"

#include <cmath>

namespace gx {
namespace EasingCurves {

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kOvershoot = 1.70158f;
constexpr float kOvershootPlusOne = 2.70158f;
}  // namespace

float sineIn(float t)
{
    return 1.0f - std::cos(t * kHalfPi);
}

float sineOut(float t)
{
    return std::sin(t * kHalfPi);
}

float backIn(float t)
{
    return t * t * (kOvershootPlusOne * t - kOvershoot);
}

float backOut(float t)
{
    const float u = t - 1.0f;
    return u * u * (kOvershootPlusOne * u + kOvershoot) + 1.0f;
}

float rateIn(float t, float rate)
{
    return std::pow(t, rate);
}

float rateOut(float t, float rate)
{
    // A rate of 2 turns t = 0.25 into 0.5; the rate must not be zero.
    return std::pow(t, 1.0f / rate);
}

float rateInOut(float t, float rate)
{
    const float u = 2.0f * t;
    // With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    if (u < 1.0f)
        return 0.5f * std::pow(u, rate);
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float quintEaseOut(float t)
{
    const float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

}  // namespace EasingCurves
}  // namespace gx
