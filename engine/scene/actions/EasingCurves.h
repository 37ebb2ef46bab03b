// Easing curves: functions of a progress time from 0 to 1.
#pragma once

namespace gx {
namespace EasingCurves {

// Each maps 0 to 0 and 1 to 1. The back curves leave 0..1 on the way:
// backIn dips to about -0.1 first, backOut rises to about 1.1 before
// settling.

// 1 - cos(t × π/2).
float sineIn(float t);
// sin(t × π/2).
float sineOut(float t);
// t² × (2.70158 t - 1.70158).
float backIn(float t);
// With u = t - 1: u² × (2.70158 u + 1.70158) + 1.
float backOut(float t);
// t^rate.
float rateIn(float t, float rate);
// t^(1 / rate).
float rateOut(float t, float rate);
// The rate curve on each half: 0.5 × (2t)^rate below t = 0.5, then
// 1 - 0.5 × (2 - 2t)^rate.
float rateInOut(float t, float rate);
// With u = t - 1: u⁵ + 1.
float quintEaseOut(float t);

}  // namespace EasingCurves
}  // namespace gx
