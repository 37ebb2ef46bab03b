/*
 * Joins three collaborators behind one shared object: music calls go to the audio manager, effect
 * calls to the sound engine, and effect files become sound ids through the buffer manager. The
 * shared object is made and ended under one lock, while the calls on it take no lock here. The
 * manager pointer is tested before each music call because end clears it before the teardown. Mute
 * and enabled are remembered here and passed to the manager only when they change.
 */
#include "audio/SimpleAudioEnginePlatform.h"

#include "audio/AudioManager.h"
#include "audio/BufferManager.h"
#include "audio/SoundEngine.h"

#include <mutex>

namespace GxSound {

namespace {

struct PlatformClass {
    // Recursive, so that code reached on the same thread while the object is being made or ended
    // can ask for it without deadlock. During construction existingEngine still answers null,
    // because the pointer is set only after the constructor returns.
    std::recursive_mutex lock;
    SimpleAudioEnginePlatform* instance = nullptr;
};

PlatformClass& platformClass()
{
    // Never deleted, so the lock still exists when the audio engine is ended during the process's
    // exit.
    static PlatformClass* c = new PlatformClass();
    return *c;
}

}  // namespace

SimpleAudioEnginePlatform* SimpleAudioEnginePlatform::sharedEngine()
{
    PlatformClass& c = platformClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    if (c.instance == nullptr) c.instance = new SimpleAudioEnginePlatform();
    return c.instance;
}

SimpleAudioEnginePlatform* SimpleAudioEnginePlatform::existingEngine()
{
    PlatformClass& c = platformClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    return c.instance;
}

void SimpleAudioEnginePlatform::end()
{
    PlatformClass& c = platformClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    // Cleared first, so that a music call arriving while the manager ends does nothing instead of
    // reaching it. The manager is ended even when no shared object exists.
    if (c.instance != nullptr) c.instance->_am = nullptr;
    GSAudioManager::end();
    delete c.instance;
    c.instance = nullptr;
}

SimpleAudioEnginePlatform::SimpleAudioEnginePlatform()
{
    _am = GSAudioManager::sharedManager();
    // A plain pointer that does not keep the engine alive; it comes from the manager, so the
    // manager must be obtained first.
    _soundEngine = _am->soundEngine().get();
    // The buffer manager is built on the engine pointer and therefore comes last.
    _bufferManager = std::make_unique<GSBufferManager>(_soundEngine);
    _mute = false;
    _enabled = true;
}

SimpleAudioEnginePlatform::~SimpleAudioEnginePlatform() = default;

void SimpleAudioEnginePlatform::preloadBackgroundMusic(const std::string& filePath)
{
    if (_am) _am->preloadBackgroundMusic(filePath);
}

void SimpleAudioEnginePlatform::playBackgroundMusic(const std::string& filePath, bool loop)
{
    if (_am) _am->playBackgroundMusic(filePath, loop);
}

// Loops by default, whereas the facade's playBackgroundMusic plays once unless told otherwise.
void SimpleAudioEnginePlatform::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEnginePlatform::stopBackgroundMusic()
{
    if (_am) _am->stopBackgroundMusic();
}

void SimpleAudioEnginePlatform::pauseBackgroundMusic()
{
    if (_am) _am->pauseBackgroundMusic();
}

void SimpleAudioEnginePlatform::resumeBackgroundMusic()
{
    if (_am) _am->resumeBackgroundMusic();
}

void SimpleAudioEnginePlatform::rewindBackgroundMusic()
{
    if (_am) _am->rewindBackgroundMusic();
}

bool SimpleAudioEnginePlatform::willPlayBackgroundMusic() const { return _am && _am->willPlayBackgroundMusic(); }

bool SimpleAudioEnginePlatform::isBackgroundMusicPlaying() const { return _am && _am->isBackgroundMusicPlaying(); }

float SimpleAudioEnginePlatform::backgroundMusicVolume() const { return _am ? _am->backgroundMusic()->volume() : 0.0f; }

void SimpleAudioEnginePlatform::setBackgroundMusicVolume(float volume)
{
    // The value is passed on as given; the clamping to 0 to 1 happens in the facade, so a direct
    // caller must keep the range itself.
    if (_am) _am->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEnginePlatform::effectsVolume() const { return _soundEngine ? _soundEngine->masterGain() : 0.0f; }

void SimpleAudioEnginePlatform::setEffectsVolume(float volume)
{
    // The effects volume is the engine's master gain, one value for all effects, separate from the
    // gain given to a single playEffect.
    if (_soundEngine) _soundEngine->setMasterGain(volume);
}

std::uint32_t SimpleAudioEnginePlatform::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                                    float gain)
{
    // This id names the file's buffer. The value returned below names the playing source, and that
    // is the one pauseEffect, resumeEffect and stopEffect expect.
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kGSPlayRefused;
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

std::uint32_t SimpleAudioEnginePlatform::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

void SimpleAudioEnginePlatform::pauseEffect(std::uint32_t soundId) { _soundEngine->pauseSound(soundId); }

void SimpleAudioEnginePlatform::pauseAllEffects() { _soundEngine->pauseAllSounds(); }

void SimpleAudioEnginePlatform::resumeEffect(std::uint32_t soundId) { _soundEngine->resumeSound(soundId); }

void SimpleAudioEnginePlatform::resumeAllEffects() { _soundEngine->resumeAllSounds(); }

void SimpleAudioEnginePlatform::stopEffect(std::uint32_t soundId) { _soundEngine->stopSound(soundId); }

void SimpleAudioEnginePlatform::stopAllEffects() { _soundEngine->stopAllSounds(); }

// Makes the same lookup as playEffect but plays nothing. The result is dropped, so a file without
// a buffer goes unreported to the caller.
void SimpleAudioEnginePlatform::preloadEffect(const std::string& filePath)
{
    (void)_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEnginePlatform::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

std::shared_ptr<GSSoundSource> SimpleAudioEnginePlatform::soundSourceForFile(const std::string& filePath)
{
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    // -1 means that the file has no buffer, and it must not reach the engine as a sound id.
    if (soundId == -1) return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEnginePlatform::setMute(bool mute)
{
    // Only a change reaches the manager: setMute(false) on a new object returns here, since mute
    // starts as false.
    if (mute == _mute) return;
    _mute = mute;
    if (_am) _am->setMute(mute);
}

void SimpleAudioEnginePlatform::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    // The state is recorded even when there is no manager to pass it to, so enabled() answers the
    // last value set.
    _enabled = enabled;
    if (_am) _am->setEnabled(enabled);
}

}  // namespace GxSound
