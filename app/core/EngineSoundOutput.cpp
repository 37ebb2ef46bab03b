/*
 * Passes the effects volume, effects and background music on to the engine's audio facade, asking
 * for it at each call and doing nothing when there is none.
 */
#include "core/EngineSoundOutput.h"

#include "audio/SimpleAudioEngine.h"

EngineSoundOutput* EngineSoundOutput::shared()
{
    // Built on the first call, once even if threads race.
    static EngineSoundOutput output;
    return &output;
}

void EngineSoundOutput::setEffectsVolume(float volume)
{
    if (GxSound::SimpleAudioEngine* engine = GxSound::SimpleAudioEngine::getInstance())
        engine->setEffectsVolume(volume);
}

void EngineSoundOutput::playEffect(const std::string& file)
{
    if (GxSound::SimpleAudioEngine* engine = GxSound::SimpleAudioEngine::getInstance())
        engine->playEffect(file.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void EngineSoundOutput::playBackgroundMusic(const std::string& file)
{
    if (GxSound::SimpleAudioEngine* engine = GxSound::SimpleAudioEngine::getInstance())
        engine->playBackgroundMusic(file.c_str(), true);
}
