// A small synthesiser for the interface sounds: mono buffers of float
// samples at 44.1 kHz, tones with partials and decays, noise bursts, a
// one-pole filter, a feedback echo, and the finishing of a sound (its
// peak set, its last milliseconds faded to silence).
#pragma once

#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kSampleRate = 44100;

using Buffer = std::vector<float>;

// A buffer of that many seconds of silence.
Buffer silence(double seconds);

// Adds a decaying tone starting at `start` seconds: partials at multiples
// `ratios` of `frequency`, each with its amplitude and decay time constant
// (seconds), after a linear attack of `attack` seconds.
struct Partial {
    double ratio;
    double amplitude;
    double decay;
};
void addTone(Buffer& buffer, double start, double frequency, const std::vector<Partial>& partials, double attack);

// Adds white noise from `start` for `length` seconds, rising over 0.3 ms
// then decaying exponentially, filtered by a one-pole low pass (cutoff in Hz, 0 for none) and high
// pass (cutoff in Hz, 0 for none).
void addNoise(Buffer& buffer, double start, double length, double amplitude, double decay, double lowPass,
              double highPass, std::uint32_t seed);

// Adds an echo: the buffer delayed by `delay` seconds, fed back `count`
// times at `feedback` of the level each time.
void addEcho(Buffer& buffer, double delay, double feedback, int count);

// Scales the buffer to the peak, fades its last `fade` seconds to silence
// and removes any constant offset.
void finish(Buffer& buffer, double peak, double fade);

}  // namespace soundgen
