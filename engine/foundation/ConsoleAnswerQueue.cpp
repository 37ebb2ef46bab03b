#include "foundation/ConsoleAnswerQueue.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/Console.h"

namespace gx {
namespace detail {

namespace {

constexpr size_t kSendChunk = 512;

bool isSocket(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The read timeout a socket was given (SO_RCVTIMEO), in milliseconds.
int socketReadTimeoutMs(int fd)
{
    timeval timeout{};
    socklen_t size = sizeof(timeout);
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, &size) != 0)
        return 0;
    return static_cast<int>(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
}

// Sends what the descriptor takes without waiting: the number of bytes
// sent (0 when it takes nothing now), or -1 when it failed.
ssize_t sendWithoutWaiting(int fd, bool socket, const char* bytes, size_t length)
{
    for (;;) {
        ssize_t n;
        if (socket) {
            n = ::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            // A terminal or a pipe is shared with others: it stays blocking,
            // and a chunk is written only once it has room for one.
            pollfd room{fd, POLLOUT, 0};
            const int ready = ::poll(&room, 1, 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return ready == 0 ? 0 : -1;
            n = ::write(fd, bytes, std::min(length, kSendChunk));
        }
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void closePipe(int (&ends)[2])
{
    for (int& end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

// A byte into a pipe that is never full for long: a wake-up signal.
void signal(int end)
{
    const char byte = 1;
    while (::write(end, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace

ssize_t sendChunks(int fd, const char* bytes, size_t length)
{
    ssize_t total = 0;
    size_t offset = 0;
    bool socket = true;
    while (offset < length) {
        const size_t chunk = std::min(kSendChunk, length - offset);
        const ssize_t n = socket ? ::send(fd, bytes + offset, chunk, MSG_NOSIGNAL) : ::write(fd, bytes + offset, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (socket && errno == ENOTSOCK) {
                socket = false;
                continue;
            }
            return -1;
        }
        total += n;
        offset += static_cast<size_t>(n);
    }
    return total;
}

ConsolePeers::ConsolePeers() = default;

ConsolePeers::~ConsolePeers()
{
    closeAll();
}

std::vector<std::unique_ptr<ConsolePeers::Peer>>::iterator ConsolePeers::find(int fd)
{
    return std::find_if(_list.begin(), _list.end(), [fd](const std::unique_ptr<Peer>& peer) { return peer->fd == fd; });
}

std::vector<std::unique_ptr<ConsolePeers::Peer>>::const_iterator ConsolePeers::find(int fd) const
{
    return std::find_if(_list.begin(), _list.end(), [fd](const std::unique_ptr<Peer>& peer) { return peer->fd == fd; });
}

void ConsolePeers::add(int fd, std::function<void()> onClosed)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_open || find(fd) != _list.end())
        return;
    auto peer = std::make_unique<Peer>();
    peer->fd = fd;
    peer->socket = isSocket(fd);
    peer->readTimeoutMs = peer->socket ? socketReadTimeoutMs(fd) : 0;
    peer->onClosed = std::move(onClosed);
    if (::pipe2(peer->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        peer->stopPipe[0] = peer->stopPipe[1] = -1;
    _list.push_back(std::move(peer));
}

bool ConsolePeers::isReading(int fd) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto peer = find(fd);
    return peer != _list.end() && (*peer)->reading && !(*peer)->stopping;
}

void ConsolePeers::stopReading(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto peer = find(fd);
    if (peer != _list.end())
        (*peer)->reading = false;
}

std::shared_ptr<ConsoleAnswer> ConsolePeers::openAnswer(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto peer = find(fd);
    if (peer == _list.end())
        return nullptr;
    (*peer)->answers.push_back(std::make_shared<ConsoleAnswer>(fd));
    return (*peer)->answers.back();
}

bool ConsolePeers::isWaiting(const ConsoleAnswer& answer) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !answer.dropped;
}

void ConsolePeers::deferAnswer(ConsoleAnswer& answer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    answer.later = true;
}

void ConsolePeers::finishHandler(const std::shared_ptr<ConsoleAnswer>& answer, std::string text, bool closesPeer)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        answer->handlerText = std::move(text);
        answer->closesPeer = closesPeer;
        if (closesPeer) {
            auto peer = find(answer->fd);
            if (peer != _list.end())
                (*peer)->reading = false;
        }
        if (!answer->later && !closesPeer)
            answer->handlerText += Console::PROMPT;
        answer->handlerDone = true;
    }
    flush(answer->fd);
}

void ConsolePeers::finishLater(const std::shared_ptr<ConsoleAnswer>& answer, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (answer->dropped || answer->laterDone)
            return;
        answer->laterText = text + Console::PROMPT;
        answer->laterDone = true;
    }
    flush(answer->fd);
}

void ConsolePeers::queueForAll(const std::string& text)
{
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& peer : _list) {
            auto entry = std::make_shared<ConsoleAnswer>(peer->fd);
            entry->handlerText = text;
            entry->handlerDone = true;
            peer->answers.push_back(std::move(entry));
            fds.push_back(peer->fd);
        }
    }
    for (int fd : fds)
        flush(fd);
}

void ConsolePeers::flush(int fd)
{
    Closed closed;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto peer = find(fd);
        if (peer == _list.end())
            return;
        waiting = pump(peer, &closed);
    }
    _room.notify_all();
    if (waiting)
        wakeWriter();
    callAll(closed);
}

bool ConsolePeers::pump(std::vector<std::unique_ptr<Peer>>::iterator it, Closed* closed)
{
    Peer& peer = **it;
    if (peer.stopping && !peer.reading) {
        // Hung up from this side, and its reader is done.
        forget(it, closed);
        return false;
    }
    while (!peer.closing && !peer.answers.empty() && peer.answers.front()->isComplete()) {
        const std::shared_ptr<ConsoleAnswer> next = std::move(peer.answers.front());
        peer.answers.pop_front();
        if (!peer.deaf)
            peer.unsent += next->handlerText + next->laterText;
        peer.closing = next->closesPeer;
    }
    if (peer.deaf)
        peer.unsent.clear();
    size_t sent = 0;
    while (sent < peer.unsent.size()) {
        const ssize_t n =
            sendWithoutWaiting(peer.fd, peer.socket, peer.unsent.data() + sent, peer.unsent.size() - sent);
        if (n < 0) {
            // The other end is gone: what it asked is dropped.
            peer.deaf = true;
            sent = peer.unsent.size();
        }
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    peer.unsent.erase(0, sent);
    if (peer.closing && peer.unsent.empty()) {
        forget(it, closed);
        return false;
    }
    return !peer.unsent.empty();
}

void ConsolePeers::forget(std::vector<std::unique_ptr<Peer>>::iterator it, Closed* closed)
{
    Peer& peer = **it;
    for (auto& answer : peer.answers)
        answer->dropped = true;
    ::close(peer.fd);
    closePipe(peer.stopPipe);
    closed->push_back(std::move(peer.onClosed));
    _list.erase(it);
}

void ConsolePeers::drop(int fd)
{
    Closed closed;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto peer = find(fd);
        if (peer == _list.end())
            return;
        forget(peer, &closed);
    }
    _room.notify_all();
    callAll(closed);
}

void ConsolePeers::hangUp(int fd)
{
    Closed closed;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = find(fd);
        if (it == _list.end())
            return;
        Peer& peer = **it;
        peer.stopping = true;
        peer.deaf = true;
        peer.unsent.clear();
        for (auto& answer : peer.answers)
            answer->dropped = true;
        peer.answers.clear();
        if (peer.reading) {
            // Its reader closes it on its way out.
            if (peer.stopPipe[1] >= 0)
                signal(peer.stopPipe[1]);
        } else {
            forget(it, &closed);
        }
    }
    _room.notify_all();
    callAll(closed);
}

void ConsolePeers::closeAll()
{
    Closed closed;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = false;
        while (!_list.empty()) {
            Peer& peer = *_list.back();
            if (peer.stopPipe[1] >= 0)
                signal(peer.stopPipe[1]);
            forget(_list.end() - 1, &closed);
        }
    }
    _room.notify_all();
    if (_writer.joinable()) {
        signal(_writerWake[1]);
        _writer.join();
    }
    closePipe(_writerWake);
    callAll(closed);
}

bool ConsolePeers::waitForRoom(int fd)
{
    Closed closed;
    std::unique_lock<std::mutex> lock(_mutex);
    auto goesOn = [this, fd] {
        auto it = find(fd);
        if (it == _list.end() || !_open)
            return false;
        const Peer& peer = **it;
        return peer.reading && !peer.stopping;
    };
    _room.wait(lock, [this, fd, &goesOn] {
        if (!goesOn())
            return true;
        const Peer& peer = **find(fd);
        return peer.deaf || (peer.answers.size() < kMaxWaitingAnswers && peer.unsent.size() < kMaxUnsentBytes);
    });
    if (goesOn())
        return true;
    // Hung up from this side: the reader closes it.
    auto it = find(fd);
    if (it != _list.end() && (*it)->stopping)
        forget(it, &closed);
    lock.unlock();
    callAll(closed);
    return false;
}

int ConsolePeers::readerStopSignal(int fd, int* timeoutMs) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto peer = find(fd);
    *timeoutMs = peer == _list.end() ? 0 : (*peer)->readTimeoutMs;
    return peer == _list.end() ? -1 : (*peer)->stopPipe[0];
}

void ConsolePeers::wakeWriter()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_open)
        return;
    if (!_writer.joinable()) {
        if (::pipe2(_writerWake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        _writer = std::thread([this] { writerLoop(); });
        return;
    }
    signal(_writerWake[1]);
}

void ConsolePeers::writerLoop()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (_open) {
        std::vector<pollfd> waiting{{_writerWake[0], POLLIN, 0}};
        for (const auto& peer : _list) {
            if (!peer->unsent.empty())
                waiting.push_back({peer->fd, POLLOUT, 0});
        }
        lock.unlock();
        ::poll(waiting.data(), waiting.size(), -1);
        char drained[64];
        while (::read(_writerWake[0], drained, sizeof(drained)) > 0) {
        }
        Closed closed;
        lock.lock();
        for (size_t i = 1; i < waiting.size(); ++i) {
            auto peer = find(waiting[i].fd);
            if (waiting[i].revents && peer != _list.end())
                pump(peer, &closed);
        }
        lock.unlock();
        _room.notify_all();
        callAll(closed);
        lock.lock();
    }
}

void ConsolePeers::callAll(const Closed& closed)
{
    for (const auto& onClosed : closed) {
        if (onClosed)
            onClosed();
    }
}

}  // namespace detail
}  // namespace gx
