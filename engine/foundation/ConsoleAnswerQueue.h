// The console's peers and the answers they wait for: each command of a peer
// has one slot in its queue, and the answers leave in the order of the
// commands, whichever is ready first.
//
// No thread but the queue's own writer ever waits on a peer's descriptor.
// Others write it without waiting (a socket with MSG_DONTWAIT, a terminal
// through a description of its own opened non-blocking), and never while
// the lock that all peers share is held; what the descriptor does not take
// at once waits in the peer's queue, and the writer sends it once the
// descriptor takes more. A terminal that cannot be opened again (another
// user's) is written by the writer alone, which may wait there. A peer
// whose answers pile up (it writes commands but reads no answers) is held
// back: its next command is not read until they went out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace detail {

// Sends length bytes in chunks of at most 512 (write() where the descriptor
// is no socket); the number sent, or -1 when a send fails. Blocks while the
// descriptor takes nothing.
ssize_t sendChunks(int fd, const char* bytes, size_t length);

// Why the console cannot serve fd as a peer ("is a pipe", "is open for
// reading only", ...), or "" when it can: a connected stream socket or a
// terminal, open for reading and writing.
std::string whyNotAPeer(int fd);

// The answer to one command. It is complete once its handler has returned
// and, when the handler deferred it, once the later part came; it goes out
// after the answers to the peer's earlier commands.
struct ConsoleAnswer {
    explicit ConsoleAnswer(int peer) : fd(peer) {}

    bool isComplete() const { return handlerDone && (!later || laterDone); }

    const int fd;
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

    // Made with std::make_shared: the writer thread holds it too.
    ConsolePeers();
    ~ConsolePeers();
    ConsolePeers(const ConsolePeers&) = delete;
    ConsolePeers& operator=(const ConsolePeers&) = delete;

    // False, with the reason, when fd cannot be served (whyNotAPeer).
    bool add(int fd, std::function<void()> onClosed, std::string* whyNot);
    // A peer whose commands are still read.
    bool isReading(int fd) const;
    // No more lines of the peer are read; it is closed after its answers.
    void stopReading(int fd);

    // A new answer after the peer's others; null for no such peer.
    std::shared_ptr<ConsoleAnswer> openAnswer(int fd);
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
    // peer; else *result is the text's length, or -1 when nothing goes out
    // to the peer any more.
    bool queueText(int fd, const std::string& text, ssize_t* result);

    // Reading the peer failed (its reader calls this): it is closed now, its
    // answers are never sent.
    void drop(int fd);
    // Ends the peer from this side, from any thread: its reader is told to
    // stop (see readerStopSignal), the answers not yet sent are dropped, and
    // it is closed once its reader has returned (at once when no reader
    // reads it any more).
    void hangUp(int fd);
    // The end from this side, in two steps. First the peer's reader is told
    // to leave (a reader waiting for a line or for room returns false); what
    // the peer asked so far is still answered. Any thread.
    void finish(int fd);
    // Then, once its reader has left: the peer is closed when the answers
    // that can still be given are out, and hung up (hangUp) when the rest
    // waits for answers not given, once `giveUpAfter` has passed since the
    // call, or once `abandon` (checked every tenth of a second) says so.
    // Waits for that on the calling thread. True when every answer went out.
    bool closeAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                           const std::function<bool()>& abandon = nullptr);
    // The console goes: every peer is closed, no answer is sent any more.
    // The writer thread is joined, unless it waits in a write to a terminal:
    // then it is left to end on its own, with its peer (whose onClosed is
    // called now).
    void closeAll();

    // For the peer's reader, before it reads a command: waits while the
    // peer's answers pile up. False when no command is to be read: no such
    // peer, it is read no more, or it was hung up (then it is closed now).
    bool waitForRoom(int fd);
    // For the peer's reader: a descriptor that becomes readable when the
    // reader is to stop (-1 for no peer), and the read timeout the peer's
    // socket was given (0 for none), in milliseconds.
    int readerStopSignal(int fd, int* timeoutMs) const;

private:
    struct Peer {
        int fd;
        int writeFd;            // what is written: fd, or a terminal's own
        bool socket;            // send() works on it; else write()
        int readTimeoutMs;      // the socket's own read timeout
        bool reading = true;    // its reader may read more lines
        bool stopping = false;  // hung up from this side
        bool finishing = false; // its reader told to leave, answers kept
        bool deaf = false;      // sending failed: nothing more goes out
        bool closing = false;   // what remains to send ends with its closing
        bool sending = false;   // a thread writes it, without the lock
        bool full = false;      // it took less than it was given: the writer waits
        bool gone = false;      // forgotten (closed by its writer, if any)
        bool writerOnly = false; // a terminal written by the writer alone, waiting
        size_t inFlight = 0;    // the bytes that thread writes
        std::deque<std::shared_ptr<ConsoleAnswer>> answers;
        std::string unsent;  // complete answers, in order, not yet sent
        std::function<void()> onClosed;
        int stopPipe[2] = {-1, -1};  // written when the reader is to stop
    };
    using PeerPtr = std::shared_ptr<Peer>;
    using Closed = std::vector<std::function<void()>>;

    // Under `_mutex`.
    PeerPtr find(int fd) const;
    // A complete answer of `text` after the peer's others.
    static void append(Peer& peer, const std::string& text);
    // The peer is no more: its answers are never sent, its descriptor is
    // closed (by the thread writing it, when one does); what is to be
    // called after unlocking goes to `closed`.
    void forget(const PeerPtr& peer, Closed* closed);
    static void closeDescriptors(Peer& peer, Closed* closed);
    // Moves the complete answers at the head of the queue to what is to be
    // sent, sends what the descriptor takes now (unlocking `lock` meanwhile,
    // unless another thread is writing the peer; a peer that the writer
    // alone writes only `onWriter`) and closes the peer after the answer
    // that closes it. Returns whether the writer is to wait for the
    // descriptor to take more.
    bool pump(const PeerPtr& peer, std::unique_lock<std::mutex>& lock, Closed* closed, bool onWriter = false);
    void flush(int fd);
    // The reader leaves a peer that this side finished: it is closed later.
    void leaveFinished(const PeerPtr& peer, std::unique_lock<std::mutex>& lock, Closed* closed);
    // hangUp of that peer, under `_mutex`.
    void hangUp(const PeerPtr& peer, Closed* closed);
    // Starts the writer thread, or wakes it to look at the peers again (the
    // second under `_mutex`).
    void wakeWriter();
    void wakeWriter(std::unique_lock<std::mutex>& lock);
    // Wakes a running writer out of its wait (under `_mutex`): it forgets
    // the descriptors of peers that are gone.
    void signalWriter();
    void writerLoop();
    static void callAll(const Closed& closed);

    mutable std::mutex _mutex;
    std::condition_variable _room;  // a peer's waiting answers went
    std::vector<PeerPtr> _list;
    bool _open = true;

    std::thread _writer;
    int _writerWake[2] = {-1, -1};
    // The writer is in a write that may wait (a peer it alone writes).
    bool _writerWaits = false;
};

}  // namespace detail
}  // namespace gx
