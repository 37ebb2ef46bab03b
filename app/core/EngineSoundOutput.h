// The interface sounds through the engine's audio facade.
#pragma once

#include "core/SoundOutput.h"

class EngineSoundOutput : public SoundOutput {
public:
    // The process's one output (nothing of the audio system is made before
    // the first sound).
    static EngineSoundOutput* shared();

    void setEffectsVolume(float volume) override;
    void playEffect(const std::string& file) override;
    void playBackgroundMusic(const std::string& file) override;
};
