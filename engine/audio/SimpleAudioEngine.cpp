/*
 * Forwards the application's sound calls to the shared platform object and decides when that
 * object may come into being. Preloads and plays resolve the file name, mark the engine as started
 * and then reach the platform, which is built on first access. The other operations test the
 * started flag first, so that a query or a stop does not build the audio system. endAudioEngine
 * tears the platform down and clears the flag, after which the cycle can begin again.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/SimpleAudioEnginePlatform.h"

#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "platform/FileUtils.h"

#include <cmath>
#include <new>
#include <string>

namespace GxSound {

namespace {

// Stays in place through endAudioEngine, so pointers that callers keep from getInstance remain
// valid after a teardown.
SimpleAudioEngine* facadeInstance = nullptr;
// Must be tested before platform() in any operation that is not meant to start the audio system.
bool engineStarted = false;

// The full path of a sound file; empty (and said once) when the file
// utilities find nothing of that name.
std::string fullPath(const char* filePath, bool reportMissing)
{
    // A null name is treated as an empty one, since a std::string cannot be built from null.
    const std::string name = filePath != nullptr ? filePath : "";
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string path = files != nullptr ? files->fullPathForFilename(name) : std::string();
    if (path.empty() && reportMissing) gx::log("SimpleAudioEngine: cannot find the sound file \"%s\"", name.c_str());
    return path;
}

void start() { engineStarted = true; }

float clampVolume(float volume)
{
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    // Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(volume)) return 1.0f;
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

// Makes the platform object when there is none, so even a plain read through it has that effect.
SimpleAudioEnginePlatform* platform() { return SimpleAudioEnginePlatform::sharedEngine(); }

// The director's teardown ends the audio engine with the layer's other
// purges; the next sound starts it again.
const gx::PurgeRegistration s_purgeAudioEngine(gx::PurgeStage::Audio, &endAudioEngine);

}  // namespace

bool isAudioEngineStarted() { return engineStarted; }

void endAudioEngine()
{
    // Runs even if nothing was started. Clearing the flag afterwards keeps a later volume query or
    // stop from building the platform again.
    SimpleAudioEnginePlatform::end();
    engineStarted = false;
}

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    if (facadeInstance == nullptr) facadeInstance = new (std::nothrow) SimpleAudioEngine();
    return facadeInstance;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    // A file that is not found does not end the call: the engine still starts and the platform
    // receives the empty path.
    const std::string path = fullPath(filePath, true);
    start();
    platform()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    const std::string path = fullPath(filePath, true);
    start();
    platform()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool /*releaseData*/)
{
    // The releaseData argument has no effect; the music is stopped the same way for either value.
    if (engineStarted) platform()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (engineStarted) platform()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (engineStarted) platform()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (engineStarted) platform()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() { return engineStarted && platform()->willPlayBackgroundMusic(); }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return engineStarted && platform()->isBackgroundMusicPlaying(); }

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    // The 0 before the start is a fixed answer, not a stored volume.
    return engineStarted ? platform()->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    // A volume set before the first preload or play is dropped, not remembered, so it has to be
    // set after the start.
    if (engineStarted) platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return engineStarted ? platform()->effectsVolume() : 0.0f; }

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (engineStarted) platform()->setEffectsVolume(clampVolume(volume));
}

std::uint32_t SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = fullPath(filePath, true);
    start();
    // Pitch, pan and gain go on as given; only the two volume setters clamp.
    return platform()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(std::uint32_t soundId)
{
    if (engineStarted) platform()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (engineStarted) platform()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(std::uint32_t soundId)
{
    if (engineStarted) platform()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (engineStarted) platform()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(std::uint32_t soundId)
{
    if (engineStarted) platform()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (engineStarted) platform()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    const std::string path = fullPath(filePath, true);
    start();
    platform()->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Unloading a file that cannot be found is not logged, and it does not start the engine.
    const std::string path = fullPath(filePath, false);
    if (engineStarted) platform()->unloadEffect(path);
}

}  // namespace GxSound
