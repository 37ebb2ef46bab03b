/*
 * Wraps one AudioPlayer at a time as a long-playing channel whose volume, loop count, mute and
 * enabled state outlast the file loaded. load() replaces the player and applies the kept settings
 * to it; the transport methods update the paused and stopped flags and pass the call on. The
 * source is also the player's delegate, forwarding the end of playback and deciding whether to
 * play on after an interruption.
 */
#include "audio/LongAudioSource.h"

#include "audio/AudioFileReaders.h"
#include "audio/AudioManager.h"

#include "foundation/Log.h"

namespace GxSound {

GSLongAudioSource::~GSLongAudioSource() = default;

void GSLongAudioSource::load(const std::string& filePath)
{
    if (_state == 1 && filePath == _audioSourceFilePath) {
        // Back to the start. Only music that was playing plays on: loading
        // never starts what the caller has not asked to play.
        if (_audioSourcePlayer && _audioSourcePlayer->isPlaying()) {
            // The pause is momentary: rewind() clears the flag again and plays from zero.
            pause();
            rewind();
        } else if (_audioSourcePlayer) {
            _audioSourcePlayer->setCurrentTime(0.0);
        }
    } else {
        // The old player is destroyed before the new one is made, so two never exist together in
        // this source.
        _audioSourcePlayer.reset();
        _audioSourceFilePath = filePath;
        const std::string path = GSUtilities::fullPathFromRelativePath(filePath);
        std::string error;
        _audioSourcePlayer = AudioPlayer::createWithContentsOfFile(path, &error);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate != nullptr) _delegate->gsAudioSourceFileDidChange(this);
        } else if (!path.empty()) {
            // An empty path is a name the file utilities did not find: the
            // caller has said so.
            gx::log("GSLongAudioSource: cannot play %s: %s", path.c_str(), error.c_str());
        }
    }
    if (_audioSourcePlayer) {
        // A muted channel stays silent whatever it loads.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

void GSLongAudioSource::play()
{
    // A disabled source ignores the request and leaves its flags unchanged.
    if (!_enabled) return;
    _paused = false;
    _stopped = false;
    _systemPaused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

void GSLongAudioSource::stop()
{
    _stopped = true;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->stop();
}

void GSLongAudioSource::pause()
{
    _paused = true;
    if (_audioSourcePlayer) _audioSourcePlayer->pause();
}

void GSLongAudioSource::rewind()
{
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void GSLongAudioSource::resume()
{
    // After stop(), only play() or rewind() starts the sound again; resume() continues a pause.
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

bool GSLongAudioSource::isPlaying() const
{
    return _state == 1 && _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void GSLongAudioSource::setVolume(float volume)
{
    _volume = volume;
    // While muted the volume is only remembered; setMute(false) applies it later.
    if (_state == 1 && !_mute && _audioSourcePlayer) _audioSourcePlayer->setVolume(volume);
}

void GSLongAudioSource::setNumberOfLoops(long loops)
{
    if (_audioSourcePlayer) _audioSourcePlayer->setNumberOfLoops(loops);
    // Kept here too because each load makes a new player, which starts with its own default.
    _numberOfLoops = loops;
}

void GSLongAudioSource::setMute(bool mute)
{
    if (mute == _mute) return;
    if (_audioSourcePlayer) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void GSLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled && _audioSourcePlayer) {
        // Pausing comes first so that the sound does not restart from zero. Enabling again plays
        // nothing by itself, and the next play() begins at the start.
        _audioSourcePlayer->pause();
        _audioSourcePlayer->setCurrentTime(0.0);
    }
}

void GSLongAudioSource::audioPlayerDidFinishPlaying(AudioPlayer* /*player*/, bool /*successfully*/)
{
    if (_delegate != nullptr) _delegate->gsAudioSourceDidFinishPlaying(this);
}

// Nothing to do, since the player has already paused itself before this call.
void GSLongAudioSource::audioPlayerBeginInterruption(AudioPlayer* /*player*/) {}

void GSLongAudioSource::audioPlayerEndInterruption(AudioPlayer* /*player*/)
{
    if (_backgroundMusic) {
        GSAudioManager* manager = GSAudioManager::existingManager();
        // Background music stays silent if the manager no longer wants it. Without a manager, or
        // for a source that is not background music, playback continues from where the
        // interruption paused it.
        if (manager != nullptr && !manager->willPlayBackgroundMusic()) return;
    }
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

}  // namespace GxSound
