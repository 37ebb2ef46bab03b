// A player of one whole sound file, in place of the platform's audio player:
// the file is decoded once into one OpenAL buffer and played on a source of
// its own, in an OpenAL context of its own on the shared device, so that its
// volume is independent of the effects' listener gain. It loops a number of
// times or for ever, keeps its place when paused or stopped, tells its
// delegate when it has played to the end, and pauses when the audio session
// is interrupted (telling its delegate when the interruption begins and
// ends, as the platform's player does for a player it interrupted).
//
// Main thread only: the end of playback is noticed by a timer of the main
// run loop.
#pragma once

#include "host/AudioSession.h"
#include "host/RunLoop.h"

#include <AL/alc.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace GxSound {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* /*player*/, bool /*successfully*/) {}
    virtual void audioPlayerBeginInterruption(AudioPlayer* /*player*/) {}
    virtual void audioPlayerEndInterruption(AudioPlayer* /*player*/) {}
};

class AudioPlayer {
public:
    // Seconds between two checks for the end of playback.
    static constexpr double kPollInterval = 0.05;

    // A player of the file at `path` (any sound format of one or two
    // channels); null, with the reason in *error, when the file cannot be
    // decoded or there is no sound output.
    static std::unique_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path, std::string* error);
    // A player of sound already in memory: signed 16-bit samples of one or
    // two interleaved channels at `sampleRate`; null, with the reason, when
    // there are no samples or no sound output.
    static std::unique_ptr<AudioPlayer> createWithSamples(const std::int16_t* samples, std::size_t count, int channels,
                                                          int sampleRate, std::string* error);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Nothing to prepare: the file is decoded when the player is made.
    bool prepareToPlay() { return true; }
    // Plays from the current time; false when OpenAL refused.
    bool play();
    void pause();
    // Stops playing, keeping the current time.
    void stop();
    bool isPlaying() const;

    // Seconds into the file.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return _duration; }

    float volume() const { return _volume; }
    void setVolume(float volume);
    // -1 plays for ever; n plays n + 1 times.
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);

    AudioPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(AudioPlayerDelegate* delegate) { _delegate = delegate; }

    // Tells the delegate when playback has reached its end (the timer calls
    // it while playing).
    void poll();

private:
    AudioPlayer() = default;
    // A player of 16-bit mono or stereo PCM.
    static std::unique_ptr<AudioPlayer> createWithPcm(const void* bytes, int size, int format, int frequency,
                                                      std::string* error);
    void queueForPlay();
    void armTimer();
    void disarmTimer();
    void onInterruption(std::optional<long> type);

    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    std::uint32_t _source = 0;
    std::uint32_t _buffer = 0;
    double _duration = 0.0;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    bool _playing = false;      // started and not yet seen to end, pause or stop
    bool _interrupted = false;  // paused by an interruption that has not ended
    double _pendingTime = 0.0;
    AudioPlayerDelegate* _delegate = nullptr;
    host::RunLoop* _timerLoop = nullptr;
    host::RunLoop::Id _timer = 0;
    host::AudioSession::Id _interruptionObserver = 0;
};

}  // namespace GxSound
