#include "foundation/ConsoleAnswerQueue.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "foundation/Console.h"

namespace gx {
namespace detail {

struct ConsolePeer {
    int fd = -1;
    bool socket = false;     // send() works on it; else write()
    int readTimeoutMs = 0;   // the socket's own read timeout
    bool reading = true;     // its reader may read more lines
    bool finishing = false;  // its reader told to leave, answers kept
    bool ending = false;     // its last answer is queued, or it was hung up: no text is taken
    bool stopped = false;    // hung up, a write failed, or the console goes
    bool writing = false;    // its writer is in a write
    bool closed = false;     // its writer closed it and left
    size_t inFlight = 0;     // bytes its writer took and has not written
    std::deque<std::shared_ptr<ConsoleAnswer>> answers;
    std::function<void()> onClosed;
    int readerStop[2] = {-1, -1};  // written when the reader is to stop
    int writerStop[2] = {-1, -1};  // written when the writer is to stop
};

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

std::string whyNotAPeer(int fd)
{
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    struct stat info {};
    if (flags == -1 || ::fstat(fd, &info) != 0)
        return "is not open";
    if (S_ISSOCK(info.st_mode)) {
        int type = 0;
        int listening = 0;
        socklen_t size = sizeof(type);
        ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
        size = sizeof(listening);
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size);
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof(peer);
        if (type == SOCK_DGRAM)
            return "is a datagram socket";
        if (type != SOCK_STREAM)
            return "is a socket that is no stream (a packet socket)";
        if (listening)
            return "is a listening socket";
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            return "is a socket that is not connected";
    } else if (S_ISCHR(info.st_mode)) {
        if (!::isatty(fd))
            return "is a device that is no terminal";
    } else if (S_ISFIFO(info.st_mode)) {
        char target[64] = {};
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const bool pipe = ::readlink(self.c_str(), target, sizeof(target) - 1) > 0 && !std::strncmp(target, "pipe:", 5);
        return pipe ? "is a pipe" : "is a FIFO";
    } else if (S_ISREG(info.st_mode)) {
        return "is a regular file";
    } else if (S_ISDIR(info.st_mode)) {
        return "is a directory";
    } else {
        return "is neither a socket nor a terminal";
    }
    if ((flags & O_ACCMODE) == O_RDONLY)
        return "is open for reading only";
    if ((flags & O_ACCMODE) == O_WRONLY)
        return "is open for writing only";
    return "";
}

ConsolePeers::PeerPtr ConsolePeers::findLocked(int fd) const
{
    for (const PeerPtr& peer : _list) {
        if (peer->fd == fd)
            return peer;
    }
    return nullptr;
}

bool ConsolePeers::add(int fd, std::function<void()> onClosed, std::string* whyNot)
{
    const std::string reason = whyNotAPeer(fd);
    if (!reason.empty()) {
        if (whyNot)
            *whyNot = reason;
        return false;
    }
    auto peer = std::make_shared<Peer>();
    peer->fd = fd;
    peer->socket = isSocket(fd);
    peer->readTimeoutMs = peer->socket ? socketReadTimeoutMs(fd) : 0;
    peer->onClosed = std::move(onClosed);
    std::lock_guard<std::mutex> lock(_mutex);
    if (findLocked(fd)) {
        if (whyNot)
            *whyNot = "is a peer already";
        return false;
    }
    // Left at -1 when no pipe can be made: then nothing tells the reader or
    // the writer to stop while it waits.
    ::pipe2(peer->readerStop, O_CLOEXEC | O_NONBLOCK);
    ::pipe2(peer->writerStop, O_CLOEXEC | O_NONBLOCK);
    _list.push_back(peer);
    std::thread([self = shared_from_this(), peer] { self->write(peer); }).detach();
    return true;
}

bool ConsolePeers::reads(const Peer& peer)
{
    return peer.reading && !peer.stopped && !peer.finishing;
}

ConsolePeerHandle ConsolePeers::find(int fd) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return findLocked(fd);
}

bool ConsolePeers::isReading(const PeerPtr& peer) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return peer && reads(*peer);
}

void ConsolePeers::stopReading(const PeerPtr& peer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (peer)
        peer->reading = false;
    _changed.notify_all();
}

std::shared_ptr<ConsoleAnswer> ConsolePeers::openAnswer(const PeerPtr& peer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!peer)
        return nullptr;
    peer->answers.push_back(std::make_shared<ConsoleAnswer>(peer->fd, peer));
    return peer->answers.back();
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

void ConsolePeers::finishHandler(const std::shared_ptr<ConsoleAnswer>& answer, std::string text, bool readerLeaves,
                                 bool ran)
{
    std::lock_guard<std::mutex> lock(_mutex);
    answer->handlerText = std::move(text);
    bool closes = false;
    if (readerLeaves) {
        const PeerPtr peer = answer->peer.lock();
        // A reader this side told to leave: the peer is closed once what
        // it asked was answered (closeAfterAnswers).
        closes = peer && !peer->finishing;
        if (peer) {
            peer->reading = false;
            peer->ending = peer->ending || closes;
        }
    }
    answer->closesPeer = closes;
    if (ran && !answer->later && !closes)
        answer->handlerText += Console::PROMPT;
    answer->handlerDone = true;
    _changed.notify_all();
}

void ConsolePeers::finishLater(const std::shared_ptr<ConsoleAnswer>& answer, const std::string& text)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (answer->laterDone)
        return;
    answer->laterText = text + Console::PROMPT;
    answer->laterDone = true;
    _changed.notify_all();
}

void ConsolePeers::append(Peer& peer, const std::string& text)
{
    auto entry = std::make_shared<ConsoleAnswer>(peer.fd, std::weak_ptr<Peer>());
    entry->handlerText = text;
    entry->handlerDone = true;
    peer.answers.push_back(std::move(entry));
}

void ConsolePeers::queueForAll(const std::string& text)
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto& peer : _list)
        append(*peer, text);
    _changed.notify_all();
}

bool ConsolePeers::queueText(int fd, const std::string& text, ssize_t* result)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PeerPtr peer = findLocked(fd);
    if (!peer)
        return false;
    if (peer->ending) {
        *result = -1;
        return true;
    }
    append(*peer, text);
    _changed.notify_all();
    *result = static_cast<ssize_t>(text.size());
    return true;
}

void ConsolePeers::drop(const PeerPtr& peer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!peer->finishing)
        hangUp(*peer);
    peer->reading = false;
    _changed.notify_all();
}

void ConsolePeers::hangUp(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (const PeerPtr peer = findLocked(fd))
        hangUp(*peer);
}

void ConsolePeers::hangUp(Peer& peer)
{
    peer.stopped = true;
    peer.ending = true;
    for (auto& answer : peer.answers)
        answer->dropped = true;
    peer.answers.clear();
    signal(peer.readerStop[1]);
    signal(peer.writerStop[1]);
    _changed.notify_all();
}

void ConsolePeers::finish(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PeerPtr peer = findLocked(fd);
    if (!peer)
        return;
    peer->finishing = true;
    signal(peer->readerStop[1]);
    _changed.notify_all();
}

bool ConsolePeers::closeAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                                     const std::function<bool()>& abandon)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kLookAgain{100};
    // One deadline for the whole wait: bytes taken do not put it off.
    const Clock::time_point giveUpAt = Clock::now() + giveUpAfter;
    std::unique_lock<std::mutex> lock(_mutex);
    // Only the peer this waits for: its descriptor's number may be another
    // peer's once it is closed.
    const PeerPtr peer = findLocked(fd);
    if (!peer)
        return false;
    // A last answer, empty, that closes the peer once it is out.
    auto last = std::make_shared<ConsoleAnswer>(fd, std::weak_ptr<Peer>());
    last->handlerDone = true;
    last->closesPeer = true;
    peer->answers.push_back(std::move(last));
    peer->ending = true;
    _changed.notify_all();
    while (!peer->closed) {
        // The rest waits for answers not given.
        const bool stuck = peer->inFlight == 0 && !peer->answers.empty() && !peer->answers.front()->isComplete();
        const Clock::time_point now = Clock::now();
        if (stuck || now >= giveUpAt || (abandon && abandon())) {
            hangUp(*peer);
            break;
        }
        _changed.wait_until(lock, abandon ? std::min(giveUpAt, now + kLookAgain) : giveUpAt);
    }
    const std::function<void()> onClosed = waitForWriter(*peer, lock);
    const bool allOut = peer->closed && !peer->stopped;
    lock.unlock();
    if (onClosed)
        onClosed();
    return allOut;
}

std::function<void()> ConsolePeers::waitForWriter(Peer& peer, std::unique_lock<std::mutex>& lock)
{
    _changed.wait(lock, [&peer] { return peer.closed || peer.writing; });
    std::function<void()> onClosed;
    if (!peer.closed)
        onClosed.swap(peer.onClosed);
    return onClosed;
}

void ConsolePeers::closeAll()
{
    std::vector<std::function<void()>> closed;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _open = false;
        const std::vector<PeerPtr> peers = _list;
        for (const PeerPtr& peer : peers)
            hangUp(*peer);
        for (const PeerPtr& peer : peers)
            closed.push_back(waitForWriter(*peer, lock));
    }
    for (const auto& onClosed : closed) {
        if (onClosed)
            onClosed();
    }
}

bool ConsolePeers::waitForRoom(const PeerPtr& peer)
{
    std::unique_lock<std::mutex> lock(_mutex);
    if (!peer)
        return false;
    _changed.wait(lock, [&] {
        if (!reads(*peer))
            return true;
        size_t bytes = peer->inFlight;
        for (const auto& answer : peer->answers)
            bytes += answer->handlerText.size() + answer->laterText.size();
        return peer->answers.size() < kMaxWaitingAnswers && bytes < kMaxUnsentBytes;
    });
    if (reads(*peer))
        return true;
    // The reader leaves: a peer hung up or given up is closed now, one
    // finished once its answers are out.
    peer->reading = false;
    _changed.notify_all();
    return false;
}

int ConsolePeers::readerStopSignal(const PeerPtr& peer, int* timeoutMs) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    *timeoutMs = peer->readTimeoutMs;
    return peer->readerStop[0];
}

void ConsolePeers::write(const PeerPtr& peer)
{
    std::string batch;  // the answers taken, in order
    size_t sent = 0;
    bool last = false;  // the batch ends with the answer that closes the peer
    bool full = false;  // the descriptor took less than it was given
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        bool took = false;
        if (sent == batch.size()) {
            batch.clear();
            sent = 0;
            while (!last && !peer->answers.empty() && peer->answers.front()->isComplete()) {
                const ConsoleAnswer& next = *peer->answers.front();
                batch += next.handlerText + next.laterText;
                last = next.closesPeer;
                peer->answers.pop_front();
                took = true;
            }
        }
        // Only a change is told: the other peers' writers wait on the same
        // condition, and would tell each other their waking for ever.
        if (took || peer->inFlight != batch.size() - sent) {
            peer->inFlight = batch.size() - sent;
            _changed.notify_all();
        }
        if (peer->stopped || (last && sent == batch.size()))
            break;
        if (sent == batch.size()) {
            _changed.wait(lock);
            continue;
        }
        if (full) {
            // Waits for room, or to be told to stop; then looks again.
            lock.unlock();
            pollfd waiting[2] = {{peer->fd, POLLOUT, 0}, {peer->writerStop[0], POLLIN, 0}};
            ::poll(waiting, 2, -1);
            lock.lock();
            full = false;
            continue;
        }
        peer->writing = true;
        lock.unlock();
        const char* bytes = batch.data() + sent;
        const size_t length = batch.size() - sent;
        const ssize_t n = peer->socket ? ::send(peer->fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL)
                                       : ::write(peer->fd, bytes, length);
        const bool failed = n < 0 && errno != EAGAIN;
        lock.lock();
        peer->writing = false;
        if (n > 0)
            sent += static_cast<size_t>(n);
        full = n < static_cast<ssize_t>(length);
        // The other end is gone: what it asked is dropped.
        if (failed)
            hangUp(*peer);
    }
    // Closed once no reader reads it any more (its reader may still wait
    // for a line, or run a command), in the step that takes it off the list:
    // no other thread sees one of its numbers once the number is free to be
    // given again. (Closing a socket or a terminal returns at once, but for
    // a socket set to linger or a serial line left with output to drain.)
    _changed.wait(lock, [this, &peer] { return !peer->reading || !_open; });
    _list.erase(std::find(_list.begin(), _list.end(), peer));
    ::close(peer->fd);
    closePipe(peer->readerStop);
    closePipe(peer->writerStop);
    std::function<void()> onClosed;
    onClosed.swap(peer->onClosed);
    lock.unlock();
    if (onClosed)
        onClosed();
    lock.lock();
    peer->closed = true;
    _changed.notify_all();
}

}  // namespace detail
}  // namespace gx
