// Global's interface sounds.
#include "core/Global.h"
#include "core/SoundOutput.h"

namespace {

const char* const kClick = "click.mp3";
const char* const kTap = "tap3.mp3";
const char* const kAlert = "alert.mp3";
const char* const kLessonEnd = "end.wav";

// The two volumes share one setting on the output, so a sound that needs its own level has to set
// it before it plays.
constexpr float kEffectsVolume = 0.8f;
constexpr float kLessonEndVolume = 0.2f;

}  // namespace

void Global::playEffect(const std::string& file)
{
    if (!_services.sound)
        return;
    // Set again for each effect because playLessonEnd leaves the output at 0.2.
    _services.sound->setEffectsVolume(kEffectsVolume);
    _services.sound->playEffect(file);
}

void Global::playBackgroundMusic(const std::string& file)
{
    if (_services.sound)
        _services.sound->playBackgroundMusic(file);
}

void Global::playClickIfSoundOn()
{
    // The IfSoundOn methods obey statusMusic and set no volume, so they play at the level last set
    // on the output.
    if (statusMusic == 0 && _services.sound)
        _services.sound->playEffect(kClick);
}

void Global::playTapIfSoundOn()
{
    if (statusMusic == 0 && _services.sound)
        _services.sound->playEffect(kTap);
}

void Global::playAlertIfSoundOn()
{
    if (statusMusic == 0 && _services.sound)
        _services.sound->playEffect(kAlert);
}

void Global::playClick()
{
    // Goes through playEffect, so it sounds whatever statusMusic says, as do the other methods
    // below.
    playEffect(kClick);
}

void Global::playTap()
{
    playEffect(kTap);
}

void Global::playButtonClick()
{
    playEffect(kClick);
}

void Global::playClickSpare()
{
    playEffect(kClick);
}

void Global::playAlert()
{
    playEffect(kAlert);
}

void Global::playLessonEnd()
{
    if (!_services.sound)
        return;
    // The volume goes first so that the ending starts quietly; the next playEffect raises it to
    // 0.8 again.
    _services.sound->setEffectsVolume(kLessonEndVolume);
    _services.sound->playEffect(kLessonEnd);
}
