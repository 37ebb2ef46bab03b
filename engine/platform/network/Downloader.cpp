/*
 * Checks download requests, hands them to the platform transport and sorts its reports into the
 * public callbacks. The constructor connects the transport's two report functions, so the
 * callbacks may be set or replaced later, as each is looked up when a report arrives. Rejected
 * requests never reach the transport.
 */
#include "platform/network/Downloader.h"

#include "platform/network/DownloaderApple.h"

namespace gx {
namespace network {

Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints)
{
    _impl = std::make_unique<DownloaderApple>(hints);
    // The transfer function is left unused, so a memory task's chunks stay in the transport until
    // completion, when reportFinish delivers them as one body.
    _impl->reportProgress = [this](const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                                   int64_t totalBytesExpected, IDownloaderImpl::TransferDataToBuffer&) {
        if (onProgress) onProgress(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    _impl->reportFinish = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                 const std::string& errorText, std::vector<unsigned char>& data) {
        // The error code is tested first, since a failed file task has a storage path too.
        if (errorCode != DownloadTask::ERROR_NO_ERROR) {
            if (onError) onError(task, errorCode, errorCodeInternal, errorText);
        } else if (!task.storagePath.empty()) {
            if (onFileSuccess) onFileSuccess(task);
        } else {
            if (onDataSuccess) onDataSuccess(task, data);
        }
    };
}

Downloader::~Downloader()
{
    // The transport first: nothing reaches the callbacks after this.
    _impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier)
{
    auto task = std::make_shared<DownloadTask>();
    task->url = url;
    task->storagePath = storagePath;
    task->identifier = identifier;

    if (url.empty() || storagePath.empty()) {
        if (onError) onError(*task, DownloadTask::ERROR_INVALID_ARGUMENTS, 0, "URL or storage path is empty.");
        return nullptr;
    }
    std::string fullPath;
    // Only a check: createFileTask resolves the path again. "a/../b.png" passes as "b.png", while
    // "../b.png" fails because no part is left to drop.
    if (!DownloaderApple::resolveStoragePath(storagePath, &fullPath)) {
        if (onError)
            onError(*task, DownloadTask::ERROR_INVALID_ARGUMENTS, 0, "Storage path is outside the writable folder.");
        return nullptr;
    }
    // The transport shares ownership of the task, which keeps it alive until its reports have run.
    task->platformTask = _impl->createPlatformTask(task);
    return task;
}

}  // namespace network
}  // namespace gx
