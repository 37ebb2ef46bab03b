// The OpenAL device the audio layer plays through, shared by the sound
// engine and the music players: the system's default output; a null output
// that mixes in real time and discards the result (used where no device
// opens: a machine without sound, CI); or a loopback device that mixes only
// when asked, into memory, so that tests can measure what was played.
#pragma once

#include <AL/alc.h>

#include <string>

namespace GxSound {

enum class AudioOutputKind {
    System,    // the default device (or the named one), else the null output
    Null,      // mixed in real time and discarded
    Loopback,  // mixed only by AudioOutput::render
};

class AudioOutput {
public:
    // Chooses the output that the device opened next uses. A device name
    // applies to System (empty: the default device).
    static void select(AudioOutputKind kind, const std::string& deviceName = "");
    static AudioOutputKind selected();

    // The shared device, opened on first use at `mixerRate` (the rate of the
    // null and loopback outputs; the system device keeps its own): null when
    // nothing can be opened. Every successful acquire is matched by one
    // release; the last release closes the device.
    static ALCdevice* acquire(int mixerRate);
    static void release(ALCdevice* device);
    // What the open device is (System that could not open is Null); the
    // selected kind while none is open.
    static AudioOutputKind openKind();
    static bool isOpen();

    // Makes and destroys a context on the open device: with no attributes on
    // the system device, with the mixing format on the others. Making a
    // context sets the device up again, so the null output's mixing waits
    // for it (OpenAL would otherwise mix into buffers being replaced). Null
    // when the context cannot be made (or the device is not the open one).
    static ALCcontext* createContext(ALCdevice* device);
    static void destroyContext(ALCcontext* context);
    // Frames per second of the open null or loopback output; 0 otherwise.
    static int sampleRate();

    // Loopback only: mixes `frames` frames of stereo float samples (left and
    // right interleaved) into `out`. False when the open device is not a
    // loopback one.
    static bool render(float* out, int frames);
};

// Makes a context current for the calling thread only, for the scope's life
// (the thread's previous context comes back at its end), so that a second
// context on the device (each music player has its own listener) never
// disturbs the process-wide current context.
class ScopedThreadContext {
public:
    explicit ScopedThreadContext(ALCcontext* context);
    ~ScopedThreadContext();
    ScopedThreadContext(const ScopedThreadContext&) = delete;
    ScopedThreadContext& operator=(const ScopedThreadContext&) = delete;

    // False when the context could not be made current.
    bool ok() const { return _ok; }

private:
    ALCcontext* _previous = nullptr;
    bool _ok = false;
};

}  // namespace GxSound
