// Where the interface sounds of Global go: the engine's audio facade in the
// application, a recorder in tests.
#pragma once

#include <string>

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void setEffectsVolume(float volume) = 0;
    // Plays the file once: pitch 1, pan 0, gain 1.
    virtual void playEffect(const std::string& file) = 0;
    // Plays the file as background music, looping.
    virtual void playBackgroundMusic(const std::string& file) = 0;
};
