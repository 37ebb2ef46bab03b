#include "platform/network/DownloaderApple.h"

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/StringUtils.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gx {
namespace network {

using host::HttpSession;

namespace {

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies `from` into a new file beside `to` and renames it over `to`: the
// old file stays whole until the new one is complete. errno on failure.
bool copyIntoPlace(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string name;
    int out = HttpSession::createPartialFile(folderOf(to), &name);
    if (out < 0) {
        int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int err = errno;
    if (ok && ::fsync(out) != 0) ok = false, err = errno;
    if (::close(out) != 0 && ok) ok = false, err = errno;
    ::close(in);
    if (ok && ::rename(name.c_str(), to.c_str()) != 0)
        ok = false, err = errno;
    if (!ok) {
        ::unlink(name.c_str());
        errno = err;
    }
    return ok;
}

// Puts the downloaded file at the destination, replacing what was there in
// one step. errno on failure.
bool placeFile(const std::string& location, const std::string& destination)
{
    if (::rename(location.c_str(), destination.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    return copyIntoPlace(location, destination);
}

// Writes resume data next to the target, making the folder when needed.
void writeResumeData(const std::string& path, const std::vector<unsigned char>& data)
{
    if (data.empty()) return;
    const std::string folder = folderOf(path);
    if (!host::fileExists(folder) && !host::createDirectories(folder)) return;
    if (!host::isDirectory(folder)) return;
    host::writeFileAtomically(path, data.data(), data.size(), 0600);
}

// The body file of a finished file transfer, held until its report has
// run; what is still at its path then was not taken, and goes.
struct FinishedBody {
    explicit FinishedBody(const std::string& bodyPath) : path(bodyPath), hold(bodyPath) {}
    ~FinishedBody()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    FinishedBody(const FinishedBody&) = delete;
    FinishedBody& operator=(const FinishedBody&) = delete;

    const std::string path;
    const host::EntryHold hold;  // let go after the unlink
};

bool readFile(const std::string& path, std::vector<unsigned char>* out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out->insert(out->end(), buffer, buffer + n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

// ---- DownloaderApple -------------------------------------------------------

DownloaderApple::DownloaderApple(const DownloaderHints& hints) : _impl(DownloaderAppleImpl::create(this, hints)) {}

DownloaderApple::~DownloaderApple()
{
    _impl->doDestroy();
}

std::unique_ptr<IDownloadTask> DownloaderApple::createPlatformTask(const std::shared_ptr<const DownloadTask>& task)
{
    auto platformTask = std::make_unique<DownloadTaskApple>();
    if (!task->storagePath.empty())
        platformTask->downloadTask = _impl->createFileTask(task);
    else
        platformTask->dataTask = _impl->createDataTask(task);
    return platformTask;
}

bool DownloaderApple::resolveStoragePath(const std::string& storagePath, std::string* fullPath)
{
    if (storagePath.empty() || storagePath.find('\0') != std::string::npos) return false;
    std::string path = storagePath;
    if (path.compare(0, 7, "file://") == 0) {
        path = path.substr(7);
        if (path.empty() || path[0] != '/') return false;
    }
    if (path[0] == '/') {
        *fullPath = path;
        return true;
    }
    // Relative: its parts, with "." dropped and ".." going up, must stay
    // inside the writable folder.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return false;
    std::string result = host::documentsFolder();
    for (size_t i = 0; i < parts.size(); ++i) result += (i > 0 ? "/" : "") + parts[i];
    *fullPath = result;
    return true;
}

// ---- DownloadTaskWrapper ---------------------------------------------------

DownloadTaskWrapper::DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task) : _task(std::move(task)) {}

void DownloadTaskWrapper::addData(std::vector<unsigned char> chunk)
{
    const int64_t length = static_cast<int64_t>(chunk.size());
    _dataArray.push_back(std::move(chunk));
    _bytesReceived += length;
    _totalBytesReceived += length;
}

int64_t DownloadTaskWrapper::transferDataToBuffer(void* buffer, int64_t length)
{
    int64_t sum = 0;
    size_t copied = 0;
    for (const std::vector<unsigned char>& chunk : _dataArray) {
        const int64_t size = static_cast<int64_t>(chunk.size());
        if (sum + size > length) break;
        if (size > 0) std::memcpy(static_cast<unsigned char*>(buffer) + sum, chunk.data(), chunk.size());
        sum += size;
        ++copied;
    }
    _dataArray.erase(_dataArray.begin(), _dataArray.begin() + static_cast<std::ptrdiff_t>(copied));
    _bytesReceived -= sum;
    return sum;
}

// ---- DownloaderAppleImpl ---------------------------------------------------

std::shared_ptr<DownloaderAppleImpl> DownloaderAppleImpl::create(DownloaderApple* outer, const DownloaderHints& hints)
{
    return std::shared_ptr<DownloaderAppleImpl>(new DownloaderAppleImpl(outer, hints));
}

DownloaderAppleImpl::DownloaderAppleImpl(DownloaderApple* outer, const DownloaderHints& hints)
    : _outer(outer), _hints(hints), _downloadSession(new HttpSession()),
      _mainQueue(Director::getInstance()->getScheduler())
{
    _mainQueue->retain();
}

DownloaderAppleImpl::~DownloaderAppleImpl()
{
    // The session's thread posts to the main queue: it ends first.
    _downloadSession.reset();
    _mainQueue->release();
}

HttpSession::Request DownloaderAppleImpl::requestFor(const DownloadTask& task) const
{
    HttpSession::Request request;
    request.url = task.url;
    request.idleTimeoutMs = static_cast<long>(_hints.timeoutInSeconds) * 1000;
    if (_hints.lowSpeedBytesPerSecond > 0 && _hints.lowSpeedPeriodMs > 0) {
        request.lowSpeedBytesPerSecond = _hints.lowSpeedBytesPerSecond;
        request.lowSpeedPeriodMs = static_cast<long>(_hints.lowSpeedPeriodMs);
    }
    return request;
}

HttpSession::Callbacks DownloaderAppleImpl::callbacksFor(bool toFile, const std::shared_ptr<HttpSession::TaskId>& id)
{
    // Everything goes to the main thread in the order it happened. The
    // events hold this object weakly: once the downloader has gone they do
    // nothing, and nothing they hold keeps the main queue alive. The
    // session's thread ends before this object does.
    std::weak_ptr<DownloaderAppleImpl> weak = shared_from_this();
    Scheduler* mainQueue = _mainQueue;
    HttpSession::Callbacks callbacks;
    if (toFile) {
        callbacks.progress = [weak, mainQueue, id](int64_t step, int64_t total, int64_t expected) {
            mainQueue->performFunctionInGxThread([weak, id, step, total, expected] {
                if (auto self = weak.lock())
                    self->didWriteData(*id, step, total, expected);
            });
        };
        callbacks.resumed = [weak, mainQueue, id](int64_t offset, int64_t expected) {
            mainQueue->performFunctionInGxThread([weak, id, offset, expected] {
                if (auto self = weak.lock())
                    self->didResumeAtOffset(*id, offset, expected);
            });
        };
    } else {
        callbacks.data = [weak, mainQueue, id](const unsigned char* bytes, size_t size, int64_t expected) {
            std::vector<unsigned char> chunk(bytes, bytes + size);
            mainQueue->performFunctionInGxThread([weak, id, chunk = std::move(chunk), expected]() mutable {
                if (auto self = weak.lock())
                    self->didReceiveData(*id, std::move(chunk), expected);
            });
        };
    }
    callbacks.complete = [weak, mainQueue, id](const HttpSession::Result& result) {
        // The body file goes with the event, whether it runs or not, unless
        // it was put in place. Until then it is held, also under the name it
        // is put at, so that no sweep of leftovers (of another run of the
        // application too) removes a file whose report is still to run.
        std::shared_ptr<const FinishedBody> body = std::make_shared<const FinishedBody>(result.bodyFile);
        mainQueue->performFunctionInGxThread([weak, id, result, body] {
            auto self = weak.lock();
            if (!self)
                return;
            if (!result.bodyFile.empty())
                self->didFinishDownloadingToURL(*id, result.bodyFile, result.status);
            self->didCompleteWithError(*id, result);
        });
    };
    return callbacks;
}

HttpSession::TaskId DownloaderAppleImpl::createDataTask(const std::shared_ptr<const DownloadTask>& task)
{
    // The id is known once the transfer exists; no event comes before it is
    // started.
    auto idHolder = std::make_shared<HttpSession::TaskId>(0);
    HttpSession::TaskId id = _downloadSession->create(requestFor(*task), callbacksFor(false, idHolder));
    *idHolder = id;
    Entry& entry = _taskDict[id];
    entry.wrapper = std::make_unique<DownloadTaskWrapper>(task);
    startOrQueue(id);
    return id;
}

HttpSession::TaskId DownloaderAppleImpl::createFileTask(const std::shared_ptr<const DownloadTask>& task)
{
    std::string destination;
    DownloaderApple::resolveStoragePath(task->storagePath, &destination);

    HttpSession::Request request = requestFor(*task);
    request.bodyToFile = true;
    // The body is written beside its destination, so that placing it is a
    // rename.
    request.fileDirectory = folderOf(destination);
    // Resume data from an earlier, interrupted download of this file. The
    // session uses it only when it fits this URL and the server's
    // validators.
    if (!_hints.tempFileNameSuffix.empty() && !destination.empty())
        readFile(destination + _hints.tempFileNameSuffix, &request.resumeData);

    auto idHolder = std::make_shared<HttpSession::TaskId>(0);
    HttpSession::TaskId id = _downloadSession->create(std::move(request), callbacksFor(true, idHolder));
    *idHolder = id;
    Entry& entry = _taskDict[id];
    entry.wrapper = std::make_unique<DownloadTaskWrapper>(task);
    entry.destination = destination;
    startOrQueue(id);
    return id;
}

void DownloaderAppleImpl::startOrQueue(HttpSession::TaskId id)
{
    if (_running < _hints.countOfMaxProcessingTasks) {
        _taskDict[id].started = true;
        ++_running;
        _downloadSession->resume(id);
    } else {
        _taskQueue.push_back(id);
    }
}

void DownloaderAppleImpl::startNextTasks()
{
    while (_downloadSession && _running < _hints.countOfMaxProcessingTasks && !_taskQueue.empty()) {
        HttpSession::TaskId id = _taskQueue.front();
        _taskQueue.pop_front();
        auto it = _taskDict.find(id);
        if (it == _taskDict.end() || it->second.started) continue;
        it->second.started = true;
        ++_running;
        _downloadSession->resume(id);
    }
}

void DownloaderAppleImpl::didReceiveData(HttpSession::TaskId id, std::vector<unsigned char> chunk, int64_t expected)
{
    if (_outer == nullptr) return;
    auto it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    DownloadTaskWrapper* wrapper = it->second.wrapper.get();
    wrapper->addData(std::move(chunk));
    IDownloaderImpl::TransferDataToBuffer transfer = [wrapper](void* buffer, int64_t length) {
        return wrapper->transferDataToBuffer(buffer, length);
    };
    if (_outer->reportProgress)
        _outer->reportProgress(wrapper->get(), wrapper->getBytesReceived(), wrapper->getTotalBytesReceived(),
                               expected, transfer);
}

void DownloaderAppleImpl::didWriteData(HttpSession::TaskId id, int64_t bytesWritten, int64_t totalBytesWritten,
                                       int64_t totalBytesExpected)
{
    if (_outer == nullptr) return;
    auto it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    IDownloaderImpl::TransferDataToBuffer none;
    if (_outer->reportProgress)
        _outer->reportProgress(it->second.wrapper->get(), bytesWritten, totalBytesWritten, totalBytesExpected, none);
}

void DownloaderAppleImpl::didResumeAtOffset(HttpSession::TaskId id, int64_t offset, int64_t)
{
    auto it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    gx::log("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
            it->second.wrapper->get().url.c_str(), static_cast<long long>(offset));
}

void DownloaderAppleImpl::didFinishDownloadingToURL(HttpSession::TaskId id, const std::string& location, long status)
{
    if (_outer == nullptr || status > 399) return;
    auto it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    const DownloadTask& task = it->second.wrapper->get();
    const std::string& destination = it->second.destination;
    std::vector<unsigned char> empty;
    if (!destination.empty() && placeFile(location, destination)) {
        if (!_hints.tempFileNameSuffix.empty()) ::unlink((destination + _hints.tempFileNameSuffix).c_str());
        if (_outer->reportFinish) _outer->reportFinish(task, DownloadTask::ERROR_NO_ERROR, 0, "", empty);
    } else {
        const int err = destination.empty() ? 0 : errno;
        if (_outer->reportFinish)
            _outer->reportFinish(task, DownloadTask::ERROR_FILE_OPERATION, err, err != 0 ? std::strerror(err) : "",
                                 empty);
    }
}

void DownloaderAppleImpl::didCompleteWithError(HttpSession::TaskId id, const HttpSession::Result& result)
{
    auto it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    if (_outer != nullptr) {
        const DownloadTask& task = it->second.wrapper->get();
        std::vector<unsigned char> data;
        if (result.error != 0) {
            if (_outer->reportFinish)
                _outer->reportFinish(task, DownloadTask::ERROR_TRANSFER_FAILED, result.error, result.errorText, data);
        } else if (result.status >= 400) {
            // Memory tasks too: an error page is no success.
            const std::string text = StringUtils::format("Downloader: Failed to download %s with status code (%d)",
                                                         task.url.c_str(), static_cast<int>(result.status));
            if (_outer->reportFinish)
                _outer->reportFinish(task, DownloadTask::ERROR_TRANSFER_FAILED, 0, text, data);
        } else if (task.storagePath.empty()) {
            DownloadTaskWrapper& wrapper = *it->second.wrapper;
            data.resize(static_cast<size_t>(wrapper.getTotalBytesReceived()));
            const int64_t copied = wrapper.transferDataToBuffer(data.data(), static_cast<int64_t>(data.size()));
            data.resize(static_cast<size_t>(copied));
            if (_outer && _outer->reportFinish)
                _outer->reportFinish(task, DownloadTask::ERROR_NO_ERROR, 0, "", data);
        }
        // A file task with a good status was reported when it was placed.
    }
    // A report may have destroyed the downloader: look the task up again.
    it = _taskDict.find(id);
    if (it == _taskDict.end()) return;
    if (it->second.started && _running > 0) --_running;
    _taskDict.erase(it);
    startNextTasks();
}

void DownloaderAppleImpl::doDestroy()
{
    if (!_downloadSession) return;
    for (auto& entry : _taskDict) {
        const DownloadTask& task = entry.second.wrapper->get();
        std::string resumePath;
        if (!task.storagePath.empty() && !_hints.tempFileNameSuffix.empty() && !entry.second.destination.empty())
            resumePath = entry.second.destination + _hints.tempFileNameSuffix;
        if (!resumePath.empty()) {
            // Written from the session's thread as soon as the data is
            // there: it needs nothing of the engine.
            _downloadSession->cancelProducingResumeData(
                entry.first, [resumePath](std::vector<unsigned char> data) { writeResumeData(resumePath, data); });
        } else {
            // Nothing is kept: the partial body goes with the transfer.
            _downloadSession->cancel(entry.first);
        }
    }
    _outer = nullptr;
    _taskQueue.clear();
    // Carries out the cancellations, then ends the session's thread.
    _downloadSession.reset();
}

}  // namespace network
}  // namespace gx
