// One channel of long audio (background music): a whole-file player, with
// its volume, loop count, mute and enabled states and the flags that the
// transport and the audio manager keep around it.
#pragma once

#include "audio/AudioPlayer.h"
#include "audio/AudioProtocols.h"

#include <memory>
#include <string>

namespace GxSound {

class GSLongAudioSource;

class GSLongAudioSourceDelegate {
public:
    virtual ~GSLongAudioSourceDelegate() = default;
    virtual void gsAudioSourceDidFinishPlaying(GSLongAudioSource* /*source*/) {}
    virtual void gsAudioSourceFileDidChange(GSLongAudioSource* /*source*/) {}
};

class GSLongAudioSource : public GSAudioInterruptProtocol, public AudioPlayerDelegate {
public:
    GSLongAudioSource() = default;
    ~GSLongAudioSource() override;
    GSLongAudioSource(const GSLongAudioSource&) = delete;
    GSLongAudioSource& operator=(const GSLongAudioSource&) = delete;

    // Loads a file (the path resolved in the package). The same path again
    // goes back to the start, playing on only when it was playing; another
    // path makes a new player. A file that cannot be played is logged and
    // leaves the channel loaded with no player: it then stays silent.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    // Back to the start, playing.
    void rewind();
    // Plays on unless stopped.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    GSLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(GSLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    AudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double location) { _systemPauseLocation = location; }
    // 0 until the first load, then 1.
    int state() const { return _state; }

    // The player's events.
    void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AudioPlayer* player) override;
    void audioPlayerEndInterruption(AudioPlayer* player) override;

private:
    std::unique_ptr<AudioPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    long _numberOfLoops = 0;
    float _volume = 1.0f;
    GSLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

}  // namespace GxSound
