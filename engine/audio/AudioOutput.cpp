#include "audio/AudioOutput.h"

#include "audio/SimpleAudioEngine.h"

#include "foundation/Log.h"

#include <AL/alext.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace GxSound {

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kPumpFrames = 1024;

struct OutputState {
    std::mutex mutex;
    AudioOutputKind selected = AudioOutputKind::System;
    std::string deviceName;

    ALCdevice* device = nullptr;
    int users = 0;
    AudioOutputKind openKind = AudioOutputKind::System;
    int rate = 0;

    std::thread pump;
    std::atomic<bool> stopPump{false};
    // Held while OpenAL mixes the null or loopback device and while a
    // context is made or destroyed on it: making a context sets the device
    // up again, replacing the buffers it mixes into.
    std::mutex mixing;
    bool teardownRegistered = false;
};

OutputState& state()
{
    // Kept for the life of the process, like the devices it may hold until
    // the audio engine's teardown at exit.
    static OutputState* s = new OutputState();
    return *s;
}

template <typename Fn>
Fn alcProc(const char* name)
{
    return reinterpret_cast<Fn>(alcGetProcAddress(nullptr, name));
}

// The format the null and loopback outputs mix: plain stereo floats at
// `rate`, with no head-related filtering and no limiter, so that what is mixed
// is what the sources say.
std::array<ALCint, 11> mixingAttributes(int rate)
{
    return {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate,
            ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
}

// A loopback device, set up in the mixing format at once: OpenAL makes the
// buffers it mixes into only when the device is set up (otherwise by its
// first context), and mixing it before then reads through null pointers.
ALCdevice* openLoopback(int rate)
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        gx::log("AudioOutput: OpenAL has no loopback device; there is no sound output");
        return nullptr;
    }
    static auto open = alcProc<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
    static auto reset = alcProc<LPALCRESETDEVICESOFT>("alcResetDeviceSOFT");
    ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
    if (device == nullptr) {
        gx::log("AudioOutput: OpenAL has no loopback device; there is no sound output");
        return nullptr;
    }
    const std::array<ALCint, 11> attributes = mixingAttributes(rate);
    if (reset == nullptr || reset(device, attributes.data()) != ALC_TRUE) {
        gx::log("AudioOutput: the loopback device cannot be set up (error 0x%x); there is no sound output",
                alcGetError(device));
        alcCloseDevice(device);
        return nullptr;
    }
    return device;
}

void renderInto(ALCdevice* device, float* out, int frames)
{
    static auto render = alcProc<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT");
    if (render != nullptr) render(device, out, frames);
}

// The null output: mixes in real time, as a sound card would take the
// samples, and drops them.
void pumpLoop(OutputState* s, ALCdevice* device, int rate)
{
    std::vector<float> discard(static_cast<size_t>(kPumpFrames) * 2);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kPumpFrames) / rate));
    auto deadline = Clock::now();
    while (!s->stopPump.load()) {
        {
            std::lock_guard<std::mutex> lock(s->mixing);
            renderInto(device, discard.data(), kPumpFrames);
        }
        deadline += period;
        const auto now = Clock::now();
        if (deadline < now - period * 8) deadline = now;  // fell behind: do not race to catch up
        std::this_thread::sleep_until(deadline);
    }
}

void stopPump(OutputState& s)
{
    if (!s.pump.joinable()) return;
    s.stopPump = true;
    s.pump.join();
}

// At exit: everything the audio engine made goes, and with it the device;
// a device someone else still holds at least stops being mixed, before
// OpenAL itself is torn down.
void closeAtExit()
{
    endAudioEngine();
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    stopPump(s);
}

}  // namespace

void AudioOutput::select(AudioOutputKind kind, const std::string& deviceName)
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.selected = kind;
    s.deviceName = deviceName;
}

AudioOutputKind AudioOutput::selected()
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.selected;
}

ALCdevice* AudioOutput::acquire(int mixerRate)
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.device != nullptr) {
        ++s.users;
        return s.device;
    }
    const int rate = mixerRate > 0 ? mixerRate : kDefaultRate;
    AudioOutputKind kind = s.selected;
    ALCdevice* device = nullptr;
    if (kind == AudioOutputKind::System) {
        device = alcOpenDevice(s.deviceName.empty() ? nullptr : s.deviceName.c_str());
        if (device == nullptr) {
            gx::log("AudioOutput: no sound device could be opened; using the null output");
            kind = AudioOutputKind::Null;
        }
    }
    if (device == nullptr) {
        device = openLoopback(rate);
        if (device == nullptr) return nullptr;
    }
    if (!s.teardownRegistered) s.teardownRegistered = std::atexit(closeAtExit) == 0;
    s.device = device;
    s.users = 1;
    s.openKind = kind;
    s.rate = kind == AudioOutputKind::System ? 0 : rate;
    if (kind == AudioOutputKind::Null) {
        s.stopPump = false;
        s.pump = std::thread(pumpLoop, &s, device, rate);
    }
    return device;
}

void AudioOutput::release(ALCdevice* device)
{
    OutputState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (device == nullptr || device != s.device || s.users <= 0) return;
    if (--s.users > 0) return;
    stopPump(s);
    alcCloseDevice(device);
    s.device = nullptr;
    s.rate = 0;
}

AudioOutputKind AudioOutput::openKind()
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device != nullptr ? s.openKind : s.selected;
}

bool AudioOutput::isOpen()
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device != nullptr;
}

ALCcontext* AudioOutput::createContext(ALCdevice* device)
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (device == nullptr || device != s.device) return nullptr;
    if (s.openKind == AudioOutputKind::System) return alcCreateContext(device, nullptr);
    const std::array<ALCint, 11> attributes = mixingAttributes(s.rate);
    std::lock_guard<std::mutex> mixing(s.mixing);
    return alcCreateContext(device, attributes.data());
}

void AudioOutput::destroyContext(ALCcontext* context)
{
    if (context == nullptr) return;
    OutputState& s = state();
    std::lock_guard<std::mutex> mixing(s.mixing);
    alcDestroyContext(context);
}

int AudioOutput::sampleRate()
{
    OutputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device != nullptr ? s.rate : 0;
}

bool AudioOutput::render(float* out, int frames)
{
    OutputState& s = state();
    ALCdevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.device == nullptr || s.openKind != AudioOutputKind::Loopback) return false;
        device = s.device;
    }
    if (frames > 0 && out != nullptr) {
        std::lock_guard<std::mutex> mixing(s.mixing);
        renderInto(device, out, frames);
    }
    return true;
}

namespace {

using GetThreadContextFn = ALCcontext*(ALC_APIENTRY*)(void);
using SetThreadContextFn = ALCboolean(ALC_APIENTRY*)(ALCcontext*);

struct ThreadContextProcs {
    GetThreadContextFn get = nullptr;
    SetThreadContextFn set = nullptr;
};

const ThreadContextProcs& threadContextProcs()
{
    static const ThreadContextProcs procs = [] {
        ThreadContextProcs p;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE) {
            p.get = alcProc<GetThreadContextFn>("alcGetThreadContext");
            p.set = alcProc<SetThreadContextFn>("alcSetThreadContext");
        }
        return p;
    }();
    return procs;
}

}  // namespace

ScopedThreadContext::ScopedThreadContext(ALCcontext* context)
{
    const ThreadContextProcs& procs = threadContextProcs();
    if (context == nullptr || procs.set == nullptr) return;
    _previous = procs.get();
    _ok = procs.set(context) == ALC_TRUE;
}

ScopedThreadContext::~ScopedThreadContext()
{
    if (_ok) threadContextProcs().set(_previous);
}

}  // namespace GxSound
