// Fetching files over HTTP in the background, with progress and the outcome
// reported through callbacks on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace network {

// Settings of a downloader; the defaults are {6, 45, ".tmp"}.
struct DownloaderHints {
    // How many transfers may run at once; later tasks wait for a free place.
    uint32_t countOfMaxProcessingTasks = 6;
    // Seconds without any byte arriving after which a transfer fails; 0
    // means the platform's default (60).
    uint32_t timeoutInSeconds = 45;
    // Appended to the storage path to name the resume-data file; an empty
    // suffix means no resume data is read or kept.
    std::string tempFileNameSuffix = ".tmp";
    // A transfer that receives fewer than lowSpeedBytesPerSecond bytes a
    // second, over a period of lowSpeedPeriodMs, fails as one that times
    // out does. 0 in either means the platform's floor (1 KiB a second over
    // 30 s).
    uint32_t lowSpeedBytesPerSecond = 0;
    uint32_t lowSpeedPeriodMs = 0;
};

// The transport's record of one transfer.
class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

// One request, shared between the caller and the downloader.
class DownloadTask {
public:
    static constexpr int ERROR_NO_ERROR = 0;
    static constexpr int ERROR_INVALID_ARGUMENTS = -1;  // empty URL or unusable storage path
    static constexpr int ERROR_FILE_OPERATION = -2;     // the file cannot be put at the storage path
    static constexpr int ERROR_TRANSFER_FAILED = -3;    // transport error, or an HTTP status of 400 or more

    DownloadTask() = default;
    virtual ~DownloadTask() = default;

    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    std::string identifier;  // the caller's tag
    std::string url;
    std::string storagePath;  // empty for a task that keeps the body in memory
    std::unique_ptr<IDownloadTask> platformTask;
};

// A transport: runs the transfers of one downloader and reports through the
// two functions, on the main thread.
class IDownloaderImpl {
public:
    // The transfer function hands over received bytes of a memory task: it
    // copies whole chunks into the buffer while they fit and returns the
    // count; empty for file tasks.
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t length)>;

    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>
        reportProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorText,
                       std::vector<unsigned char>& data)>
        reportFinish;

    IDownloaderImpl() = default;
    virtual ~IDownloaderImpl() = default;

    virtual std::unique_ptr<IDownloadTask> createPlatformTask(const std::shared_ptr<const DownloadTask>& task) = 0;
};

class Downloader {
public:
    // The default hints.
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    // Stops every transfer. Interrupted file tasks leave resume data that a
    // later task for the same storage path continues from.
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // A task that stores the body at `storagePath`: an absolute path, or one
    // relative to the writable folder (which it cannot leave). Reports run
    // later, on the main thread, whether or not the caller keeps the handle.
    // With an empty URL or an unusable storage path, onError runs at once
    // (ERROR_INVALID_ARGUMENTS) and the handle is empty.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                                               const std::string& identifier = "");

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataSuccess;
    std::function<void(const DownloadTask& task)> onFileSuccess;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorText)>
        onError;

private:
    std::unique_ptr<IDownloaderImpl> _impl;
};

}  // namespace network
}  // namespace gx
