// The console's peers: who is served, answers and the order they go out in,
// peers that read slowly or not at all, the end of a peer, and descriptor
// numbers given again.
#include "ConsoleFixture.h"
#include "support/BlockedWrites.h"

namespace console_test {

// Should a frame wait for the peer after all, this reads for the peer after
// 20 seconds, so that the test fails instead of hanging.
class PeerRescue {
public:
    explicit PeerRescue(int peer) : _thread([this, peer] { run(peer); }) {}
    // The frames are done: whether the peer had to be read for meanwhile,
    // and what was read for it.
    bool end(std::string* read = nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _done = true;
        }
        _ended.notify_all();
        _thread.join();
        if (read)
            *read = _read;
        return _rescued;
    }

private:
    void run(int peer)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (_ended.wait_for(lock, std::chrono::seconds(20), [this] { return _done; }))
            return;
        _rescued = true;
        while (!_done) {
            lock.unlock();
            pollfd in{peer, POLLIN, 0};
            char buffer[65536];
            ssize_t n = 0;
            if (::poll(&in, 1, 100) == 1)
                n = ::read(peer, buffer, sizeof(buffer));
            lock.lock();
            if (n > 0)
                _read.append(buffer, static_cast<size_t>(n));
        }
    }

    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
    bool _rescued = false;
    std::string _read;
    std::thread _thread;
};

// A peer that writes command after command and reads none of the answers:
// no frame waits for it, its answers wait in their order, and past a bound
// its commands are no longer read, until it reads.
TEST_F(ConsoleTest, APeerThatDoesNotReadHoldsNothingBackButItself)
{
    useView(200, 100);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
    timeval none{0, 0};
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &none, sizeof(none));
    const char* const commands[] = {"help\n", "scenegraph\n", "version\n", "fps\n"};
    constexpr int kCommands = 10000;

    std::atomic<int> parsed{0};
    std::thread reader([this, &parsed] {
        while (console->parseCommand(fds[1]))
            ++parsed;
    });
    std::thread writer([this, &commands] {
        for (int i = 0; i < kCommands; ++i) {
            const std::string line = commands[i % 4];
            if (::send(fds[0], line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
                return;
        }
    });
    PeerRescue rescue(fds[0]);

    // Frames until the console's end takes no more bytes and the reader has
    // stopped taking commands; then a hundred frames more.
    auto full = [this] {
        pollfd end{fds[1], POLLOUT, 0};
        return ::poll(&end, 1, 0) == 0;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int steady = 0;
    int before = -1;
    while (steady < 100 && std::chrono::steady_clock::now() < until) {
        director->mainLoop(1.0f / 60.0f);
        const int now = parsed;
        steady = full() && now == before ? steady + 1 : 0;
        before = now;
    }
    const unsigned int heldAt = director->getTotalFrames();
    for (int i = 0; i < 100; ++i)
        director->mainLoop(1.0f / 60.0f);
    EXPECT_FALSE(rescue.end()) << "a frame waited for the peer to read";
    EXPECT_EQ(steady, 100) << "the peer was not held back";
    EXPECT_EQ(director->getTotalFrames(), heldAt + 100);
    EXPECT_LT(parsed, kCommands) << "the commands were read although no answer was";

    // The peer reads: every answer comes, in order.
    std::string answers;
    const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (countAnswers(answers) < static_cast<size_t>(kCommands) && std::chrono::steady_clock::now() < readUntil) {
        director->mainLoop(1.0f / 60.0f);
        pollfd peer{fds[0], POLLIN, 0};
        char buffer[65536];
        while (::poll(&peer, 1, 0) == 1) {
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            answers.append(buffer, static_cast<size_t>(n));
        }
    }
    // Not all came: the reader and the writer of the commands are let go.
    if (countAnswers(answers) < static_cast<size_t>(kCommands))
        console->closeClient(fds[1]);
    ::shutdown(fds[0], SHUT_WR);
    writer.join();
    reader.join();
    const std::vector<std::string> split = splitAnswers(answers);
    ASSERT_EQ(split.size(), static_cast<size_t>(kCommands));
    for (int i = 0; i < kCommands; ++i) {
        const std::string& answer = split[static_cast<size_t>(i)];
        switch (i % 4) {
        case 0:
            ASSERT_EQ(answer.rfind("\nAvailable commands:\n", 0), 0u) << i;
            break;
        case 1:
            ASSERT_EQ(answer, "\nTotal Nodes: 0\n") << i;
            break;
        case 2:
            ASSERT_EQ(answer, "gx-3.16\n") << i;
            break;
        default:
            ASSERT_EQ(answer, "FPS is: off\n") << i;
        }
    }
}

// A terminal is no socket: the console answers it with write(), and ending
// the peer from this side wakes a reader waiting for its next line.
TEST_F(ConsoleTest, ATerminalIsAnsweredAndItsReaderCanBeStopped)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(terminal, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &raw), 0);
    std::atomic<int> closed{0};
    console->addClient(terminal, [&closed] { ++closed; });

    ASSERT_EQ(::write(master, "version\nfps\n", 12), 12);
    ASSERT_TRUE(console->parseCommand(terminal));
    ASSERT_TRUE(console->parseCommand(terminal));
    step();
    const std::string expected = "gx-3.16\n> FPS is: off\n> ";
    std::string answers;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answers.size() < expected.size() && std::chrono::steady_clock::now() < until) {
        pollfd end{master, POLLIN, 0};
        char buffer[256];
        if (::poll(&end, 1, 1000) == 1) {
            const ssize_t n = ::read(master, buffer, sizeof(buffer));
            if (n > 0)
                answers.append(buffer, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(answers, expected);

    bool more = true;
    std::thread reader([&] { more = console->parseCommand(terminal); });
    console->closeClient(terminal);
    reader.join();
    EXPECT_FALSE(more);
    EXPECT_FALSE(console->isClient(terminal));
    EXPECT_TRUE(waitUntil([&closed] { return closed == 1; })) << "not closed";
    ::close(master);
}

// A pseudo-terminal: the console's end (its terminal, open both ways) and
// the test's (its master), in the default line discipline but without echo
// (the output keeps its processing: "\n" goes out as "\r\n"), or raw.
struct Terminal {
    explicit Terminal(bool raw)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        end = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios mode{};
        if (end < 0 || ::tcgetattr(end, &mode) != 0)
            return;
        if (raw)
            ::cfmakeraw(&mode);
        else
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(end, TCSANOW, &mode);
    }
    ~Terminal()
    {
        if (master >= 0)
            ::close(master);
    }
    bool ok() const { return master >= 0 && end >= 0; }

    int master = -1;
    int end = -1;  // owned by the console once it is a peer
};

// What a descriptor is decides whether the console serves it: a connected
// stream socket or a terminal, open for reading and writing. Anything else
// is refused with the reason, and stays open.
TEST_F(ConsoleTest, OnlyAConnectedStreamSocketOrATerminalOpenBothWaysIsServed)
{
    const std::string folder = gxtest::tempDir("console-kinds");
    std::vector<int> keep;  // the other ends, closed at the end
    auto pair = [&keep](int type) {
        int ends[2] = {-1, -1};
        ::socketpair(AF_UNIX, type, 0, ends);
        keep.push_back(ends[0]);
        return ends[1];
    };
    auto listening = [](int family) {
        const int fd = ::socket(family, SOCK_STREAM, 0);
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        } else {
            // A name of the abstract space that the kernel chooses.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(sa_family_t));
        }
        return ::listen(fd, 1) == 0 ? fd : -1;
    };
    auto tcpConnection = [&keep, &listening] {
        const int server = listening(AF_INET);
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), size);
        const int accepted = ::accept(server, nullptr, nullptr);
        keep.push_back(server);
        keep.push_back(client);
        return accepted;
    };
    auto udp = [] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        return fd;
    };
    auto pipeEnd = [&keep](int which) {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return -1;
        keep.push_back(ends[1 - which]);
        return ends[which];
    };
    auto fifo = [&folder] {
        const std::string path = folder + "/fifo";
        ::mkfifo(path.c_str(), 0600);
        return ::open(path.c_str(), O_RDWR);
    };
    auto file = [&folder](int mode) { return ::open((folder + "/file").c_str(), mode | O_CREAT, 0600); };
    Terminal terminal(true);
    ASSERT_TRUE(terminal.ok());
    auto terminalOpen = [&terminal](int mode) { return ::open(::ptsname(terminal.master), mode | O_NOCTTY); };
    auto notOpen = [] {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::close(fd);
        return fd;
    };

    const struct {
        const char* kind;
        std::function<int()> open;
        const char* whyNot;
    } cases[] = {
        {"a Unix stream socket pair", [&] { return pair(SOCK_STREAM); }, ""},
        {"a TCP connection", tcpConnection, ""},
        {"a terminal", [&] { return terminalOpen(O_RDWR); }, ""},
        {"a terminal open for reading only", [&] { return terminalOpen(O_RDONLY); }, "is open for reading only"},
        {"a terminal open for writing only", [&] { return terminalOpen(O_WRONLY); }, "is open for writing only"},
        {"a pipe's read end", [&] { return pipeEnd(0); }, "is a pipe"},
        {"a pipe's write end", [&] { return pipeEnd(1); }, "is a pipe"},
        {"a FIFO open both ways", fifo, "is a FIFO"},
        {"a listening TCP socket", [&] { return listening(AF_INET); }, "is a listening socket"},
        {"a listening Unix socket", [&] { return listening(AF_UNIX); }, "is a listening socket"},
        {"a TCP socket not connected", [] { return ::socket(AF_INET, SOCK_STREAM, 0); },
         "is a socket that is not connected"},
        {"a bound UDP socket", udp, "is a datagram socket"},
        {"a datagram socket pair", [&] { return pair(SOCK_DGRAM); }, "is a datagram socket"},
        {"a packet socket pair", [&] { return pair(SOCK_SEQPACKET); },
         "is a socket that is no stream (a packet socket)"},
        {"a regular file open both ways", [&] { return file(O_RDWR); }, "is a regular file"},
        {"a regular file open for writing", [&] { return file(O_WRONLY); }, "is a regular file"},
        {"a device", [] { return ::open("/dev/null", O_RDWR); }, "is a device that is no terminal"},
        {"a descriptor not open", notOpen, "is not open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int fd = c.open();
        ASSERT_TRUE(fd >= 0 || std::string(c.whyNot) == "is not open");
        std::string whyNot = "untouched";
        const bool served = console->addClient(fd, nullptr, &whyNot);
        EXPECT_EQ(served, std::string(c.whyNot).empty());
        if (served) {
            EXPECT_TRUE(console->isClient(fd));
            std::string again;
            EXPECT_FALSE(console->addClient(fd, nullptr, &again));
            EXPECT_EQ(again, "is a peer already");
            console->closeClient(fd);
            EXPECT_FALSE(console->isClient(fd)) << "hung up";
            continue;
        }
        EXPECT_EQ(whyNot, c.whyNot);
        EXPECT_FALSE(console->isClient(fd));
        if (whyNot != "is not open") {
            EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "a refused descriptor stays open";
            ::close(fd);
        }
    }
    for (int fd : keep)
        ::close(fd);
}

// Ending a peer from this side wakes its reader out of a read that waits for
// the rest of a line (a socket given no read timeout, a terminal).
TEST_F(ConsoleTest, CloseClientWakesAReaderBlockedInItsRead)
{
    for (bool onTerminal : {false, true}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "socket");
        Terminal terminal(true);
        int peer = -1;
        int end = -1;
        if (onTerminal) {
            ASSERT_TRUE(terminal.ok());
            ASSERT_TRUE(console->addClient(terminal.end));
            peer = terminal.master;
            end = terminal.end;
        } else {
            disconnect();
            connect(nullptr, false);
            peer = fds[0];
            end = fds[1];
        }
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        bool more = true;
        std::thread reader([&] {
            const bool result = console->parseCommand(end);
            std::lock_guard<std::mutex> lock(mutex);
            more = result;
            done = true;
            returned.notify_all();
        });
        ASSERT_EQ(::write(peer, "vers", 4), 4);
        // Seen in its read: the start of the line was taken, and nothing
        // ends the line.
        EXPECT_TRUE(waitUntil([&] { return unread(end) == 0; }));
        console->closeClient(end);
        bool woken = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            woken = returned.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        }
        if (!woken) {
            // Ends the read from the peer's side, so that the test goes on.
            if (onTerminal) {
                ::close(terminal.master);
                terminal.master = -1;
            } else {
                ::shutdown(fds[0], SHUT_RDWR);
            }
        }
        reader.join();
        EXPECT_TRUE(woken) << "the reader was not woken";
        EXPECT_FALSE(more);
        EXPECT_FALSE(console->isClient(end));
        if (!onTerminal) {
            EXPECT_EQ(unread(fds[0]), 0) << "nothing was answered";
        }
    }
}

// A socket given a read timeout: a reader waiting for a line that does not
// come leaves once it passed, as when reading fails: the peer is closed and
// the answers it waits for are dropped.
TEST_F(ConsoleTest, AReaderLeavesAtItsSocketsReadTimeout)
{
    tell("fps\n");
    ASSERT_TRUE(lastParse);
    bool more = true;
    EXPECT_TRUE(returnsInTime([this] { return console->parseCommand(fds[1]); }, &more))
        << "the reader waited past the socket's read timeout";
    EXPECT_FALSE(more);
    step();
    char c = 0;
    EXPECT_TRUE(waitUntil([this, &c] { return ::read(fds[0], &c, 1) == 0; })) << "not closed, or answered: " << c;
}

// A peer that sends commands and reads no answer is held back at a bound,
// and stays there, until it reads: at 1024 answers not given yet (no frame
// runs the main thread's work) or at a megabyte of answers that its
// descriptor did not take, be they what the handlers sent or the later
// parts given on another thread.
TEST_F(ConsoleTest, APeerIsHeldBackAtItsBoundUntilItReads)
{
    constexpr size_t kMaxAnswers = 1024;
    constexpr size_t kMaxBytes = 1024 * 1024;
    const std::string help = [this] {
        const std::string text = ask("help\n");
        return text.substr(0, text.size() - 2);
    }();
    ASSERT_GT(help.size(), 1000u);
    const std::string page = std::string(64 * 1024 - 1, 'p') + "\n";
    const struct {
        const char* command;
        int lines;
        std::string answer;
    } cases[] = {{"fps", 1500, "FPS is: off\n"}, {"help", 3000, help}, {"page", 40, page}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        disconnect();
        connect(nullptr, false);
        // "page": an answer of 64 KB, all of it a later part given on
        // another thread (as the main thread gives one) before the handler
        // returns.
        console->addCommand({"page", "", [this, &page](int fd, const std::string&) {
                                 Console::Answer answer = console->answerLater(fd);
                                 std::thread([&answer, &page] { answer(page); }).join();
                             }, {}});
        std::string lines;
        for (int i = 0; i < c.lines; ++i)
            lines += std::string(c.command) + "\n";
        send(lines);
        std::atomic<int> parsed{0};
        const bool laterParts = std::string(c.command) == "page";
        int bufferSize = 0;
        socklen_t optionSize = sizeof(bufferSize);
        ASSERT_EQ(::getsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, &optionSize), 0);
        if (laterParts) {
            // The writer takes the first answer alone and holds what its
            // small descriptor did not take: the answers after it wait in
            // the queue, where only their later parts are.
            const int small = 4096;
            ASSERT_EQ(::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
            ASSERT_TRUE(console->parseCommand(fds[1]));
            ASSERT_TRUE(waitUntilFull()) << "the descriptor took all of the first answer";
            parsed = 1;
        }
        std::thread reader([this, &parsed] {
            while (console->parseCommand(fds[1]))
                ++parsed;
        });
        const size_t answerSize = c.answer.size() + 2;
        const bool byCount = std::string(c.command) == "fps";
        EXPECT_TRUE(waitUntil([&] {
            return byCount ? parsed >= static_cast<int>(kMaxAnswers) : parsed * answerSize >= kMaxBytes;
        }));
        // Stopped at its bound, and there it stays.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const size_t heldAt = static_cast<size_t>(parsed.load());
        if (byCount) {
            EXPECT_EQ(heldAt, kMaxAnswers);
        } else {
            // The answers to the commands read but for the last one waited
            // less than the bound; with the last one, no less.
            const size_t taken = static_cast<size_t>(unread(fds[0]));
            EXPECT_GE(heldAt * answerSize - taken, kMaxBytes);
            EXPECT_LT((heldAt - 1) * answerSize - taken, kMaxBytes);
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(static_cast<size_t>(parsed.load()), heldAt);
        EXPECT_LT(heldAt, static_cast<size_t>(c.lines));

        // The peer reads (and frames answer what waits for the main
        // thread): every command is read and answered, in order.
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
        std::string answers;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (countAnswers(answers) < static_cast<size_t>(c.lines) && std::chrono::steady_clock::now() < until) {
            director->mainLoop(1.0f / 60.0f);
            pollfd peer{fds[0], POLLIN, 0};
            if (::poll(&peer, 1, 10) == 1)
                answers += receiveNow();
        }
        // Not all came: the reader, held back, is let go.
        if (countAnswers(answers) < static_cast<size_t>(c.lines))
            console->closeClient(fds[1]);
        ::shutdown(fds[0], SHUT_WR);
        reader.join();
        EXPECT_EQ(parsed, c.lines);
        const std::vector<std::string> split = splitAnswers(answers);
        ASSERT_EQ(split.size(), static_cast<size_t>(c.lines));
        for (size_t i = 0; i < split.size(); ++i)
            ASSERT_EQ(split[i], c.answer) << i;
    }
}

// A reader held back at its bound leaves when this side ends the peer
// (stopReadingClient), without the peer reading anything.
TEST_F(ConsoleTest, AReaderHeldBackLeavesWhenTheEndComes)
{
    disconnect();
    connect(nullptr, false);
    std::string lines;
    for (int i = 0; i < 1500; ++i)
        lines += "fps\n";
    send(lines);
    std::atomic<int> parsed{0};
    std::atomic<bool> left{false};
    std::thread reader([this, &parsed, &left] {
        while (console->parseCommand(fds[1]))
            ++parsed;
        left = true;
    });
    // No frame gives the answers: held at 1024.
    EXPECT_TRUE(waitUntil([&parsed] { return parsed >= 1024; }));
    console->stopReadingClient(fds[1]);
    const bool inTime = waitUntil([&left] { return left.load(); }, std::chrono::seconds(20));
    if (!inTime)
        console->closeClient(fds[1]);  // lets the reader go
    reader.join();
    EXPECT_TRUE(inTime) << "the held reader did not leave";
    EXPECT_EQ(parsed, 1024);
}

// One answer larger than the peer's descriptor takes at once, given on the
// main thread: the frames go on while the peer reads nothing, and once it
// reads, all of it comes, and the answers after it, with no further command
// (the console's writer sends the rest). On a socket, and on a terminal in
// its default output processing.
TEST_F(ConsoleTest, ALargeAnswerGoesOutWhileFramesGoOn)
{
    addLargeCommand();
    for (bool onTerminal : {false, true}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "socket");
        Terminal terminal(false);
        int peer = fds[0];
        int end = fds[1];
        if (onTerminal) {
            ASSERT_TRUE(terminal.ok());
            ASSERT_TRUE(console->addClient(terminal.end));
            ::fcntl(terminal.master, F_SETFL, ::fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
            peer = terminal.master;
            end = terminal.end;
        }
        ASSERT_EQ(::write(peer, "large\nversion\n", 14), 14);
        ASSERT_TRUE(console->parseCommand(end));
        ASSERT_TRUE(console->parseCommand(end));

        PeerRescue rescue(peer);
        const unsigned int before = director->getTotalFrames();
        for (int i = 0; i < 100; ++i)
            director->mainLoop(1.0f / 60.0f);
        std::string answers;
        EXPECT_FALSE(rescue.end(&answers)) << "a frame waited for the peer to read";
        EXPECT_EQ(director->getTotalFrames(), before + 100);
        // What the peer's side holds unread is less than the answer: the
        // frames went on while the rest waited.
        EXPECT_LT(static_cast<size_t>(unread(peer)), kLargeAnswer) << "the peer's descriptor took all of it at once";

        // The peer reads; nothing else happens on this thread.
        const std::string expected = std::string(kLargeAnswer, 'x') + "> gx-3.16\n> ";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (answers.size() < expected.size() + (onTerminal ? 1 : 0) && std::chrono::steady_clock::now() < until) {
            pollfd in{peer, POLLIN, 0};
            char buffer[65536];
            if (::poll(&in, 1, 1000) != 1)
                continue;
            const ssize_t n = ::read(peer, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            answers.append(buffer, static_cast<size_t>(n));
        }
        if (onTerminal) {
            // The terminal's output processing: a new line starts with a
            // carriage return.
            EXPECT_NE(answers.find("gx-3.16\r\n"), std::string::npos);
            answers.erase(std::remove(answers.begin(), answers.end(), '\r'), answers.end());
        }
        EXPECT_EQ(answers.size(), expected.size());
        EXPECT_TRUE(answers == expected) << "not every answer came whole and in order";
        if (onTerminal)
            console->closeClient(terminal.end);
    }
}

// Text sent to a peer outside its commands goes after the answers it waits
// for, as one more.
TEST_F(ConsoleTest, TextSentOutsideACommandFollowsTheAnswersBeforeIt)
{
    tell("fps\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_EQ(Console::sendText(fds[1], "outside\n"), 8);
    EXPECT_EQ(receiveNow(), "") << "it went past the answer that the main thread gives";
    step();
    const std::string expected = "FPS is: off\n> outside\n";
    EXPECT_EQ(receiveBytes(expected.size()), expected);
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
}

// A peer that left, whose answer is more than its descriptor takes at once:
// the console's writer waits for the descriptor. Giving the peer up closes
// it: the other end sees the hang-up, though the writer waited on it.
TEST_F(ConsoleTest, APeerGivenUpWhileTheWriterWaitsForItSeesTheClose)
{
    std::atomic<int> closed{0};
    disconnect();
    connect([&closed] { ++closed; }, false);
    addLargeCommand();
    send("large\n");
    ASSERT_TRUE(console->parseCommand(fds[1]));
    ::shutdown(fds[0], SHUT_WR);
    ASSERT_FALSE(console->parseCommand(fds[1]));
    step();
    ASSERT_TRUE(waitUntilFull()) << "the descriptor took all of it";
    // It was given as much as it takes (a socket reports room only once
    // three quarters of what it holds are free).
    EXPECT_TRUE(waitUntil([this] { return unread(fds[0]) >= 100000; })) << unread(fds[0]) << " bytes";
    // The writer waits for room without spinning.
    EXPECT_LT(processorSecondsOver(std::chrono::seconds(2)), 0.2)
        << "seconds of processor time while the peer read nothing";

    // Given up at the third look (one every tenth of a second), long
    // before its bound, while nothing else happens.
    int looks = 0;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(console->closeClientAfterAnswers(fds[1], std::chrono::seconds(60), [&looks] { return ++looks == 3; }));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(closed, 1);
    pollfd peer{fds[0], POLLHUP, 0};
    EXPECT_EQ(::poll(&peer, 1, 20000), 1) << "the other end was not hung up";
    EXPECT_TRUE(peer.revents & POLLHUP);
}

// The end from this side comes while a command runs: that command is still
// answered, with its prompt, and so is what follows until the peer is
// closed after the answers. A later part given twice counts once.
TEST_F(ConsoleTest, AnEndThatComesDuringACommandStillAnswersIt)
{
    console->addCommand({"last", "", [this](int fd, const std::string&) {
                             console->stopReadingClient(fd);
                             Console::Answer answer = console->answerLater(fd);
                             answer("first\n");
                             answer("second\n");
                         }, {}});
    tell("last\n");
    EXPECT_FALSE(lastParse);
    EXPECT_EQ(Console::sendText(fds[1], "after\n"), 6);
    EXPECT_TRUE(console->closeClientAfterAnswers(fds[1], std::chrono::seconds(20)));
    EXPECT_EQ(receiveUntil([](const std::string&) { return false; }), "first\n> after\n");
}

// A peer whose other end went with answers not yet sent: the end says that
// not every answer went out.
TEST_F(ConsoleTest, ClosingAfterTheAnswersTellsWhenTheOtherEndWentFirst)
{
    disconnect();
    connect(nullptr, false);
    addLargeCommand();
    send("large\n");
    ASSERT_TRUE(console->parseCommand(fds[1]));
    console->stopReadingClient(fds[1]);
    ASSERT_FALSE(console->parseCommand(fds[1]));
    step();
    ASSERT_TRUE(waitUntilFull()) << "the descriptor took all of it";
    // The other end goes while the end waits.
    auto goAway = [this] {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
        return false;
    };
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(console->closeClientAfterAnswers(fds[1], std::chrono::seconds(60), goAway));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "the failed write was not seen";
}

// The other end stops reading (on a Unix socket pair, sending to it then
// fails): the first answer that cannot be sent hangs the peer up. Its reader
// leaves, whether it comes back for the next line after the failure or
// already waits for that line, which may never come; the peer is closed.
// The answer is given later, once the reader is where the case needs it.
TEST_F(ConsoleTest, AFailedWriteHangsThePeerUp)
{
    std::atomic<int> closed{0};
    for (bool readerWaits : {false, true}) {
        SCOPED_TRACE(readerWaits ? "the reader waits for its next line" : "the reader comes back after the failure");
        disconnect();
        closed = 0;
        connect([&closed] { ++closed; }, false);
        int runs = 0;
        Console::Answer answer;
        console->addCommand({"mark", "", [&](int fd, const std::string&) {
                                 ++runs;
                                 answer = console->answerLater(fd);
                             }, {}});
        ASSERT_EQ(::shutdown(fds[0], SHUT_RD), 0);
        send("mark\n");
        ASSERT_TRUE(console->parseCommand(fds[1]));
        bool seenReading = true;
        std::thread giving([&] {
            if (readerWaits)
                seenReading = gxtest::waitUntilReadingFrom(::getpid(), {fds[1]}, std::chrono::seconds(30));
            answer("marked\n");
        });
        if (!readerWaits) {
            giving.join();
            EXPECT_TRUE(waitUntil([this] { return !console->isClient(fds[1]); })) << "the write did not fail";
        }
        bool more = true;
        EXPECT_TRUE(returnsInTime([this] { return console->parseCommand(fds[1]); }, &more))
            << "the reader still waits for lines";
        if (readerWaits)
            giving.join();
        EXPECT_TRUE(seenReading) << "the reader was not seen waiting for its next line";
        EXPECT_FALSE(more);
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(console->isClient(fds[1]));
        EXPECT_TRUE(waitUntil([&closed] { return closed == 1; })) << "not closed";
    }
}

// Text for a peer whose last answer is queued, or that was hung up, is never
// sent: it is refused, and log lines forwarded after its last answer stay
// behind.
TEST_F(ConsoleTest, TextForAPeerThatIsClosingIsRefused)
{
    ASSERT_EQ(ask("debugmsg on\n"), "> ");
    tell("fps\n");
    send("exit\n");
    EXPECT_FALSE(console->parseCommand(fds[1]));
    EXPECT_EQ(Console::sendText(fds[1], "late\n"), -1);
    console->queueDebugMessage("late line\n");
    console->sendDebugMessages();
    step();
    EXPECT_EQ(receiveUntil([](const std::string&) { return false; }), "FPS is: off\n> ");

    // A peer hung up while its reader has not left yet.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_TRUE(console->addClient(ends[1]));
    console->closeClient(ends[1]);
    EXPECT_EQ(Console::sendText(ends[1], "late\n"), -1);
    ::close(ends[0]);
}

// The end sends what was answered, also while it goes out, and gives up at
// once at an answer that nothing will give.
TEST_F(ConsoleTest, ClosingAfterTheAnswersStopsAtAnAnswerNeverGiven)
{
    disconnect();
    connect(nullptr, false);
    console->addCommand({"large", "", [](int fd, const std::string&) {
                             Console::sendText(fd, std::string(kLargeAnswer, 'x'));
                         }, {}});
    // The peer reads all the time; no frame runs the work of "fps".
    std::string answers;
    std::thread peer([this, &answers] {
        answers = receiveUntil([](const std::string&) { return false; });
    });
    send("large\nfps\n");
    EXPECT_TRUE(console->parseCommand(fds[1]));
    EXPECT_TRUE(console->parseCommand(fds[1]));
    console->stopReadingClient(fds[1]);
    EXPECT_FALSE(console->parseCommand(fds[1]));
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(console->closeClientAfterAnswers(fds[1], std::chrono::seconds(60)));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    peer.join();
    EXPECT_EQ(answers.size(), kLargeAnswer + 2);
    EXPECT_TRUE(answers == std::string(kLargeAnswer, 'x') + "> ") << "not all of the large answer came";
}

// A peer whose writer waits in a write (a terminal that is not read) holds
// no other peer back; the console still goes, leaving that writer to end on
// its own.
TEST_F(ConsoleTest, AWriterWaitingInAWriteHoldsNoOtherPeerBack)
{
    Terminal terminal(true);
    ASSERT_TRUE(terminal.ok());
    std::atomic<int> closed{0};
    ASSERT_TRUE(console->addClient(terminal.end, [&closed] { ++closed; }));
    console->addCommand({"large", "", [](int fd, const std::string&) {
                             Console::sendText(fd, std::string(kLargeAnswer, 'x'));
                         }, {}});
    ASSERT_EQ(::write(terminal.master, "large\n", 6), 6);
    ASSERT_TRUE(console->parseCommand(terminal.end));
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
    // The writer is in its write: it has begun, and the terminal holds less.
    EXPECT_TRUE(waitUntil([&terminal] { return unread(terminal.master) > 0; }));
    EXPECT_LT(static_cast<size_t>(unread(terminal.master)), kLargeAnswer) << "the terminal took all of it";

    // The console goes while the terminal's writer waits in its write.
    std::mutex mutex;
    std::condition_variable gone;
    bool released = false;
    std::thread releasing([&] {
        disconnect();
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        gone.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        inTime = gone.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    }
    if (!inTime) {
        // Ends the write, so that the test goes on.
        ::close(terminal.master);
        terminal.master = -1;
    }
    releasing.join();
    EXPECT_TRUE(inTime) << "the console waited for the writer's write";
    EXPECT_EQ(closed, 1);
    if (!inTime)
        return;

    // Text sent to that peer now is refused at once: only its writer
    // writes its descriptor.
    ssize_t late = 0;
    bool lateSent = false;
    std::thread sending([&] {
        const ssize_t result = Console::sendText(terminal.end, "late\n");
        std::lock_guard<std::mutex> lock(mutex);
        late = result;
        lateSent = true;
        gone.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        inTime = gone.wait_for(lock, std::chrono::seconds(20), [&] { return lateSent; });
    }
    // The terminal is read: the writer's write ends, and the peer is
    // closed; whatever it was given comes.
    std::string written;
    ::fcntl(terminal.master, F_SETFL, ::fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        pollfd in{terminal.master, POLLIN, 0};
        char buffer[65536];
        if (::poll(&in, 1, 1000) != 1)
            continue;
        const ssize_t n = ::read(terminal.master, buffer, sizeof(buffer));
        if (n <= 0)
            break;  // the console's end is closed
        written.append(buffer, static_cast<size_t>(n));
    }
    sending.join();
    EXPECT_TRUE(inTime) << "sendText waited for the peer";
    EXPECT_EQ(late, -1);
    EXPECT_EQ(written.find("late"), std::string::npos) << "the text was written to the peer";
}

// The peer closed at the end of closeClientAfterAnswers hands its number
// back; a peer added under that number meanwhile, on another thread, stays.
TEST_F(ConsoleTest, ClosingAfterTheAnswersLeavesANewPeerOfTheSameNumber)
{
    int otherEnd = -1;
    bool added = false;
    int number = -1;
    disconnect();
    connect(
        [&] {
            // The number is free again: another thread makes a peer of it.
            std::thread([&] {
                int ends[2] = {-1, -1};
                if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                    return;
                otherEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, number + 1);
                ::close(ends[0]);
                if (ends[1] != number) {
                    ::dup2(ends[1], number);
                    ::close(ends[1]);
                }
                added = console->addClient(number);
            }).join();
        },
        false);
    number = fds[1];
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
    console->stopReadingClient(fds[1]);
    EXPECT_FALSE(console->parseCommand(fds[1]));

    EXPECT_TRUE(console->closeClientAfterAnswers(fds[1], std::chrono::seconds(5)));
    ASSERT_TRUE(added);
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 0) << "the first peer is closed";
    EXPECT_TRUE(console->isClient(number)) << "the new peer was hung up";
    pollfd newPeer{otherEnd, POLLIN, 0};
    EXPECT_EQ(::poll(&newPeer, 1, 0), 0) << "the new peer's other end sees its end";
    ::close(otherEnd);
}

// Peers with nothing to send or read keep no processor busy, however many
// there are, and so do peers whose answers wait to be given (no frame runs
// the main thread's work): their writers wait without waking each other.
TEST_F(ConsoleTest, IdlePeersUseNoProcessorTime)
{
    const struct {
        int peers;
        bool answerWaits;  // each peer waits for an answer not given yet
    } cases[] = {{2, false}, {4, false}, {8, false}, {2, true}, {8, true}};
    // The control: the process without a console, over the same time.
    const std::chrono::seconds window(1);
    disconnect();
    const double control = processorSecondsOver(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.peers) + (c.answerWaits ? " peers waiting for an answer" : " idle peers"));
        disconnect();
        connect(nullptr, false);
        std::vector<int> others;  // the test's ends of the other peers
        for (int i = 1; i < c.peers; ++i) {
            int ends[2] = {-1, -1};
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            ASSERT_TRUE(console->addClient(ends[1]));
            others.push_back(ends[0]);
            // One answer each, so that every writer has sent and waits.
            ASSERT_EQ(::write(ends[0], "version\n", 8), 8);
            ASSERT_TRUE(console->parseCommand(ends[1]));
            char answer[16] = {};
            ASSERT_EQ(::read(ends[0], answer, sizeof(answer)), 10);
            ASSERT_STREQ(answer, "gx-3.16\n> ");
            if (c.answerWaits) {
                ASSERT_EQ(::write(ends[0], "fps\n", 4), 4);
                ASSERT_TRUE(console->parseCommand(ends[1]));
            }
        }
        EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
        if (c.answerWaits) {
            tell("fps\n");
            EXPECT_EQ(receiveNow(), "");
        }
        // Writers that spin take most of a processor core in this time, a
        // share of one on a loaded machine; waiting ones take nothing.
        EXPECT_LT(processorSecondsOver(window), control + 0.05 * window.count())
            << "seconds of processor time; without a console: " << control;
        disconnect();
        for (int end : others)
            ::close(end);
    }
}

// The end gives the peer up (closeClientAfterAnswers' abandon) in the very
// moment its writer closes it: the give-up touches no descriptor number that
// the close freed, which other descriptors take at once. The moment is held
// open by the peer's onClosed; the two threads tell each other where they
// are by relaxed atomics only, which order nothing, so that ThreadSanitizer
// sees a use of a number unordered with its close.
TEST_F(ConsoleTest, AGiveUpInThePeersCloseUsesNoNumberItFreed)
{
    std::atomic<bool> taken{false};  // the freed numbers are taken
    std::atomic<bool> gaveUp{false};
    auto until = [](const std::atomic<bool>& flag) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!flag.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<int> takers;  // descriptors made on the freed numbers
    int above = -1;           // a number above every one of the peer's
    disconnect();
    connect(
        [&] {
            // Numbers are given lowest first: once one is above all of the
            // peer's, every number the close freed is taken.
            for (;;) {
                int ends[2] = {-1, -1};
                if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                    break;
                takers.push_back(ends[0]);
                takers.push_back(ends[1]);
                if (ends[0] > above)
                    break;
            }
            taken.store(true, std::memory_order_relaxed);
            until(gaveUp);
        },
        false);
    above = ::open("/dev/null", O_RDONLY);
    ::close(above);
    const int number = fds[1];
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
    console->stopReadingClient(number);
    EXPECT_FALSE(console->parseCommand(number));

    console->closeClientAfterAnswers(number, std::chrono::seconds(60), [&] {
        if (!taken.load(std::memory_order_relaxed))
            return false;
        gaveUp.store(true, std::memory_order_relaxed);
        return true;
    });
    EXPECT_TRUE(gaveUp) << "the peer was closed before the end gave it up";
    EXPECT_GT(takers.size(), 0u);
    for (int taker : takers) {
        EXPECT_EQ(unread(taker), 0) << "a byte went to a descriptor that took a freed number";
        ::close(taker);
    }
    EXPECT_EQ(receiveUntil([](const std::string&) { return false; }), "");
}

// A reader acts on its own peer only, though its number is another's by the
// time its command returns. In this order: the command says "exit" (no more
// lines are read), the peer is hung up, its writer closes it, and a new peer
// is made on its number; then the command returns. The old reader leaves,
// and the new peer is neither stopped nor read by it.
TEST_F(ConsoleTest, AReaderThatLeftLeavesANewPeerOfItsNumberAlone)
{
    std::mutex mutex;
    std::condition_variable madeAgain;
    int newPeer = -1;  // the new peer's other end
    int number = -1;
    disconnect();
    connect(
        [&] {
            // On the writer's thread, once the number is free again.
            int ends[2] = {-1, -1};
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                return;
            const int other = ::fcntl(ends[0], F_DUPFD_CLOEXEC, number + 1);
            ::close(ends[0]);
            if (ends[1] != number) {
                ::dup2(ends[1], number);
                ::close(ends[1]);
            }
            ::fcntl(other, F_SETFL, ::fcntl(other, F_GETFL) | O_NONBLOCK);
            const bool added = console->addClient(number);
            std::lock_guard<std::mutex> lock(mutex);
            newPeer = added ? other : -2;
            madeAgain.notify_all();
        },
        false);
    number = fds[1];
    console->addCommand({"leave", "", [&](int fd, const std::string&) {
                             console->getCommand("exit")->callback(fd, "");
                             console->closeClient(fd);
                             std::unique_lock<std::mutex> lock(mutex);
                             madeAgain.wait_for(lock, std::chrono::seconds(30), [&] { return newPeer != -1; });
                         }, {}});
    tell("leave\n");
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_GE(newPeer, 0) << "no new peer was made on the number";
    }
    EXPECT_FALSE(lastParse) << "the old reader goes on, reading the new peer";
    EXPECT_TRUE(console->isClient(number)) << "the new peer was stopped";
    EXPECT_EQ(Console::sendText(number, "hello\n"), 6) << "text for the new peer was refused";
    ASSERT_EQ(::write(newPeer, "version\n", 8), 8);
    EXPECT_TRUE(console->parseCommand(number));
    const int end = fds[0];
    fds[0] = newPeer;
    EXPECT_EQ(receive(), "hello\ngx-3.16\n> ");
    fds[0] = end;
    ::close(newPeer);
}

// A peer hung up while its reader runs a command keeps its descriptor until
// the command returns: the command may still read it, and no other
// descriptor is given its number meanwhile. Here the hang-up comes from its
// writer, whose write fails (the other end stopped reading), in one step
// with what the writer does next: once the peer is seen hung up, its writer
// has either closed it or waits for the reader.
TEST_F(ConsoleTest, APeerHungUpDuringACommandKeepsItsDescriptorUntilTheCommandReturns)
{
    std::atomic<int> closed{0};
    disconnect();
    connect([&closed] { ++closed; }, false);
    Console::Answer answer;
    console->addCommand({"later", "", [&](int fd, const std::string&) { answer = console->answerLater(fd); }, {}});
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    console->addCommand({"hold", "", [&](int, const std::string&) {
                             std::unique_lock<std::mutex> lock(mutex);
                             entered = true;
                             changed.notify_all();
                             changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
                         }, {}});
    send("later\nhold\n");
    ASSERT_TRUE(console->parseCommand(fds[1]));
    ASSERT_EQ(::shutdown(fds[0], SHUT_RD), 0);
    bool more = true;
    std::thread reader([&] { more = console->parseCommand(fds[1]); });
    bool holding = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        holding = changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; });
    }

    // The first answer is given: its write fails while "hold" runs.
    answer("first\n");
    const int number = fds[1];
    const bool hungUp = waitUntil([&] { return !console->isClient(number); });
    const bool open = ::fcntl(number, F_GETFD) != -1;
    int spare[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, spare), 0);
    for (int end : spare) {
        EXPECT_NE(end, number) << "a new descriptor took the number of the peer whose command runs";
        ::close(end);
    }
    EXPECT_EQ(closed, 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    reader.join();
    EXPECT_TRUE(holding) << "the command did not run";
    EXPECT_TRUE(hungUp) << "the failed write did not hang the peer up";
    EXPECT_TRUE(open) << "the descriptor was closed while its reader ran a command";
    EXPECT_FALSE(more);
    EXPECT_TRUE(waitUntil([&closed] { return closed == 1; })) << "not closed once the command returned";
}

// Text sent to a peer while it is being closed is refused once the peer
// ends: none of it is written to its descriptor by the sender, however the
// send falls with the close. Tried many times over: the close's moment is
// short.
TEST_F(ConsoleTest, TextForAPeerBeingClosedIsNeverWrittenByItsSender)
{
    constexpr int kRounds = 300;
    int written = 0;  // sends that took bytes after one was refused
    std::string stray;
    for (int round = 0; round < kRounds && written == 0 && stray.empty(); ++round) {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::atomic<bool> closed{false};
        ASSERT_TRUE(console->addClient(ends[1], [&closed] { closed = true; }));
        console->stopReadingClient(ends[1]);
        ASSERT_FALSE(console->parseCommand(ends[1]));
        std::atomic<int> sends{0};
        std::thread sender([&] {
            // "x" until the first refusal, "y" after it: a "y" can only
            // reach the other end if the sender wrote it there itself.
            bool refused = false;
            while (!closed) {
                const ssize_t result = Console::sendText(ends[1], refused ? "y" : "x");
                if (result == -1)
                    refused = true;
                else if (refused)
                    ++written;
                ++sends;
            }
        });
        std::string received;
        std::thread reading([&] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(ends[0], buffer, sizeof(buffer))) > 0)
                received.append(buffer, static_cast<size_t>(n));
        });
        while (sends < 10)
            std::this_thread::yield();
        console->closeClient(ends[1]);
        sender.join();
        reading.join();
        ::close(ends[0]);
        if (received.find('y') != std::string::npos)
            stray = "round " + std::to_string(round);
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stray, "") << "a sender wrote to the peer's descriptor";
}

}  // namespace console_test
