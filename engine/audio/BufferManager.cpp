/*
 * Maps file paths to small integer sound ids and has the sound engine load or unload the buffer
 * behind each id. The manager keeps ids dense by reusing freed ones, while the loader works
 * through requests whose ids were chosen beforehand, publishing progress on the engine and posting
 * a notification at the end.
 */
#include "audio/BufferManager.h"

#include "audio/NotificationCenter.h"
#include "audio/SoundEngine.h"

namespace GxSound {

GSBufferManager::GSBufferManager(GSSoundEngine* soundEngine) : _soundEngine(soundEngine)
{
    _loadedBuffers.reserve(64);
}

int GSBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create) return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        // The id freed last is reused first: with 0, 1 and 2 loaded, releasing 1 makes the next
        // new file 1, not 3.
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine == nullptr || !_soundEngine->loadBuffer(soundId, filePath)) {
        _freedBuffers.push_back(soundId);
        return -1;
    }
    _loadedBuffers[filePath] = soundId;
    return soundId;
}

void GSBufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId < 0) return;
    if (_soundEngine != nullptr) (void)_soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

GSAsynchBufferLoader::GSAsynchBufferLoader(std::vector<std::shared_ptr<GSBufferLoadRequest>> loadRequests,
                                           GSSoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine)
{
}

void GSAsynchBufferLoader::main()
{
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty()) {
        const float step = 1.0f / static_cast<float>(_loadRequests.size());
        for (const auto& request : _loadRequests) {
            // A null request loads nothing but still counts as a step; four requests add 0.25
            // each.
            if (request) _soundEngine->loadBuffer(request->soundId(), request->filePath());
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
        }
    }
    // Covers an empty list and any rounding error in the summed steps.
    _soundEngine->setAsynchLoadProgress(1.0f);
    NotificationCenter::defaultCenter().post(kGSN_AsynchLoadComplete);
}

}  // namespace GxSound
