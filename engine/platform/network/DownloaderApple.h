// The downloader's transport over the host's HTTP session. The session runs
// the transfers on its own thread; every event is handed to the main thread
// through the scheduler's function queue, so all state here is the main
// thread's.
#pragma once

#include "platform/network/Downloader.h"

#include "host/HttpSession.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx {

class Scheduler;

namespace network {

class DownloaderAppleImpl;

// The session transfer of a task: one of the two is set.
class DownloadTaskApple : public IDownloadTask {
public:
    // Leaves the transfer alone.
    ~DownloadTaskApple() override = default;

    host::HttpSession::TaskId dataTask = 0;
    host::HttpSession::TaskId downloadTask = 0;
};

class DownloaderApple : public IDownloaderImpl {
public:
    explicit DownloaderApple(const DownloaderHints& hints);
    // Stops every transfer (file tasks leave resume data) and reports no
    // more.
    ~DownloaderApple() override;

    std::unique_ptr<IDownloadTask> createPlatformTask(const std::shared_ptr<const DownloadTask>& task) override;

    // Where a storage path puts the file: an absolute path as it is
    // ("file://" followed by one counts too), a relative one inside the
    // writable folder. False for a relative path that leaves that folder or
    // names the folder itself, and for anything holding a NUL.
    static bool resolveStoragePath(const std::string& storagePath, std::string* fullPath);

private:
    std::shared_ptr<DownloaderAppleImpl> _impl;
};

// What is gathered for one task while its transfer runs.
class DownloadTaskWrapper {
public:
    explicit DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task);

    const DownloadTask& get() const { return *_task; }

    // Keeps the chunk and counts its bytes as received.
    void addData(std::vector<unsigned char> chunk);
    // Copies kept chunks, whole and in order, while they fit into `length`
    // bytes; drops what was copied and returns the count.
    int64_t transferDataToBuffer(void* buffer, int64_t length);

    int64_t getBytesReceived() const { return _bytesReceived; }
    void setBytesReceived(int64_t bytes) { _bytesReceived = bytes; }
    int64_t getTotalBytesReceived() const { return _totalBytesReceived; }
    void setTotalBytesReceived(int64_t bytes) { _totalBytesReceived = bytes; }

private:
    std::shared_ptr<const DownloadTask> _task;
    std::deque<std::vector<unsigned char>> _dataArray;
    int64_t _bytesReceived = 0;       // received and not handed over
    int64_t _totalBytesReceived = 0;  // received in all
};

// Runs the tasks of one downloader on one session.
class DownloaderAppleImpl : public std::enable_shared_from_this<DownloaderAppleImpl> {
public:
    static std::shared_ptr<DownloaderAppleImpl> create(DownloaderApple* outer, const DownloaderHints& hints);
    ~DownloaderAppleImpl();

    const DownloaderHints& getHints() const { return _hints; }

    // Make the session transfer of a task and start it, or queue it when
    // countOfMaxProcessingTasks transfers are running.
    host::HttpSession::TaskId createDataTask(const std::shared_ptr<const DownloadTask>& task);
    host::HttpSession::TaskId createFileTask(const std::shared_ptr<const DownloadTask>& task);

    // Cancels everything, file tasks producing resume data, and stops
    // reporting.
    void doDestroy();

private:
    struct Entry {
        std::unique_ptr<DownloadTaskWrapper> wrapper;
        std::string destination;  // file tasks: the full storage path
        bool started = false;
    };

    DownloaderAppleImpl(DownloaderApple* outer, const DownloaderHints& hints);

    // The session's callbacks of a transfer, each handing its event to the
    // main thread; *id is the transfer's id by the time one arrives.
    host::HttpSession::Callbacks callbacksFor(bool toFile, const std::shared_ptr<host::HttpSession::TaskId>& id);
    host::HttpSession::Request requestFor(const DownloadTask& task) const;
    void startOrQueue(host::HttpSession::TaskId id);
    void startNextTasks();

    // Session events, on the main thread.
    void didReceiveData(host::HttpSession::TaskId id, std::vector<unsigned char> chunk, int64_t expected);
    void didWriteData(host::HttpSession::TaskId id, int64_t bytesWritten, int64_t totalBytesWritten,
                      int64_t totalBytesExpected);
    void didResumeAtOffset(host::HttpSession::TaskId id, int64_t offset, int64_t expectedTotalBytes);
    void didFinishDownloadingToURL(host::HttpSession::TaskId id, const std::string& location, long status);
    void didCompleteWithError(host::HttpSession::TaskId id, const host::HttpSession::Result& result);

    DownloaderApple* _outer;
    DownloaderHints _hints;
    std::deque<host::HttpSession::TaskId> _taskQueue;  // waiting to start, oldest first
    size_t _running = 0;
    std::unique_ptr<host::HttpSession> _downloadSession;
    std::map<host::HttpSession::TaskId, Entry> _taskDict;
    Scheduler* _mainQueue;  // retained
};

}  // namespace network
}  // namespace gx
