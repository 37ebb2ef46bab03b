// What the audio objects have in common: one mute and one enabled state
// that a session interruption or the application can switch, and the
// transport of a playing thing.
#pragma once

#include <cstdint>

namespace GxSound {

class GSAudioInterruptProtocol {
public:
    virtual ~GSAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class GSAudioTransportProtocol {
public:
    virtual ~GSAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

// The answers of a play that does not play.
constexpr std::uint32_t kGSPlayRefused = 0xFEEDBAB;  // disabled, not working, no ready buffer, group disabled
constexpr std::uint32_t kGSNoSource = 0xFEEDFAC;     // no source free, or starting it failed

}  // namespace GxSound
