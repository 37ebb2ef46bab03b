// The console's peers and the answers they wait for: each command of a peer
// has one slot in its queue, and the answers leave in the order of the
// commands, whichever is ready first.
//
// No thread ever waits on a peer's descriptor to send: what the descriptor
// does not take at once waits in the peer's queue, and a writer thread of
// the queue's own sends it once the descriptor takes more. A peer whose
// answers pile up (it writes commands but reads no answers) is held back:
// its next command is not read until they went out.
#pragma once

#include <sys/types.h>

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

class ConsolePeers {
public:
    // A peer's next command is not read while it has this many answers
    // waiting (to be given or to be sent) ...
    static constexpr size_t kMaxWaitingAnswers = 1024;
    // ... or while this many bytes of its answers wait for its descriptor.
    static constexpr size_t kMaxUnsentBytes = 1024 * 1024;

    ConsolePeers();
    // Joins the writer thread (closeAll first, when the console goes).
    ~ConsolePeers();
    ConsolePeers(const ConsolePeers&) = delete;
    ConsolePeers& operator=(const ConsolePeers&) = delete;

    void add(int fd, std::function<void()> onClosed);
    // A peer whose commands are still read.
    bool isReading(int fd) const;
    // No more lines of the peer are read; it is closed after its answers.
    void stopReading(int fd);

    // A new answer after the peer's others; null for no such peer.
    std::shared_ptr<ConsoleAnswer> openAnswer(int fd);
    bool isWaiting(const ConsoleAnswer& answer) const;
    void deferAnswer(ConsoleAnswer& answer);
    // The handler returned having sent `text`; the prompt follows unless a
    // later part or the peer's closing does.
    void finishHandler(const std::shared_ptr<ConsoleAnswer>& answer, std::string text, bool closesPeer);
    // The later part: the first one given counts.
    void finishLater(const std::shared_ptr<ConsoleAnswer>& answer, const std::string& text);
    // Text for every peer, after the answers queued so far.
    void queueForAll(const std::string& text);

    // Reading the peer failed (its reader calls this): it is closed now, its
    // answers are never sent.
    void drop(int fd);
    // Ends the peer from this side, from any thread: its reader is told to
    // stop (see readerStopSignal), the answers not yet sent are dropped, and
    // it is closed once its reader has returned (at once when no reader
    // reads it any more).
    void hangUp(int fd);
    // The console goes: every peer is closed, no answer is sent any more.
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
        bool socket;            // send() works on it; else write()
        int readTimeoutMs;      // the socket's own read timeout
        bool reading = true;    // its reader may read more lines
        bool stopping = false;  // hung up from this side
        bool deaf = false;      // sending failed: nothing more goes out
        bool closing = false;   // what remains to send ends with its closing
        std::deque<std::shared_ptr<ConsoleAnswer>> answers;
        std::string unsent;  // complete answers, in order, not yet sent
        std::function<void()> onClosed;
        int stopPipe[2] = {-1, -1};  // written when the reader is to stop
    };
    using Closed = std::vector<std::function<void()>>;

    // Under `_mutex`.
    std::vector<std::unique_ptr<Peer>>::iterator find(int fd);
    std::vector<std::unique_ptr<Peer>>::const_iterator find(int fd) const;
    // The peer is no more: its answers are never sent, its descriptor is
    // closed; what is to be called after unlocking goes to `closed`.
    void forget(std::vector<std::unique_ptr<Peer>>::iterator peer, Closed* closed);
    // Moves the complete answers at the head of the queue to what is to be
    // sent, sends what the descriptor takes now and closes the peer after
    // the answer that closes it. Returns whether bytes wait for the writer.
    bool pump(std::vector<std::unique_ptr<Peer>>::iterator peer, Closed* closed);
    void flush(int fd);
    // Starts the writer thread, or wakes it to look at the peers again.
    void wakeWriter();
    void writerLoop();
    static void callAll(const Closed& closed);

    mutable std::mutex _mutex;
    std::condition_variable _room;  // a peer's waiting answers went
    std::vector<std::unique_ptr<Peer>> _list;
    bool _open = true;

    std::thread _writer;
    int _writerWake[2] = {-1, -1};
};

}  // namespace detail
}  // namespace gx
