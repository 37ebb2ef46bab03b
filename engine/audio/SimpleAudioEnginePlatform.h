// The platform side of the audio facade: one shared object that reaches the
// audio manager for music, the sound-effect engine for effects and the
// buffer manager that maps effect files to sound ids.
#pragma once

#include "audio/AudioProtocols.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GxSound {

class GSAudioManager;
class GSBufferManager;
class GSSoundEngine;
class GSSoundSource;

class SimpleAudioEnginePlatform : public GSAudioInterruptProtocol {
public:
    // The shared object, made on first use: the audio manager (and with it
    // the effect engine and the music channels), then the buffer manager.
    static SimpleAudioEnginePlatform* sharedEngine();
    // The shared object if it exists; never makes one.
    static SimpleAudioEnginePlatform* existingEngine();
    // Ends the audio manager and frees the shared object and the buffer
    // manager; a later sharedEngine starts again.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    // Loops.
    void playBackgroundMusic(const std::string& filePath);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic() const;
    bool isBackgroundMusicPlaying() const;
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    // The sound id of the source that plays, or kGSPlayRefused when the file
    // has no buffer, or the engine's refusal.
    std::uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    // Pitch 1, pan 0, gain 1.
    std::uint32_t playEffect(const std::string& filePath, bool loop);
    void pauseEffect(std::uint32_t soundId);
    void pauseAllEffects();
    void resumeEffect(std::uint32_t soundId);
    void resumeAllEffects();
    void stopEffect(std::uint32_t soundId);
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    // A source of group 0 held for the caller with the file's sound attached;
    // null when the file has no buffer or no source is free.
    std::shared_ptr<GSSoundSource> soundSourceForFile(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    GSAudioManager* audioManager() const { return _am; }
    GSSoundEngine* soundEngine() const { return _soundEngine; }
    GSBufferManager* bufferManager() const { return _bufferManager.get(); }

private:
    SimpleAudioEnginePlatform();
    ~SimpleAudioEnginePlatform() override;

    GSAudioManager* _am = nullptr;
    GSSoundEngine* _soundEngine = nullptr;
    std::unique_ptr<GSBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace GxSound
