/*
 * Plays sound effects through OpenAL and manages the buffers and sources they need. A load turns
 * PCM into an OpenAL buffer stored in a table under its sound id; a play looks that buffer up,
 * picks a source from a group, attaches the buffer and starts it. A source can also be lent out as
 * an object that keeps it out of the rotation until the object is destroyed. Loads and unloads run
 * one at a time under _mutexBufferLoad, and the shorter _tableMutex, taken second, guards the
 * table entries. OpenAL keeps its error until it is read, so calls whose result matters clear it
 * first.
 */
#include "audio/SoundEngine.h"

#include "audio/AudioFileReaders.h"
#include "audio/AudioOutput.h"
#include "audio/BufferManager.h"
#include "audio/NotificationCenter.h"

#include "foundation/Log.h"

#include <AL/al.h>

#include <algorithm>

namespace GxSound {

namespace {

// Used when no rate was set, or when the one set is zero or negative.
constexpr float kDefaultMixerRate = 44100.0f;

// Process-wide, shared by every engine. setUpOpenAL writes the rate it settled on back here, so
// later engines start from the same one.
struct MixerRateSetting {
    bool set = false;
    float rate = 0.0f;
};

// The static is built on first use, so a rate may be set before any engine exists.
MixerRateSetting& mixerRateSetting()
{
    static MixerRateSetting setting;
    return setting;
}

// The mixer-rate extension of some OpenAL implementations; looked up once.
using MixerOutputRateFn = ALvoid (*)(const ALdouble);
MixerOutputRateFn mixerOutputRateProc()
{
    // Null where the implementation lacks the function; setUpOpenAL then skips the call.
    static const MixerOutputRateFn proc =
        reinterpret_cast<MixerOutputRateFn>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    return proc;
}

// alGetError returns the stored error and resets it. Calling it before an operation keeps an older
// failure from being blamed on that operation.
void clearALError() { (void)alGetError(); }

// Seconds per byte at 1 Hz, that is 1 / (channels x bytes per sample). Stereo 16-bit has 4 bytes
// per frame, hence 0.25: 176400 bytes at 44100 Hz give 0.25 x 176400 / 44100 = 1 second. An
// unknown format gives 0.
float durationFactor(int format)
{
    switch (format) {
    case AL_FORMAT_MONO8: return 1.0f;
    case AL_FORMAT_MONO16: return 0.5f;
    case AL_FORMAT_STEREO8: return 0.5f;
    case AL_FORMAT_STEREO16: return 0.25f;
    default: return 0.0f;
    }
}

// Muting keeps the gain and writes 0; unmuting writes the kept gain back.
template <typename Gain, typename Write>
void switchMute(bool mute, bool& muted, float& preMuteGain, Gain gain, Write write)
{
    // Without this, a repeated unmute would write an outdated kept gain over the current one:
    // after a mute at 1.0, an unmute and a new gain of 0.3, a second unmute would bring 1.0 back.
    if (mute == muted) return;
    if (mute) {
        // Read before the 0 is written and before the flag changes: once muted is true the gain
        // getters answer with preMuteGain itself.
        preMuteGain = gain();
        write(0.0f);
        muted = true;
    } else {
        muted = false;
        write(preMuteGain);
    }
}

// A bad context makes a failed start worth announcing: the audio manager
// restores the context after an interruption.
void announceIfNoContext()
{
    if (alcGetCurrentContext() == nullptr) NotificationCenter::defaultCenter().post(kGSN_BadAlContext);
}

}  // namespace

// ---- GSSoundEngine ---------------------------------------------------------

void GSSoundEngine::setMixerSampleRate(float rate)
{
    // Takes effect at the next setUpOpenAL that really sets up; an engine already functioning
    // keeps its mixer rate.
    mixerRateSetting().set = true;
    mixerRateSetting().rate = rate;
}

// Uses new because the constructor is private, which make_shared cannot reach. The lock meets
// setUpOpenAL's precondition. Its result is not checked: an engine without a device is still
// returned, and functioning() tells.
std::shared_ptr<GSSoundEngine> GSSoundEngine::create()
{
    std::shared_ptr<GSSoundEngine> engine(new GSSoundEngine());
    std::lock_guard<std::mutex> lock(engine->_mutexBufferLoad);
    engine->setUpOpenAL();
    return engine;
}

// The entries have no OpenAL buffers yet; setUpOpenAL generates them once a context is current.
GSSoundEngine::GSSoundEngine()
{
    _asynchLoadProgress = 0.0f;
    _buffers.resize(kGSInitialBufferTotal);
}

GSSoundEngine::~GSSoundEngine() { tearDown(); }

// Opens device and context, then fills both tables. It may be called again at any time with
// _mutexBufferLoad held: a functioning engine returns at once, and a failed attempt leaves
// _context and _device null so that the next load can retry.
bool GSSoundEngine::setUpOpenAL()
{
    if (_functioning) return true;
    _context = nullptr;
    MixerRateSetting& setting = mixerRateSetting();
    const float rate = setting.set && setting.rate > 0.0f ? setting.rate : kDefaultMixerRate;
    setting.set = true;
    setting.rate = rate;
    // Set before the device is opened, so the mixer starts at this rate.
    if (MixerOutputRateFn proc = mixerOutputRateProc()) proc(rate);

    _device = AudioOutput::acquire(static_cast<int>(rate));
    if (_device == nullptr) return false;
    _context = AudioOutput::createContext(_device);
    if (_context == nullptr || alcMakeContextCurrent(_context) != ALC_TRUE) {
        gx::log("GSSoundEngine: cannot make an OpenAL context (error 0x%x)", alcGetError(_device));
        AudioOutput::destroyContext(_context);
        AudioOutput::release(_device);
        _context = nullptr;
        _device = nullptr;
        return false;
    }

    {
        // Generating names needs the current context made above. On a retry this covers the
        // table's whole present size, not just the initial 64 entries.
        std::lock_guard<std::mutex> lock(_tableMutex);
        makeBuffers(0, static_cast<int>(_buffers.size()) - 1);
        makeSources();
    }
    clearALError();
    // One group with every source is the default, so group 0 can be played without calling
    // defineSourceGroups.
    if (_sourceTotal > 0) defineGroups({_sourceTotal});
    _preMuteGain = 1.0f;
    alGetListenerf(AL_GAIN, &_preMuteGain);
    _mute = false;
    _enabled = true;

    // Probes whether a source's gain can be read back. readBack starts at 0, so a getter that
    // writes nothing fails the test. Exact comparison is intended: both sides are the same float
    // constant.
    _getGainWorks = false;
    if (_sourceTotal > 0) {
        const ALuint first = _sources[0].alSource;
        alSourcef(first, AL_GAIN, 0.0f);
        alSourcef(first, AL_GAIN, 0.7f);
        ALfloat readBack = 0.0f;
        alGetSourcef(first, AL_GAIN, &readBack);
        _getGainWorks = readBack == 0.7f;
    }
    clearALError();
    _functioning = true;
    return true;
}

// Fills entries first to last, both included, replacing what they held; the caller holds
// _tableMutex. A failure marks just that entry as failed and the loop goes on, since a later load
// of that id asks for a new name.
void GSSoundEngine::makeBuffers(int first, int last)
{
    clearALError();
    for (int i = first; i <= last; ++i) {
        BufferInfo& entry = _buffers[static_cast<size_t>(i)];
        ALuint name = 0;
        alGenBuffers(1, &name);
        entry = BufferInfo();
        entry.alBuffer = name;
        entry.state = alGetError() != AL_NO_ERROR ? GSBufferStateFailed : GSBufferStateEmpty;
    }
}

// Makes sources until OpenAL refuses one or 32 exist. The usable ones therefore sit at indexes 0
// to _sourceTotal - 1 without gaps, which defineGroups relies on when it hands out consecutive
// indexes.
void GSSoundEngine::makeSources()
{
    _sources.assign(kGSMaxSources, SourceInfo());
    _sourceTotal = 0;
    clearALError();
    for (int i = 0; i < kGSMaxSources; ++i) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(name, AL_BUFFER, 0);
        // A source that cannot take even the null buffer is given back and ends the search like a
        // refused one.
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            clearALError();
            break;
        }
        _sources[static_cast<size_t>(i)].usable = true;
        _sources[static_cast<size_t>(i)].alSource = name;
        ++_sourceTotal;
    }
}

std::uint32_t GSSoundEngine::sourceName(int index) const
{
    if (index < 0 || index >= static_cast<int>(_sources.size()) || !_sources[static_cast<size_t>(index)].usable)
        return 0;
    return _sources[static_cast<size_t>(index)].alSource;
}

// ---- buffers -----------------------------------------------------------------

bool GSSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = GSUtilities::fullPathFromRelativePath(filePath);
    GSPcmData pcm;
    std::string reason;
    const bool decoded = GSLoadAudioFileForOpenAL(path, &pcm, &reason);
    // A file that decodes to zero samples counts as a failure too.
    if (!decoded || pcm.bytes.empty()) {
        // An empty path is a name the file utilities did not find: the
        // caller has said so.
        if (!path.empty())
            gx::log("GSSoundEngine: cannot load %s: %s", path.c_str(), decoded ? "no samples" : reason.c_str());
        // Null data marks the entry as failed and grows the table if the id is past its end, so
        // bufferState answers for this id afterwards.
        loadBufferFromData(soundId, nullptr, 0, 0, 0);
        return false;
    }
    return loadBufferFromData(soundId, pcm.bytes.data(), pcm.format, pcm.size(), pcm.frequency);
}

bool GSSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq)
{
    // Held for the whole load, so the steps below can release _tableMutex in between without
    // another load or unload changing the entry.
    std::lock_guard<std::mutex> load(_mutexBufferLoad);
    // Retries the setup if no device opened earlier; does nothing on a functioning engine.
    setUpOpenAL();
    if (!_functioning || soundId < 0) return false;
    if (soundId >= kGSMaxBufferTotal) {
        gx::log("GSSoundEngine: sound id %d is past the largest table (%d entries)", soundId, kGSMaxBufferTotal);
        return false;
    }
    ALuint buffer = 0;
    {
        std::lock_guard<std::mutex> lock(_tableMutex);
        const int total = static_cast<int>(_buffers.size());
        if (soundId >= total) {
            const int missing = soundId + 1 - total;
            // Rounds the missing entries up to steps of 16. With 64 entries, id 100 misses 37,
            // which becomes 48, so the table grows to 112. The start size and the limit of 65536
            // are both multiples of 16, so the rounding cannot pass the limit.
            const int grown = total + (missing + kGSBufferTableGrowth - 1) / kGSBufferTableGrowth * kGSBufferTableGrowth;
            _buffers.resize(static_cast<size_t>(grown));
            makeBuffers(total, grown - 1);
        }
        // Checked after the growth, so the entry exists and can carry the failed state.
        if (soundData == nullptr) {
            _buffers[static_cast<size_t>(soundId)].state = GSBufferStateFailed;
            return false;
        }
    }
    // bufferState and unloadBufferLocked take _tableMutex themselves and it is not recursive, so
    // it must not be held here. Ready and failed entries both get a fresh buffer; an empty one is
    // used as it is.
    std::int32_t state = bufferState(soundId);
    if (state != GSBufferStateEmpty && !unloadBufferLocked(soundId)) return false;
    {
        std::lock_guard<std::mutex> lock(_tableMutex);
        buffer = _buffers[static_cast<size_t>(soundId)].alBuffer;
    }
    // The upload runs without _tableMutex, so plays and queries of other sounds need not wait
    // while a large sound is copied.
    clearALError();
    alBufferData(buffer, format, soundData, size, freq);
    const ALenum error = alGetError();
    _lastErrorCode = error;

    std::lock_guard<std::mutex> lock(_tableMutex);
    BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    if (error != AL_NO_ERROR) {
        entry.state = GSBufferStateFailed;
        return false;
    }
    // The sizes and the ready state change under one lock, so a reader that sees the state as
    // ready also sees the matching format, size and frequency.
    entry.format = format;
    entry.sizeInBytes = size;
    entry.frequencyInHertz = freq;
    entry.state = GSBufferStateReady;
    return true;
}

bool GSSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::mutex> load(_mutexBufferLoad);
    return unloadBufferLocked(soundId);
}

// Empties an entry by deleting its buffer and generating a new one under the same id. The caller
// holds _mutexBufferLoad. An id outside the table gives false and changes nothing.
bool GSSoundEngine::unloadBufferLocked(int soundId)
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    bool ok = true;
    // OpenAL refuses to delete a buffer that is attached to a source, and a source keeps its
    // buffer after playback ends. So each source recorded with this buffer is stopped and detached
    // first, held sources included.
    for (SourceInfo& source : _sources) {
        if (!source.usable || source.attachedBuffer != entry.alBuffer) continue;
        clearALError();
        alSourceStop(source.alSource);
        alSourcei(source.alSource, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR)
            source.attachedBuffer = 0;
        else
            ok = false;
    }
    clearALError();
    alDeleteBuffers(1, &entry.alBuffer);
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    // Covers both the deletion and the generation, as OpenAL keeps the first error until it is
    // read.
    const ALenum error = alGetError();
    // Drops the old format, size and frequency along with the buffer.
    entry = BufferInfo();
    entry.alBuffer = fresh;
    if (error != AL_NO_ERROR || !ok) {
        _lastErrorCode = error;
        entry.state = GSBufferStateFailed;
        return false;
    }
    entry.state = GSBufferStateEmpty;
    return true;
}

bool GSSoundEngine::validateBufferId(int soundId) const { return bufferState(soundId) == GSBufferStateReady; }

std::int32_t GSSoundEngine::bufferState(int soundId) const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return GSBufferStateFailed;
    return _buffers[static_cast<size_t>(soundId)].state;
}

int GSSoundEngine::bufferTotal() const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    return static_cast<int>(_buffers.size());
}

// Gives -1 for an id that is not ready, but 0 for a ready one whose frequency is not positive,
// which also avoids a division by zero.
float GSSoundEngine::bufferDurationInSeconds(int soundId) const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return -1.0f;
    const BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    if (entry.state != GSBufferStateReady) return -1.0f;
    if (entry.frequencyInHertz <= 0) return 0.0f;
    return durationFactor(entry.format) * static_cast<float>(entry.sizeInBytes) /
           static_cast<float>(entry.frequencyInHertz);
}

int GSSoundEngine::bufferSizeInBytes(int soundId) const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return -1;
    const BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    return entry.state == GSBufferStateReady ? entry.sizeInBytes : -1;
}

int GSSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return -1;
    const BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    return entry.state == GSBufferStateReady ? entry.frequencyInHertz : -1;
}

void GSSoundEngine::loadBuffersAsynchronously(const std::vector<std::shared_ptr<GSBufferLoadRequest>>& loadRequests)
{
    std::lock_guard<std::mutex> lock(_loadersMutex);
    // Reset before the thread starts, so it cannot overwrite progress the new loader reports.
    _asynchLoadProgress = 0.0f;
    auto loader = std::make_shared<GSAsynchBufferLoader>(loadRequests, this);
    // The engine waits for its loaders before it goes.
    _loaders.emplace_back([loader] { loader->main(); });
}

// ---- groups ------------------------------------------------------------------

bool GSSoundEngine::defineSourceGroups(const gx::ValueVector& sourceGroupDefinitions)
{
    std::vector<int> totals;
    for (const gx::Value& value : sourceGroupDefinitions) {
        switch (value.getType()) {
        case gx::Value::Type::BYTE:
        case gx::Value::Type::INTEGER:
        case gx::Value::Type::UNSIGNED:
        case gx::Value::Type::FLOAT:
        case gx::Value::Type::DOUBLE:
        case gx::Value::Type::BOOLEAN: totals.push_back(value.asInt()); break;
        // The 0 makes defineGroups reject the whole definition.
        default: totals.push_back(0); break;
        }
    }
    return defineGroups(totals);
}

bool GSSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total)
{
    if (sourceGroupDefinitions == nullptr || total < 0) return false;
    return defineGroups(std::vector<int>(sourceGroupDefinitions, sourceGroupDefinitions + total));
}

// Checks every count before it touches the present groups, so a rejected definition leaves them as
// they were. An empty list is accepted and leaves no groups, after which playSound returns
// kGSNoSource for a ready sound.
bool GSSoundEngine::defineGroups(const std::vector<int>& totals)
{
    long sum = 0;
    for (int count : totals) {
        if (count < 1) {
            gx::log("GSSoundEngine: a source group needs at least one source");
            return false;
        }
        sum += count;
    }
    if (sum > _sourceTotal) {
        gx::log("GSSoundEngine: the source groups ask for %ld sources, %d exist", sum, _sourceTotal);
        return false;
    }
    // New groups start enabled and interruptible with their rotation at slot 0; settings of the
    // old ones are not carried over.
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    int sourceIndex = 0;
    for (int count : totals) {
        SourceGroup group;
        group.totalSources = count;
        // The index is doubled to leave bit 0 for the held mark. Counts {4, 2} give slots {0, 2,
        // 4, 6} and {8, 10}, so sources 0 to 3 and 4 to 5.
        for (int i = 0; i < count; ++i) group.slots.push_back((sourceIndex++) * 2);
        _sourceGroups.push_back(std::move(group));
    }
    return true;
}

void GSSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void GSSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].enabled = enabled;
    // The flag just blocks new plays through playSound, so sounds already running have to be
    // stopped here.
    if (!enabled) stopSourceGroup(sourceGroupId);
}

bool GSSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return false;
    return _sourceGroups[static_cast<size_t>(sourceGroupId)].enabled;
}

void GSSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    // Shifting drops the held bit, so held sources of the group are stopped as well.
    for (int slot : _sourceGroups[static_cast<size_t>(sourceGroupId)].slots)
        alSourceStop(_sources[static_cast<size_t>(slot >> 1)].alSource);
    clearALError();
}

// Goes round the group once from nextSlot and returns the first source it may use. With 4 slots
// and nextSlot 2 the order is 2, 3, 0, 1. Held sources are skipped; playing ones are skipped just
// in a non-interruptible group, otherwise their sound is cut off by the caller. Returns -1 when
// none is left or the group does not exist.
int GSSoundEngine::pickSource(int sourceGroupId)
{
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return -1;
    SourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    const int total = group.totalSources;
    for (int k = 0; k < total; ++k) {
        const int slot = (group.nextSlot + k) % total;
        group.currentSlot = slot;
        const int value = group.slots[static_cast<size_t>(slot)];
        if ((value & 1) != 0) continue;  // held
        const int sourceIndex = value >> 1;
        if (group.nonInterruptible) {
            ALint state = AL_STOPPED;
            alGetSourcei(_sources[static_cast<size_t>(sourceIndex)].alSource, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) continue;
        }
        // Advanced on success alone, so a failed search leaves the rotation where it was.
        group.nextSlot = (slot + 1) % total;
        return sourceIndex;
    }
    return -1;
}

// ---- playing -----------------------------------------------------------------

std::uint32_t GSSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // The checks decide which code the caller gets: a disabled engine, a sound that is not ready
    // or a disabled group is refused, while an unknown or fully occupied group reports no source.
    if (!_enabled || !_functioning) return kGSPlayRefused;
    ALuint buffer = 0;
    if (!bufferName(soundId, true, &buffer)) return kGSPlayRefused;
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return kGSNoSource;
    if (!_sourceGroups[static_cast<size_t>(sourceGroupId)].enabled) return kGSPlayRefused;

    const int sourceIndex = pickSource(sourceGroupId);
    if (sourceIndex < 0) return kGSNoSource;
    const ALuint source = _sources[static_cast<size_t>(sourceIndex)].alSource;

    stopAndAttach(source, buffer);
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the x coordinate of the source. OpenAL positions mono buffers; stereo data plays
    // without spatialization, so pan has no effect on it.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    clearALError();
    alSourcePlay(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        _lastErrorCode = error;
        announceIfNoContext();
        return kGSNoSource;
    }
    // Lets unloadBufferLocked find this source when the sound is unloaded.
    recordAttachment(sourceIndex, buffer);
    return source;
}

// Copies the name out under the lock. *buffer is left untouched when the answer is false.
bool GSSoundEngine::bufferName(int soundId, bool ready, std::uint32_t* buffer) const
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    const BufferInfo& entry = _buffers[static_cast<size_t>(soundId)];
    if (ready && entry.state != GSBufferStateReady) return false;
    *buffer = entry.alBuffer;
    return true;
}

void GSSoundEngine::stopAndAttach(std::uint32_t source, std::uint32_t buffer)
{
    // Cleared here so that the error the caller reads afterwards belongs to these calls. OpenAL
    // does not accept a new buffer on a playing source, hence the stop before the attachment.
    clearALError();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}

void GSSoundEngine::recordAttachment(int sourceIndex, std::uint32_t buffer)
{
    std::lock_guard<std::mutex> lock(_tableMutex);
    _sources[static_cast<size_t>(sourceIndex)].attachedBuffer = buffer;
}

bool GSSoundEngine::attachBuffer(int sourceIndex, int soundId)
{
    ALuint buffer = 0;
    // The sound need not be ready: a held source may take an entry that has no data yet.
    if (!bufferName(soundId, false, &buffer)) return false;
    stopAndAttach(_sources[static_cast<size_t>(sourceIndex)].alSource, buffer);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        _lastErrorCode = error;
        return false;
    }
    recordAttachment(sourceIndex, buffer);
    return true;
}

std::shared_ptr<GSSoundSource> GSSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning) return nullptr;
    const int sourceIndex = pickSource(sourceGroupId);
    if (sourceIndex < 0) return nullptr;
    // Built before the buffer is attached, so that an early return destroys it and its destructor
    // clears the held bit. The index into the groups below is valid because pickSource has checked
    // it.
    auto held = std::make_shared<GSSoundSource>(_sources[static_cast<size_t>(sourceIndex)].alSource, sourceIndex,
                                                shared_from_this());
    alGetSourcef(held->_sourceId, AL_GAIN, &held->_preMuteGain);
    for (int& slot : _sourceGroups[static_cast<size_t>(sourceGroupId)].slots) {
        if ((slot >> 1) == sourceIndex && (slot & 1) == 0) {
            slot |= 1;
            break;
        }
    }
    if (!attachBuffer(sourceIndex, soundId)) return nullptr;  // the object goes and frees the source
    held->_soundId = soundId;
    // The source may still carry settings from an earlier play, so all four are put back to
    // neutral.
    held->setPitch(1.0f);
    held->setPan(0.0f);
    held->setGain(1.0f);
    held->setLooping(false);
    return held;
}

// Clears the held bit so pickSource can use the source again. It does not stop playback, and does
// nothing if no slot holds this source.
void GSSoundEngine::releaseHeldSource(int sourceIndex)
{
    for (SourceGroup& group : _sourceGroups) {
        for (int& slot : group.slots) {
            if ((slot >> 1) == sourceIndex && (slot & 1) != 0) {
                slot &= ~1;
                return;
            }
        }
    }
}

void GSSoundEngine::stopSound(std::uint32_t sourceId)
{
    if (!_functioning) return;
    alSourceStop(sourceId);
    clearALError();
}

void GSSoundEngine::pauseSound(std::uint32_t sourceId)
{
    if (!_functioning) return;
    alSourcePause(sourceId);
    clearALError();
}

void GSSoundEngine::resumeSound(std::uint32_t sourceId)
{
    if (!_functioning) return;
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Playing a source that already plays would restart it from the beginning, and a stopped one
    // would start over, so the state is checked first.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    clearALError();
}

void GSSoundEngine::stopAllSounds()
{
    for (const SourceInfo& source : _sources)
        if (source.usable) alSourceStop(source.alSource);
    clearALError();
}

void GSSoundEngine::pauseAllSounds()
{
    for (const SourceInfo& source : _sources)
        if (source.usable) alSourcePause(source.alSource);
    clearALError();
}

void GSSoundEngine::resumeAllSounds()
{
    // Makes no difference between sources paused by pauseAllSounds and those paused singly: both
    // resume.
    for (const SourceInfo& source : _sources) {
        if (!source.usable) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(source.alSource, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(source.alSource);
    }
    clearALError();
}

float GSSoundEngine::masterGain() const
{
    // While muted the listener gain is 0, so the kept value is reported instead.
    if (_mute) return _preMuteGain;
    ALfloat gain = _preMuteGain;
    alGetListenerf(AL_GAIN, &gain);
    clearALError();
    return gain;
}

void GSSoundEngine::setMasterGain(float gain)
{
    if (_mute) {
        // Stays silent for now; the unmute writes this value to the listener.
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
    clearALError();
}

void GSSoundEngine::setMute(bool mute)
{
    switchMute(mute, _mute, _preMuteGain, [this] { return masterGain(); },
               [](float gain) {
                   alListenerf(AL_GAIN, gain);
                   clearALError();
               });
}

void GSSoundEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stopAllSounds();
}

// Releases in the reverse order of setUpOpenAL. Does nothing more than join the loaders if no
// context was ever made.
void GSSoundEngine::tearDown()
{
    std::vector<std::thread> loaders;
    {
        std::lock_guard<std::mutex> lock(_loadersMutex);
        // Swapped out so the joins run without _loadersMutex. They come first because the loaders
        // were given a plain pointer to this engine and must end before its tables go.
        loaders.swap(_loaders);
    }
    for (std::thread& loader : loaders) loader.join();
    if (_context == nullptr) return;
    {
        // The context may not be current (an interruption gave it up).
        ScopedThreadContext scope(_context);
        stopAllSounds();
        _sourceGroups.clear();
        for (SourceInfo& source : _sources) {
            if (!source.usable) continue;
            // Sources are detached and deleted before the buffers, since OpenAL keeps an attached
            // buffer from being deleted.
            alSourcei(source.alSource, AL_BUFFER, 0);
            alDeleteSources(1, &source.alSource);
        }
        for (BufferInfo& entry : _buffers)
            if (entry.alBuffer != 0) alDeleteBuffers(1, &entry.alBuffer);
        clearALError();
        _sources.clear();
        _buffers.clear();
    }
    // A context must not be current when it is destroyed.
    if (alcGetCurrentContext() == _context) alcMakeContextCurrent(nullptr);
    AudioOutput::destroyContext(_context);
    _context = nullptr;
    AudioOutput::release(_device);
    _device = nullptr;
    _functioning = false;
}

// ---- GSSoundSource -----------------------------------------------------------

GSSoundSource::GSSoundSource(std::uint32_t sourceId, int sourceIndex, const std::shared_ptr<GSSoundEngine>& engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine)
{
}

GSSoundSource::~GSSoundSource()
{
    // The weak pointer lets a held source outlive its engine; there is then nothing to give back.
    if (std::shared_ptr<GSSoundEngine> engine = _engine.lock()) engine->releaseHeldSource(_sourceIndex);
}

// Reading also resets the error, so the setters and transport calls clear it first and _lastError
// then describes that one call.
bool GSSoundSource::check()
{
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

float GSSoundSource::pitch() const
{
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    return value;
}

void GSSoundSource::setPitch(float pitch)
{
    clearALError();
    alSourcef(_sourceId, AL_PITCH, pitch);
    check();
}

float GSSoundSource::gain() const
{
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    return value;
}

void GSSoundSource::setGain(float gain)
{
    // The value is kept for the unmute, and _lastError stays unchanged as OpenAL is not called.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    clearALError();
    alSourcef(_sourceId, AL_GAIN, gain);
    check();
}

float GSSoundSource::pan() const
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    return x;
}

void GSSoundSource::setPan(float pan)
{
    clearALError();
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    check();
}

bool GSSoundSource::looping() const
{
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    return value == AL_TRUE;
}

void GSSoundSource::setLooping(bool looping)
{
    clearALError();
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    check();
}

void GSSoundSource::setSoundId(int soundId)
{
    std::shared_ptr<GSSoundEngine> engine = _engine.lock();
    // On failure, or once the engine is gone, the old sound id is kept.
    if (engine && engine->attachBuffer(_sourceIndex, soundId)) _soundId = soundId;
}

bool GSSoundSource::isPlaying() const
{
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float GSSoundSource::durationInSeconds() const
{
    std::shared_ptr<GSSoundEngine> engine = _engine.lock();
    // Also -1 when the engine is gone or the sound is not ready.
    return engine ? engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

bool GSSoundSource::play()
{
    // Returns false without touching _lastError, which sets a disabled source apart from a failed
    // OpenAL call.
    if (!_enabled) return false;
    clearALError();
    alSourcePlay(_sourceId);
    if (check()) return true;
    announceIfNoContext();
    return false;
}

bool GSSoundSource::pause()
{
    clearALError();
    alSourcePause(_sourceId);
    return check();
}

bool GSSoundSource::stop()
{
    clearALError();
    alSourceStop(_sourceId);
    return check();
}

bool GSSoundSource::rewind()
{
    clearALError();
    alSourceRewind(_sourceId);
    return check();
}

void GSSoundSource::setMute(bool mute)
{
    switchMute(mute, _mute, _preMuteGain, [this] { return gain(); },
               [this](float gain) {
                   clearALError();
                   alSourcef(_sourceId, AL_GAIN, gain);
                   check();
               });
}

void GSSoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling again does not restart the sound; the owner has to call play().
    if (!enabled) stop();
}

// ---- GSAudioInterruptTargetGroup -----------------------------------------------

void GSAudioInterruptTargetGroup::addAudioInterruptTarget(const std::shared_ptr<GSAudioInterruptProtocol>& target)
{
    if (!target) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    // The group shares ownership of its members. Adding a target twice stores it twice.
    _children.push_back(target);
}

void GSAudioInterruptTargetGroup::removeAudioInterruptTarget(const std::shared_ptr<GSAudioInterruptProtocol>& target)
{
    // Removes every entry of the target. It keeps the mute and enabled state it had in the group.
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void GSAudioInterruptTargetGroup::setMute(bool mute)
{
    // Compares with the group's own flag, not the members'. A member unmuted on its own in a muted
    // group stays unmuted until the group's state really changes.
    if (mute == _mute) return;
    _mute = mute;
    for (const auto& child : _children) child->setMute(mute);
}

void GSAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (const auto& child : _children) child->setEnabled(enabled);
}

}  // namespace GxSound
