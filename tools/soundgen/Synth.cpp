/*
 * Builds a sound in a buffer whose length silence fixes: addTone and addNoise add their signals to
 * what is already there, addEcho repeats the mix, and finish sets the final level. No later step
 * grows the buffer, so whatever runs past its end is cut. finish belongs last, as anything added
 * after it would escape the peak and the fade.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

Buffer silence(double seconds)
{
    // Rounded up so that a part sample still gets a place: 0.045 s is 1984.5 samples and gives
    // 1985.
    return Buffer(static_cast<size_t>(std::ceil(seconds * kSampleRate)), 0.0f);
}

void addTone(Buffer& buffer, double start, double frequency, const std::vector<Partial>& partials, double attack)
{
    const size_t first = static_cast<size_t>(start * kSampleRate);
    for (size_t i = first; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i - first) / kSampleRate;
        const double rise = attack > 0 && t < attack ? t / attack : 1.0;
        double value = 0.0;
        for (const Partial& p : partials)
            value += p.amplitude * std::exp(-t / p.decay) * std::sin(2 * M_PI * frequency * p.ratio * t);
        buffer[i] += static_cast<float>(value * rise);
    }
}

void addNoise(Buffer& buffer, double start, double length, double amplitude, double decay, double lowPass,
              double highPass, std::uint32_t seed)
{
    const size_t first = static_cast<size_t>(start * kSampleRate);
    const size_t last = std::min(buffer.size(), first + static_cast<size_t>(length * kSampleRate));
    const double dt = 1.0 / kSampleRate;
    // A cutoff of 9000 Hz gives about 0.56; 1.0 passes the input through unchanged.
    const double lowAlpha = lowPass > 0 ? dt / (dt + 1.0 / (2 * M_PI * lowPass)) : 1.0;
    const double highAlpha = highPass > 0 ? (1.0 / (2 * M_PI * highPass)) / (dt + 1.0 / (2 * M_PI * highPass)) : 0.0;
    double low = 0.0;
    double highIn = 0.0;
    double high = 0.0;
    std::uint32_t state = seed;
    for (size_t i = first; i < last; ++i) {
        state = state * 1664525u + 1013904223u;
        // The state's top 24 bits, scaled, run from -1 to just below 1; the same seed repeats the
        // same noise.
        const double white = (state >> 8) / 8388608.0 - 1.0;
        low += lowAlpha * (white - low);
        double value = low;
        if (highPass > 0) {
            high = highAlpha * (high + value - highIn);
            highIn = value;
            value = high;
        }
        // A short rise keeps the burst from starting on a step.
        const double t = static_cast<double>(i - first) / kSampleRate;
        const double rise = std::min(1.0, t / 0.0003);
        buffer[i] += static_cast<float>(amplitude * rise * std::exp(-t / decay) * value);
    }
}

void addEcho(Buffer& buffer, double delay, double feedback, int count)
{
    const size_t offset = static_cast<size_t>(delay * kSampleRate);
    // Every repeat reads this copy, since the buffer itself already holds the earlier echoes. A
    // feedback of 0.28 gives levels of 0.28, 0.0784 and so on.
    const Buffer dry = buffer;
    double level = feedback;
    for (int n = 1; n <= count; ++n) {
        for (size_t i = 0; i + offset * n < buffer.size(); ++i)
            buffer[i + offset * n] += static_cast<float>(dry[i] * level);
        level *= feedback;
    }
}

void finish(Buffer& buffer, double peak, double fade)
{
    if (buffer.empty())
        return;
    // The offset goes before the peak is measured, or the gain would be worked out from shifted
    // samples.
    double mean = 0.0;
    for (float v : buffer)
        mean += v;
    mean /= static_cast<double>(buffer.size());
    float highest = 0.0f;
    for (float& v : buffer) {
        v = static_cast<float>(v - mean);
        highest = std::max(highest, std::fabs(v));
    }
    const size_t fadeLength = std::min(buffer.size(), static_cast<size_t>(fade * kSampleRate));
    const double gain = highest > 0 ? peak / highest : 0.0;
    for (size_t i = 0; i < buffer.size(); ++i) {
        const size_t fromEnd = buffer.size() - 1 - i;
        // The last sample has fromEnd 0 and so becomes 0; a fadeLength of 0 never reaches the
        // division.
        const double ramp = fromEnd < fadeLength ? static_cast<double>(fromEnd) / fadeLength : 1.0;
        buffer[i] = static_cast<float>(buffer[i] * gain * ramp);
    }
}

}  // namespace soundgen
