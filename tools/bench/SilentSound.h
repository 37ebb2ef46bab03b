// A sound output that plays nothing: the benchmarks that run the
// application's scenes measure frames and memory, not sound.
#pragma once

#include <string>

#include "core/SoundOutput.h"

namespace bench {

class SilentSound : public SoundOutput {
public:
    void setEffectsVolume(float) override {}
    void playEffect(const std::string&) override {}
    void playBackgroundMusic(const std::string&) override {}
};

}  // namespace bench
