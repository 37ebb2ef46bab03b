// Sound files to sound ids: the buffer manager loads each file once into the
// engine's buffer table; the asynchronous loader loads a list of files on a
// worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace GxSound {

class GSSoundEngine;

class GSBufferManager {
public:
    // The engine is not owned; it outlives the manager.
    explicit GSBufferManager(GSSoundEngine* soundEngine);

    // The sound id of a file: the one it was given, else (with create) a
    // free id loaded from the file; -1 when the file is unknown without
    // create, or cannot be loaded (the id is given back, and the next
    // request tries again).
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads a known file's buffer and gives its id back.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    GSSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

class GSBufferLoadRequest {
public:
    GSBufferLoadRequest(int soundId, const std::string& filePath) : _filePath(filePath), _soundId(soundId) {}
    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    const std::string _filePath;
    const int _soundId;
};

// The work of one asynchronous load, run on its own thread.
class GSAsynchBufferLoader {
public:
    GSAsynchBufferLoader(std::vector<std::shared_ptr<GSBufferLoadRequest>> loadRequests, GSSoundEngine* soundEngine);
    void main();

private:
    std::vector<std::shared_ptr<GSBufferLoadRequest>> _loadRequests;
    GSSoundEngine* _soundEngine;
};

}  // namespace GxSound
