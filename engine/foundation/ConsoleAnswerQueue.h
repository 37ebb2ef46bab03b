// The console's peers and the answers they wait for: each command of a peer
// has one slot in its queue, and the answers leave in the order of the
// commands, whichever is ready first.
//
// Each peer has a writer thread of its own, the only thread that ever writes
// its descriptor: it takes the complete answers at the head of the peer's
// queue and writes them; once the descriptor took less than it was given,
// it waits until it takes more (or until it is told to stop). A write to a
// terminal may wait in the write itself. Every other
// thread only queues, so that no peer holds back another, a frame or the
// caller of sendText. A peer whose answers pile up (it writes commands but
// reads no answers) is held back: its next command is not read until they
// went out. The writer closes the peer when it is done with it and no
// reader reads it any more.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gx {
namespace detail {

// Sends length bytes in chunks of at most 512 (write() where the descriptor
// is no socket); the number sent, or -1 when a send fails. Blocks while the
// descriptor takes nothing.
ssize_t sendChunks(int fd, const char* bytes, size_t length);

// One peer of the console, known to its reader by this handle (ConsolePeers'
// find) and to its answers: never by its descriptor's number, which the next
// peer may be given once the peer is closed.
struct ConsolePeer;
using ConsolePeerHandle = std::shared_ptr<ConsolePeer>;

// Why the console cannot serve fd as a peer ("is a pipe", "is open for
// reading only", ...), or "" when it can: a connected stream socket or a
// terminal, open for reading and writing.
std::string whyNotAPeer(int fd);

// The answer to one command. It is complete once its handler has returned
// and, when the handler deferred it, once the later part came; it goes out
// after the answers to the peer's earlier commands.
struct ConsoleAnswer {
    ConsoleAnswer(int number, std::weak_ptr<ConsolePeer> owner) : fd(number), peer(std::move(owner)) {}

    bool isComplete() const { return handlerDone && (!later || laterDone); }

    const int fd;  // the number its handler and work are given
    const std::weak_ptr<ConsolePeer> peer;
    std::string handlerText;  // what the handler sent
    std::string laterText;    // the later part, prompt included
    bool handlerDone = false;
    bool later = false;
    bool laterDone = false;
    bool closesPeer = false;  // the peer is closed once it is out
    bool dropped = false;     // the peer or the console went first: never sent
};

class ConsolePeers : public std::enable_shared_from_this<ConsolePeers> {
public:
    // A peer's next command is not read while it has this many answers
    // waiting (to be given or to be sent) ...
    static constexpr size_t kMaxWaitingAnswers = 1024;
    // ... or while this many bytes of its answers wait for its descriptor.
    static constexpr size_t kMaxUnsentBytes = 1024 * 1024;

    // Made with std::make_shared: the peers' writers hold it too.
    ConsolePeers() = default;
    ConsolePeers(const ConsolePeers&) = delete;
    ConsolePeers& operator=(const ConsolePeers&) = delete;

    // False, with the reason, when fd cannot be served (whyNotAPeer); else
    // its writer starts.
    bool add(int fd, std::function<void()> onClosed, std::string* whyNot);
    // The peer of that number now, or null. The calls below that take a
    // handle do nothing (or answer no) for null, but for drop and
    // readerStopSignal, which take a peer that waitForRoom let in.
    ConsolePeerHandle find(int fd) const;
    // A peer whose commands are still read.
    bool isReading(const ConsolePeerHandle& peer) const;
    // No more lines of the peer are read; it is closed after its answers.
    void stopReading(const ConsolePeerHandle& peer);

    // A new answer after the peer's others; null for no peer.
    std::shared_ptr<ConsoleAnswer> openAnswer(const ConsolePeerHandle& peer);
    bool isWaiting(const ConsoleAnswer& answer) const;
    void deferAnswer(ConsoleAnswer& answer);
    // The handler returned having sent `text`. `readerLeaves`: no more lines
    // of the peer are read after this one; then the peer is closed after
    // this answer, unless this side asked the reader to leave (finish).
    // `ran`: a line ran, whose answer ends with the prompt (unless a later
    // part or the peer's closing follows).
    void finishHandler(const std::shared_ptr<ConsoleAnswer>& answer, std::string text, bool readerLeaves, bool ran);
    // The later part: the first one given counts.
    void finishLater(const std::shared_ptr<ConsoleAnswer>& answer, const std::string& text);
    // Text for every peer, after the answers queued so far.
    void queueForAll(const std::string& text);
    // Text for the peer fd, after its answers so far: false when fd is no
    // peer; else *result is the text's length, or -1 when nothing more goes
    // out to the peer (it is closing).
    bool queueText(int fd, const std::string& text, ssize_t* result);

    // Reading the peer failed (its reader calls this): it is closed, its
    // answers are never sent, unless this side asked its reader to leave
    // (finish): then they still are.
    void drop(const ConsolePeerHandle& peer);
    // Ends the peer from this side, from any thread: its reader and its
    // writer are told to stop, the answers not yet sent are dropped, and it
    // is closed once no reader reads it any more.
    void hangUp(int fd);
    // The end from this side, in two steps. First the peer's reader is told
    // to leave (a reader waiting for a line or for room returns false); what
    // the peer asked so far is still answered. Any thread.
    void finish(int fd);
    // Then, once its reader has left: the peer is closed when the answers
    // that can still be given are out, and hung up (hangUp) when the rest
    // waits for answers not given, once `giveUpAfter` has passed since the
    // call, or once `abandon` (checked every tenth of a second) says so.
    // Waits for that, and for the writer to close the peer, on the calling
    // thread; a writer caught in a write then is left to end on its own
    // (onClosed is called now). True when every answer went out.
    bool closeAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                           const std::function<bool()>& abandon = nullptr);
    // The console goes: every peer is closed, no answer is sent any more.
    // Waits for the writers, but for those caught in a write: they are left
    // to end on their own, with their peers (whose onClosed is called now).
    void closeAll();

    // For the peer's reader, before it reads a command: waits while the
    // peer's answers pile up. False when no command is to be read: no such
    // peer, it is read no more, or it was hung up.
    bool waitForRoom(const ConsolePeerHandle& peer);
    // For the peer's reader: a descriptor that becomes readable when the
    // reader is to stop (-1 when no pipe could be made), and the read
    // timeout the peer's socket was given (0 for none), in milliseconds.
    int readerStopSignal(const ConsolePeerHandle& peer, int* timeoutMs) const;

private:
    using Peer = ConsolePeer;
    using PeerPtr = ConsolePeerHandle;

    // Under `_mutex`.
    PeerPtr findLocked(int fd) const;
    // Its reader may read more lines.
    static bool reads(const Peer& peer);
    // A complete answer of `text` after the peer's others.
    static void append(Peer& peer, const std::string& text);
    // hangUp of that peer, under `_mutex`.
    void hangUp(Peer& peer);
    // Waits (under `_mutex`, held by `lock`) for the peer's writer to close
    // it, unless the writer is in a write: then returns its onClosed, which
    // the caller calls once it unlocked.
    std::function<void()> waitForWriter(Peer& peer, std::unique_lock<std::mutex>& lock);
    // The peer's writer thread.
    void write(const PeerPtr& peer);

    mutable std::mutex _mutex;
    // Any change of a peer: an answer complete, a reader gone, room made.
    std::condition_variable _changed;
    std::vector<PeerPtr> _list;
    bool _open = true;
};

}  // namespace detail
}  // namespace gx
