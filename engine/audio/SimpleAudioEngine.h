// The one way the application makes sound: a process-wide facade for one
// looping background-music track and short sound effects. File names are
// resolved through the file utilities. Nothing of the audio system exists
// before the first preload or play: until then every other operation does
// nothing and answers false or 0.
#pragma once

#include <cstdint>

namespace GxSound {

class SimpleAudioEngine {
public:
    // The facade, made on first use (null only when memory ran out); never
    // deleted.
    static SimpleAudioEngine* getInstance();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0 to 1; NaN counts as 1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // The one gain of every effect, clamped to 0 to 1; NaN counts as 1.
    virtual void setEffectsVolume(float volume);
    // The sound id of the playing effect, or 0xFEEDBAB (refused, or no
    // buffer for the file) or 0xFEEDFAC (no free source, or it did not
    // start).
    virtual std::uint32_t playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                     float gain = 1.0f);
    virtual void pauseEffect(std::uint32_t soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(std::uint32_t soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(std::uint32_t soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine() = default;
};

// Whether the first preload or play has happened.
bool isAudioEngineStarted();

// Ends everything the first preload or play made (the platform side, the
// audio manager, the effect engine and the music channels, the sound
// device) and puts the facade back to its state before the first preload or
// play. The director's teardown runs it (its Audio stage); so does the
// process's exit once a sound device has been opened, so that in a program
// whose director never ends the output is still closed before the libraries
// under it go.
void endAudioEngine();

}  // namespace GxSound
