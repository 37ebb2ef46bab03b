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
// sent (0 when it takes nothing now), or -1 when it failed. A terminal's
// descriptor here is one of the console's own, opened non-blocking; the
// descriptor of a terminal written by the writer alone takes its bytes
// waiting.
ssize_t sendWithoutWaiting(int fd, bool socket, const char* bytes, size_t length)
{
    for (;;) {
        const ssize_t n =
            socket ? ::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, bytes, length);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// The terminal fd refers to, opened again for writing without waiting: the
// description fd shares with others (the shell's, this process's own
// standard output) keeps its flags. -1 when it cannot be opened.
int openTerminalForWriting(int fd)
{
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int out = ::open(self.c_str(), flags);
    if (out < 0) {
        char name[256];
        if (::ttyname_r(fd, name, sizeof(name)) == 0)
            out = ::open(name, flags);
    }
    return out;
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

ConsolePeers::ConsolePeers() = default;

ConsolePeers::~ConsolePeers()
{
    closeAll();
    closePipe(_writerWake);
}

ConsolePeers::PeerPtr ConsolePeers::find(int fd) const
{
    for (const PeerPtr& peer : _list) {
        if (peer->fd == fd)
            return peer;
    }
    return nullptr;
}

bool ConsolePeers::add(int fd, std::function<void()> onClosed, std::string* whyNot)
{
    std::string reason = whyNotAPeer(fd);
    auto peer = std::make_shared<Peer>();
    peer->fd = fd;
    peer->writeFd = fd;
    peer->socket = reason.empty() && isSocket(fd);
    if (reason.empty() && !peer->socket) {
        // A terminal this process may not open again (another user's) is
        // written as it was handed over, by the writer alone.
        peer->writeFd = openTerminalForWriting(fd);
        peer->writerOnly = peer->writeFd < 0;
        if (peer->writerOnly)
            peer->writeFd = fd;
    }
    if (!reason.empty()) {
        if (whyNot)
            *whyNot = reason;
        return false;
    }
    peer->readTimeoutMs = peer->socket ? socketReadTimeoutMs(fd) : 0;
    peer->onClosed = std::move(onClosed);
    if (::pipe2(peer->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        peer->stopPipe[0] = peer->stopPipe[1] = -1;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_open || find(fd)) {
        if (peer->writeFd != fd)
            ::close(peer->writeFd);
        closePipe(peer->stopPipe);
        if (whyNot)
            *whyNot = _open ? "is a peer already" : "cannot be served: the console is closing";
        return false;
    }
    _list.push_back(std::move(peer));
    return true;
}

bool ConsolePeers::isReading(int fd) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PeerPtr peer = find(fd);
    return peer && peer->reading && !peer->stopping && !peer->finishing;
}

void ConsolePeers::stopReading(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (const PeerPtr peer = find(fd))
        peer->reading = false;
}

std::shared_ptr<ConsoleAnswer> ConsolePeers::openAnswer(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PeerPtr peer = find(fd);
    if (!peer)
        return nullptr;
    peer->answers.push_back(std::make_shared<ConsoleAnswer>(fd));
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
    {
        std::lock_guard<std::mutex> lock(_mutex);
        answer->handlerText = std::move(text);
        bool closes = false;
        if (readerLeaves) {
            const PeerPtr peer = find(answer->fd);
            // A reader this side told to leave: the peer is closed once what
            // it asked was answered (closeAfterAnswers).
            closes = !peer || !peer->finishing || peer->stopping;
            if (peer)
                peer->reading = false;
        }
        answer->closesPeer = closes;
        if (ran && !answer->later && !closes)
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

void ConsolePeers::append(Peer& peer, const std::string& text)
{
    auto entry = std::make_shared<ConsoleAnswer>(peer.fd);
    entry->handlerText = text;
    entry->handlerDone = true;
    peer.answers.push_back(std::move(entry));
}

void ConsolePeers::queueForAll(const std::string& text)
{
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& peer : _list) {
            append(*peer, text);
            fds.push_back(peer->fd);
        }
    }
    for (int fd : fds)
        flush(fd);
}

bool ConsolePeers::queueText(int fd, const std::string& text, ssize_t* result)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const PeerPtr peer = find(fd);
        if (!peer)
            return false;
        if (peer->deaf) {
            *result = -1;
            return true;
        }
        append(*peer, text);
    }
    flush(fd);
    *result = static_cast<ssize_t>(text.size());
    return true;
}

void ConsolePeers::flush(int fd)
{
    Closed closed;
    bool waiting = false;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        const PeerPtr peer = find(fd);
        if (!peer)
            return;
        waiting = pump(peer, lock, &closed);
    }
    _room.notify_all();
    if (waiting)
        wakeWriter();
    callAll(closed);
}

bool ConsolePeers::pump(const PeerPtr& peer, std::unique_lock<std::mutex>& lock, Closed* closed, bool onWriter)
{
    if (peer->gone)
        return false;
    if (peer->stopping && !peer->reading) {
        // Hung up from this side, and its reader is done.
        forget(peer, closed);
        return false;
    }
    while (!peer->closing && !peer->answers.empty() && peer->answers.front()->isComplete()) {
        const std::shared_ptr<ConsoleAnswer> next = std::move(peer->answers.front());
        peer->answers.pop_front();
        peer->closing = next->closesPeer;
        if (peer->deaf)
            continue;
        peer->unsent += next->handlerText + next->laterText;
    }
    if (peer->deaf)
        peer->unsent.clear();
    // One thread writes a peer at a time, in the order of its bytes; what
    // comes meanwhile is written by that thread after what it holds. Once
    // the descriptor is full, the writer alone waits for it to take more.
    // A peer written by the writer alone gets a chunk at a time, each once
    // the descriptor has room: the writer waits in that write at most.
    bool full = false;
    while ((onWriter || !peer->writerOnly) && !peer->sending && !peer->full && !peer->unsent.empty()) {
        std::string batch;
        batch.swap(peer->unsent);
        peer->sending = true;
        peer->inFlight = batch.size();
        if (onWriter)
            _writerWaits = peer->writerOnly;
        lock.unlock();
        size_t sent = 0;
        bool failed = false;
        const size_t length = peer->writerOnly ? std::min(batch.size(), kSendChunk) : batch.size();
        while (sent < length) {
            const ssize_t n = sendWithoutWaiting(peer->writeFd, peer->socket, batch.data() + sent, length - sent);
            failed = n < 0;
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        lock.lock();
        if (onWriter)
            _writerWaits = false;
        peer->sending = false;
        peer->inFlight = 0;
        // The other end is gone: what it asked is dropped.
        if (failed)
            peer->deaf = true;
        if (peer->deaf)
            peer->unsent.clear();
        else
            peer->unsent.insert(0, batch, sent, std::string::npos);
        if (peer->gone) {
            closeDescriptors(*peer, closed);
            return false;
        }
        full = sent < batch.size() && !peer->deaf;
        peer->full = full && !peer->writerOnly;
        if (peer->writerOnly)
            break;
    }
    if (peer->writerOnly && !peer->unsent.empty() && !peer->deaf)
        full = true;
    if (peer->closing && peer->unsent.empty() && !peer->sending && !peer->reading) {
        forget(peer, closed);
        return false;
    }
    return full;
}

void ConsolePeers::forget(const PeerPtr& peer, Closed* closed)
{
    for (auto& answer : peer->answers)
        answer->dropped = true;
    peer->answers.clear();
    _list.erase(std::find(_list.begin(), _list.end(), peer));
    peer->gone = true;
    peer->deaf = true;
    // Else the thread writing it closes it once its write returned.
    if (!peer->sending)
        closeDescriptors(*peer, closed);
    // A writer waiting for the descriptor to take more holds it open until
    // it looks again: the other end would not see it closed.
    signalWriter();
}

void ConsolePeers::closeDescriptors(Peer& peer, Closed* closed)
{
    if (peer.writeFd != peer.fd)
        ::close(peer.writeFd);
    ::close(peer.fd);
    closePipe(peer.stopPipe);
    closed->push_back(std::move(peer.onClosed));
}

void ConsolePeers::drop(int fd)
{
    Closed closed;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        const PeerPtr peer = find(fd);
        if (!peer)
            return;
        if (peer->finishing && !peer->stopping)
            leaveFinished(peer, lock, &closed);
        else
            forget(peer, &closed);
    }
    _room.notify_all();
    callAll(closed);
}

void ConsolePeers::leaveFinished(const PeerPtr& peer, std::unique_lock<std::mutex>& lock, Closed* closed)
{
    peer->reading = false;
    pump(peer, lock, closed);
}

void ConsolePeers::hangUp(int fd)
{
    Closed closed;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (const PeerPtr peer = find(fd))
            hangUp(peer, &closed);
    }
    _room.notify_all();
    callAll(closed);
}

void ConsolePeers::hangUp(const PeerPtr& peer, Closed* closed)
{
    if (peer->gone)
        return;
    peer->stopping = true;
    peer->deaf = true;
    peer->unsent.clear();
    for (auto& answer : peer->answers)
        answer->dropped = true;
    peer->answers.clear();
    if (peer->reading) {
        // Its reader closes it on its way out.
        if (peer->stopPipe[1] >= 0)
            signal(peer->stopPipe[1]);
    } else {
        forget(peer, closed);
    }
}

void ConsolePeers::finish(int fd)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const PeerPtr peer = find(fd);
        if (!peer || peer->stopping || peer->finishing)
            return;
        peer->finishing = true;
        if (peer->reading && peer->stopPipe[1] >= 0)
            signal(peer->stopPipe[1]);
    }
    _room.notify_all();
}

bool ConsolePeers::closeAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                                     const std::function<bool()>& abandon)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kLookAgain{100};
    Closed closed;
    bool allOut = true;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        const PeerPtr peer = find(fd);
        if (peer && !peer->closing && !peer->stopping) {
            // A last answer, empty, that closes the peer once it is out.
            auto last = std::make_shared<ConsoleAnswer>(fd);
            last->handlerDone = true;
            last->closesPeer = true;
            peer->answers.push_back(std::move(last));
        }
        if (peer && pump(peer, lock, &closed))
            wakeWriter(lock);
        // One deadline for the whole wait: bytes taken do not put it off.
        const Clock::time_point giveUpAt = Clock::now() + giveUpAfter;
        while (peer && !peer->gone) {
            // Nothing more goes out: the rest waits for answers not given.
            if (peer->deaf || (peer->unsent.empty() && !peer->sending)) {
                allOut = false;
                break;
            }
            const Clock::time_point now = Clock::now();
            if (now >= giveUpAt || (abandon && abandon())) {
                allOut = false;
                break;
            }
            _room.wait_until(lock, abandon ? std::min(giveUpAt, now + kLookAgain) : giveUpAt);
        }
        // Only the peer this waited for: its descriptor's number may be
        // another peer's by now.
        if (peer && !allOut)
            hangUp(peer, &closed);
    }
    _room.notify_all();
    callAll(closed);
    return allOut;
}

void ConsolePeers::closeAll()
{
    Closed closed;
    bool writing = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = false;
        writing = _writerWaits;
        while (!_list.empty()) {
            const PeerPtr peer = _list.back();
            if (peer->stopPipe[1] >= 0)
                signal(peer->stopPipe[1]);
            forget(peer, &closed);
            if (peer->sending) {
                closed.push_back(std::move(peer->onClosed));
                peer->onClosed = nullptr;
            }
        }
    }
    _room.notify_all();
    if (_writer.joinable()) {
        signal(_writerWake[1]);
        // The writer waits in a write that may never end: it holds this
        // object and closes the peer's descriptor once the write returns.
        if (writing)
            _writer.detach();
        else
            _writer.join();
    }
    callAll(closed);
}

bool ConsolePeers::waitForRoom(int fd)
{
    Closed closed;
    std::unique_lock<std::mutex> lock(_mutex);
    auto goesOn = [this, fd] {
        const PeerPtr peer = find(fd);
        return _open && peer && peer->reading && !peer->stopping && !peer->finishing;
    };
    _room.wait(lock, [this, fd, &goesOn] {
        if (!goesOn())
            return true;
        const PeerPtr peer = find(fd);
        return peer->deaf || (peer->answers.size() < kMaxWaitingAnswers &&
                              peer->unsent.size() + peer->inFlight < kMaxUnsentBytes);
    });
    if (goesOn())
        return true;
    if (const PeerPtr peer = find(fd)) {
        if (peer->stopping)
            forget(peer, &closed);  // hung up from this side: the reader closes it
        else if (peer->finishing)
            leaveFinished(peer, lock, &closed);
    }
    lock.unlock();
    _room.notify_all();
    callAll(closed);
    return false;
}

int ConsolePeers::readerStopSignal(int fd, int* timeoutMs) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PeerPtr peer = find(fd);
    *timeoutMs = peer ? peer->readTimeoutMs : 0;
    return peer ? peer->stopPipe[0] : -1;
}

void ConsolePeers::wakeWriter()
{
    std::unique_lock<std::mutex> lock(_mutex);
    wakeWriter(lock);
}

void ConsolePeers::wakeWriter(std::unique_lock<std::mutex>&)
{
    if (!_open)
        return;
    if (!_writer.joinable()) {
        if (_writerWake[0] < 0 && ::pipe2(_writerWake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        _writer = std::thread([self = shared_from_this()] { self->writerLoop(); });
        return;
    }
    signal(_writerWake[1]);
}

void ConsolePeers::signalWriter()
{
    if (_writer.joinable() && _writerWake[1] >= 0)
        signal(_writerWake[1]);
}

void ConsolePeers::writerLoop()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (_open) {
        std::vector<pollfd> waiting{{_writerWake[0], POLLIN, 0}};
        std::vector<PeerPtr> peers;
        for (const PeerPtr& peer : _list) {
            if (!peer->unsent.empty() && !peer->sending) {
                waiting.push_back({peer->writeFd, POLLOUT, 0});
                peers.push_back(peer);
            }
        }
        lock.unlock();
        ::poll(waiting.data(), waiting.size(), -1);
        char drained[64];
        while (::read(_writerWake[0], drained, sizeof(drained)) > 0) {
        }
        Closed closed;
        lock.lock();
        for (size_t i = 0; i < peers.size(); ++i) {
            if (!waiting[i + 1].revents)
                continue;
            peers[i]->full = false;
            pump(peers[i], lock, &closed, true);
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
