/*
 * Plays one decoded PCM buffer through an OpenAL source and reports when it ends. Both public
 * factories lead into createWithPcm, which acquires the device, makes the context, fills the
 * buffer and observes session interruptions. OpenAL acts on the thread's current context, so
 * callers enter a ScopedThreadContext before using sourceState or queueForPlay. play() queues the
 * buffer once per repetition and arms a timer; poll() rearms it until the source has stopped, then
 * calls the delegate. _pendingTime holds the position while the source is neither playing nor
 * paused.
 */
#include "audio/AudioPlayer.h"

#include "audio/AudioFileReaders.h"
#include "audio/AudioOutput.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace GxSound {

namespace {

// A finite loop count plays the buffer queued this many times at most.
constexpr long kMaxQueuedPlays = 4096;

ALint sourceState(ALuint source)
{
    // Preset because a failed query leaves the variable untouched; such a source counts as never
    // started.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path, std::string* error)
{
    GSPcmData pcm;
    std::string reason;
    if (!GSLoadConvertedAudioFile(path, &pcm, &reason)) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    return createWithPcm(pcm.bytes.data(), pcm.size(), pcm.format, pcm.frequency, error);
}

std::unique_ptr<AudioPlayer> AudioPlayer::createWithSamples(const std::int16_t* samples, std::size_t count,
                                                            int channels, int sampleRate, std::string* error)
{
    if (channels != 1 && channels != 2) {
        if (error != nullptr) *error = "only one or two channels";
        return nullptr;
    }
    // OpenAL takes the size as an int.
    const std::size_t maxCount = static_cast<std::size_t>(std::numeric_limits<int>::max()) / sizeof(std::int16_t);
    // Null or too many samples become a count of zero, which createWithPcm refuses. The limit is
    // 2147483647 / 2 = 1073741823 samples.
    if (samples == nullptr || count > maxCount) count = 0;
    return createWithPcm(samples, static_cast<int>(count * sizeof(std::int16_t)),
                         channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sampleRate, error);
}

std::unique_ptr<AudioPlayer> AudioPlayer::createWithPcm(const void* bytes, int size, int format, int frequency,
                                                        std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error != nullptr) *error = reason;
        return nullptr;
    };
    const int bytesPerFrame = format == AL_FORMAT_STEREO16 ? 4 : 2;
    if (size < bytesPerFrame || frequency <= 0) return fail("no samples");

    // On a later failure the unique_ptr runs the destructor, which undoes only what has been made
    // so far.
    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->_device = AudioOutput::acquire(0);
    if (player->_device == nullptr) return fail("no sound output");
    player->_context = AudioOutput::createContext(player->_device);
    if (player->_context == nullptr) return fail("cannot make an OpenAL context");

    ScopedThreadContext scope(player->_context);
    if (!scope.ok()) return fail("cannot make the player's OpenAL context current");
    (void)alGetError();
    alGenSources(1, &player->_source);
    alGenBuffers(1, &player->_buffer);
    // Only whole frames are passed on: 10 bytes of stereo become 8. OpenAL copies them, so the
    // caller's memory may go afterwards.
    alBufferData(player->_buffer, format, bytes, size - size % bytesPerFrame, frequency);
    const ALenum alError = alGetError();
    if (alError != AL_NO_ERROR) return fail("OpenAL error 0x" + std::to_string(alError));
    // For example, 176400 stereo bytes are 44100 frames, which at 44100 Hz last 1.0 second.
    player->_duration = static_cast<double>(size / bytesPerFrame) / frequency;
    alSourcef(player->_source, AL_GAIN, player->_volume);
    player->_interruptionObserver = host::AudioSession::shared().addInterruptionObserver(
        [p = player.get()](std::optional<long> type) { p->onInterruption(type); });
    return player;
}

AudioPlayer::~AudioPlayer()
{
    // The timer and the observer go first because their callbacks hold a bare pointer to this
    // object.
    disarmTimer();
    if (_interruptionObserver != 0) host::AudioSession::shared().removeInterruptionObserver(_interruptionObserver);
    if (_context != nullptr) {
        {
            ScopedThreadContext scope(_context);
            if (_source != 0) {
                alSourceStop(_source);
                // A buffer still attached to a source cannot be deleted.
                alSourcei(_source, AL_BUFFER, 0);
                alDeleteSources(1, &_source);
            }
            if (_buffer != 0) alDeleteBuffers(1, &_buffer);
            (void)alGetError();
        }
        // The inner scope has ended by now, so it no longer holds this context current. The device
        // goes last because the context lives on it.
        AudioOutput::destroyContext(_context);
    }
    if (_device != nullptr) AudioOutput::release(_device);
}

void AudioPlayer::queueForPlay()
{
    const ALint state = sourceState(_source);
    // A playing or paused source keeps its queue and offset, so play() after pause() carries on
    // from there.
    if (state != AL_INITIAL && state != AL_STOPPED) return;
    // Empties the queue of an earlier run, which the new entries would otherwise follow.
    alSourcei(_source, AL_BUFFER, 0);
    // Playing for ever needs one entry, repeated by AL_LOOPING. A loop count of 2 gives 3 entries;
    // 5000 is cut to 4096.
    const long plays = _numberOfLoops < 0 ? 1 : std::min(_numberOfLoops + 1, kMaxQueuedPlays);
    const std::vector<ALuint> queue(static_cast<size_t>(plays), _buffer);
    alSourceQueueBuffers(_source, static_cast<ALsizei>(queue.size()), queue.data());
    // The offset counts from the start of the queue, so it shortens the first repetition and
    // leaves later ones whole.
    if (_pendingTime > 0.0) alSourcef(_source, AL_SEC_OFFSET, static_cast<ALfloat>(_pendingTime));
    _pendingTime = 0.0;
}

bool AudioPlayer::play()
{
    ScopedThreadContext scope(_context);
    if (!scope.ok()) return false;
    (void)alGetError();
    queueForPlay();
    alSourcei(_source, AL_LOOPING, _numberOfLoops < 0 ? AL_TRUE : AL_FALSE);
    alSourcePlay(_source);
    if (alGetError() != AL_NO_ERROR) return false;
    _playing = true;
    armTimer();
    return true;
}

void AudioPlayer::pause()
{
    ScopedThreadContext scope(_context);
    if (sourceState(_source) == AL_PLAYING) alSourcePause(_source);
    (void)alGetError();
    _playing = false;
    disarmTimer();
}

// Pausing the source instead of stopping it keeps its offset for currentTime() and the next
// play().
void AudioPlayer::stop() { pause(); }

bool AudioPlayer::isPlaying() const
{
    ScopedThreadContext scope(_context);
    return sourceState(_source) == AL_PLAYING;
}

double AudioPlayer::currentTime() const
{
    ScopedThreadContext scope(_context);
    const ALint state = sourceState(_source);
    if (state != AL_PLAYING && state != AL_PAUSED) return _pendingTime;
    ALfloat offset = 0.0f;
    alGetSourcef(_source, AL_SEC_OFFSET, &offset);
    // The offset runs over the whole queue: 23 seconds into repetitions of a 10 second file is 3
    // seconds into the third.
    return _duration > 0.0 ? std::fmod(static_cast<double>(offset), _duration) : 0.0;
}

void AudioPlayer::setCurrentTime(double seconds)
{
    // The negated test turns NaN into zero as well as negative times.
    if (!(seconds > 0.0)) seconds = 0.0;
    seconds = std::min(seconds, _duration);
    ScopedThreadContext scope(_context);
    const ALint state = sourceState(_source);
    // A source that is not under way gets its position from queueForPlay at the next start.
    if (state == AL_PLAYING || state == AL_PAUSED)
        alSourcef(_source, AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
    else
        _pendingTime = seconds;
    (void)alGetError();
}

void AudioPlayer::setVolume(float volume)
{
    _volume = volume > 0.0f ? volume : 0.0f;
    ScopedThreadContext scope(_context);
    alSourcef(_source, AL_GAIN, _volume);
    (void)alGetError();
}

void AudioPlayer::setNumberOfLoops(long loops)
{
    _numberOfLoops = loops;
    ScopedThreadContext scope(_context);
    // Takes effect at once for the choice between for ever and a count; a
    // new count applies from the next start.
    alSourcei(_source, AL_LOOPING, loops < 0 ? AL_TRUE : AL_FALSE);
    (void)alGetError();
}

void AudioPlayer::poll()
{
    if (!_playing) return;
    ALint state = AL_PLAYING;
    {
        ScopedThreadContext scope(_context);
        state = sourceState(_source);
    }
    if (state == AL_STOPPED) {
        // Settled before the delegate is told, so that a play() from its callback keeps the timer
        // it arms.
        _playing = false;
        _pendingTime = 0.0;
        disarmTimer();
        if (_delegate != nullptr) _delegate->audioPlayerDidFinishPlaying(this, true);
        return;
    }
    if (state == AL_PLAYING) armTimer();
}

void AudioPlayer::armTimer()
{
    disarmTimer();
    _timerLoop = &host::RunLoop::main();
    _timer = _timerLoop->addTimer(kPollInterval, [this] {
        // Cleared before poll(), so that rearming does not try to cancel the timer now firing.
        _timer = 0;
        poll();
    });
}

void AudioPlayer::disarmTimer()
{
    if (_timer != 0 && _timerLoop != nullptr) _timerLoop->cancelTimer(_timer);
    _timer = 0;
}

void AudioPlayer::onInterruption(std::optional<long> type)
{
    if (!type) return;
    // The platform pauses a playing player when the session is interrupted
    // and tells that player's delegate when the interruption ends.
    if (*type == 1 && !_interrupted && isPlaying()) {
        pause();
        // Set only when a playing player was paused here, so one that was already silent hears
        // nothing of the interruption's end. Playback does not restart by itself at the end; that
        // is left to the delegate.
        _interrupted = true;
        if (_delegate != nullptr) _delegate->audioPlayerBeginInterruption(this);
    } else if (*type == 0 && _interrupted) {
        _interrupted = false;
        if (_delegate != nullptr) _delegate->audioPlayerEndInterruption(this);
    }
}

}  // namespace GxSound
