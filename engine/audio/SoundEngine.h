// The sound-effect engine on OpenAL: one device and context, a table of
// sound buffers addressed by sound id, up to 32 sources divided into source
// groups and picked round-robin, held sources, and loading on worker
// threads.
#pragma once

#include "audio/AudioProtocols.h"

#include "foundation/Value.h"

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace GxSound {

enum GSBufferState : std::int32_t {
    GSBufferStateEmpty = 0,   // an OpenAL buffer exists, without data
    GSBufferStateReady = 1,   // data loaded
    GSBufferStateFailed = 2,  // making or loading the buffer failed
};

constexpr int kGSMaxSources = 32;
constexpr int kGSInitialBufferTotal = 64;
constexpr int kGSBufferTableGrowth = 16;
// Sound ids from this value on are refused: the table never grows past it.
constexpr int kGSMaxBufferTotal = 65536;

class GSSoundSource;
class GSBufferLoadRequest;

class GSSoundEngine : public GSAudioInterruptProtocol, public std::enable_shared_from_this<GSSoundEngine> {
public:
    // The rate of the output mixer for engines made from now on (the null and
    // loopback outputs mix at it; 44100 Hz when never set).
    static void setMixerSampleRate(float rate);

    // A new engine: its tables, and OpenAL set up when a device opens. The
    // engine exists (not functioning) when none does; loads try again.
    static std::shared_ptr<GSSoundEngine> create();
    ~GSSoundEngine() override;
    GSSoundEngine(const GSSoundEngine&) = delete;
    GSSoundEngine& operator=(const GSSoundEngine&) = delete;

    // ---- buffers ---------------------------------------------------------

    // Decodes a file (the path resolved in the package) into the buffer of a
    // sound id; a file that cannot be decoded is logged once and leaves the
    // entry failed.
    bool loadBuffer(int soundId, const std::string& filePath);
    // PCM into the buffer of a sound id, growing the table by steps of 16
    // when the id is past its end. The data is copied.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    // The id is in the table and its buffer ready.
    bool validateBufferId(int soundId) const;
    // -1 for an id that validateBufferId rejects.
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    // The buffer table's state of an id (GSBufferStateFailed outside it).
    std::int32_t bufferState(int soundId) const;
    int bufferTotal() const;

    // Loads every request on a worker thread of its own; the progress goes
    // from 0 to 1, then kGSN_AsynchLoadComplete is posted on that thread.
    void loadBuffersAsynchronously(const std::vector<std::shared_ptr<GSBufferLoadRequest>>& loadRequests);
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }

    // ---- groups ----------------------------------------------------------

    // Groups of consecutive sources in table order; a value that is not a
    // number counts as 0. Each count is at least 1 and together they are at
    // most sourceTotal(), else nothing changes and the answer is false.
    bool defineSourceGroups(const gx::ValueVector& sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    void stopSourceGroup(int sourceGroupId);

    // ---- playing ---------------------------------------------------------

    // The OpenAL name of the source that plays, or kGSPlayRefused /
    // kGSNoSource.
    std::uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group held for the caller (never picked for other
    // plays while the object lives), with the sound attached; null when
    // none.
    std::shared_ptr<GSSoundSource> soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(std::uint32_t sourceId);
    void pauseSound(std::uint32_t sourceId);
    // Only a paused source starts again.
    void resumeSound(std::uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    // The listener gain (the one volume of every effect); not clamped.
    float masterGain() const;
    void setMasterGain(float gain);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    int lastErrorCode() const { return _lastErrorCode.load(); }
    bool functioning() const { return _functioning.load(); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    std::uint64_t sourceGroupTotal() const { return _sourceGroups.size(); }
    ALCcontext* openALContext() const { return _context; }
    // The OpenAL name of source table entry `index` (0 when not made).
    std::uint32_t sourceName(int index) const;

private:
    friend class GSSoundSource;

    struct BufferInfo {
        std::uint32_t alBuffer = 0;
        std::int32_t state = GSBufferStateEmpty;
        void* data = nullptr;  // not used
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHertz = 0;
    };
    struct SourceInfo {
        bool usable = false;
        std::uint32_t alSource = 0;
        std::uint32_t attachedBuffer = 0;
    };
    struct SourceGroup {
        int nextSlot = 0;
        int currentSlot = 0;
        int totalSources = 0;
        bool enabled = true;
        bool nonInterruptible = false;
        std::vector<int> slots;  // source index x 2, plus 1 while held
    };

    GSSoundEngine();
    bool setUpOpenAL();  // with _mutexBufferLoad held
    void makeBuffers(int first, int last);
    void makeSources();
    bool defineGroups(const std::vector<int>& totals);
    int pickSource(int sourceGroupId);  // source index, or -1
    bool unloadBufferLocked(int soundId);
    // The OpenAL buffer of a sound id in the table (and ready, if asked).
    bool bufferName(int soundId, bool ready, std::uint32_t* buffer) const;
    // Stops the source if it plays and attaches the buffer; the OpenAL error
    // is left to read.
    void stopAndAttach(std::uint32_t source, std::uint32_t buffer);
    void recordAttachment(int sourceIndex, std::uint32_t buffer);
    // Attaches a sound's buffer to a source (stopping it first). With a
    // sound id outside the table nothing is attached.
    bool attachBuffer(int sourceIndex, int soundId);
    void releaseHeldSource(int sourceIndex);
    void tearDown();

    std::vector<BufferInfo> _buffers;  // guarded by _tableMutex
    std::vector<SourceInfo> _sources;  // attachedBuffer guarded by _tableMutex
    std::vector<SourceGroup> _sourceGroups;
    ALCcontext* _context = nullptr;
    ALCdevice* _device = nullptr;
    float _preMuteGain = 1.0f;
    std::mutex _mutexBufferLoad;        // one load at a time
    mutable std::mutex _tableMutex;     // the buffer table and attachments
    bool _mute = false;
    bool _enabled = true;
    std::atomic<int> _lastErrorCode{0};
    std::atomic<bool> _functioning{false};
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;

    std::mutex _loadersMutex;
    std::vector<std::thread> _loaders;
};

// One source of the engine held by its owner.
class GSSoundSource : public GSAudioInterruptProtocol, public GSAudioTransportProtocol {
public:
    GSSoundSource(std::uint32_t sourceId, int sourceIndex, const std::shared_ptr<GSSoundEngine>& engine);
    ~GSSoundSource() override;
    GSSoundSource(const GSSoundSource&) = delete;
    GSSoundSource& operator=(const GSSoundSource&) = delete;

    float pitch() const;
    void setPitch(float pitch);
    float gain() const;
    void setGain(float gain);
    float pan() const;
    void setPan(float pan);
    bool looping() const;
    void setLooping(bool looping);
    int soundId() const { return _soundId; }
    // Attaches another sound (stopping the source first).
    void setSoundId(int soundId);
    bool isPlaying() const;
    float durationInSeconds() const;
    int lastError() const { return _lastError; }
    std::uint32_t sourceId() const { return _sourceId; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    friend class GSSoundEngine;
    bool check();  // stores the OpenAL error; true when there was none

    int _lastError = 0;
    std::uint32_t _sourceId;
    int _sourceIndex;
    std::weak_ptr<GSSoundEngine> _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

// Objects that share one mute and one enabled state.
class GSAudioInterruptTargetGroup : public GSAudioInterruptProtocol {
public:
    // The new member takes the group's state.
    void addAudioInterruptTarget(const std::shared_ptr<GSAudioInterruptProtocol>& target);
    void removeAudioInterruptTarget(const std::shared_ptr<GSAudioInterruptProtocol>& target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<std::shared_ptr<GSAudioInterruptProtocol>> _children;
};

}  // namespace GxSound
