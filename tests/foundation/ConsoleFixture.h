// The console's test fixture: a console over one end of a socket pair, the
// test talking through the other, and what its tests share.
#pragma once

#include "foundation/Console.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/ReleasePool.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/image/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"

namespace console_test {

using gx::Console;
using gx::Director;

// Checks `done` every 10 ms until it holds (true) or `limit` passed (false).
inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The processor time the whole process used over `window` of waiting, in
// seconds.
inline double processorSecondsOver(std::chrono::seconds window)
{
    timespec cpu[2] = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu[0]);
    std::this_thread::sleep_for(window);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu[1]);
    return static_cast<double>(cpu[1].tv_sec - cpu[0].tv_sec) + (cpu[1].tv_nsec - cpu[0].tv_nsec) / 1e9;
}

// How many bytes wait to be read on fd.
inline int unread(int fd)
{
    int bytes = -1;
    ::ioctl(fd, FIONREAD, &bytes);
    return bytes;
}

// A GL view that records the touches handed to it.
class TouchRecordingView : public gxtest::TestGLView {
public:
    using TestGLView::TestGLView;

    struct Touch {
        char phase;  // 'b', 'm' or 'e'
        intptr_t id;
        float x, y;
    };

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override { record('b', num, ids, xs, ys); }
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override { record('m', num, ids, xs, ys); }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override { record('e', num, ids, xs, ys); }

    std::vector<Touch> touches;

private:
    void record(char phase, int num, intptr_t ids[], float xs[], float ys[])
    {
        for (int i = 0; i < num; ++i)
            touches.push_back({phase, ids[i], xs[i], ys[i]});
    }
};

// A console over one end of a socket pair; the test talks through the other.
class ConsoleTest : public gxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        gxtest::DirectorFixture::SetUp();
        connect();
    }

    void TearDown() override
    {
        disconnect();
        gxtest::DirectorFixture::TearDown();
    }

    // A new console and socket pair; the console's peer is told onClosed.
    // Without `readTimeout` the console waits for the peer's bytes as long
    // as they take.
    void connect(std::function<void()> onClosed = nullptr, bool readTimeout = true)
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The test's end never blocks: answers are read as far as they came.
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        // A console waiting for bytes that never come fails instead of
        // hanging the test.
        timeval timeout{readTimeout ? 2 : 0, 0};
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        console = new Console();
        ASSERT_TRUE(console->addClient(fds[1], std::move(onClosed)));
    }

    void disconnect()
    {
        if (console)
            console->release();  // closes its end
        console = nullptr;
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }

    // Sends one line and lets the console run it; returns its answer, read
    // up to its prompt (see receive).
    std::string ask(const std::string& line)
    {
        tell(line);
        return receive();
    }

    // Sends one line and lets the console run it, reading nothing.
    void tell(const std::string& line)
    {
        send(line);
        lastParse = console->parseCommand(fds[1]);
    }

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::write(fds[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What came so far, without waiting.
    std::string receiveNow()
    {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    // Reads what comes until `done` holds for it, the stream ends, or 30 s
    // passed (the console's writer sends the answers on its own thread).
    std::string receiveUntil(const std::function<bool(const std::string&)>& done)
    {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done(out) && std::chrono::steady_clock::now() < until) {
            pollfd in{fds[0], POLLIN, 0};
            char buffer[4096];
            if (::poll(&in, 1, 1000) != 1)
                continue;
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n == 0)
                break;
            if (n > 0)
                out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    // The next `answers` answers, each up to its prompt.
    std::string receive(size_t answers = 1);

    // The next `bytes` bytes.
    std::string receiveBytes(size_t bytes)
    {
        return receiveUntil([bytes](const std::string& out) { return out.size() >= bytes; });
    }

    // Gives the director a GL view of that size (held by the director).
    TouchRecordingView* useView(float width, float height)
    {
        auto* view = new TouchRecordingView(width, height);
        director->setOpenGLView(view);
        view->release();
        return view;
    }

    // Runs `lines` commands on a reading thread of their own, as a session
    // does, and waits for it.
    void parseOnAReader(int lines)
    {
        std::thread reader([this, lines] {
            for (int i = 0; i < lines; ++i)
                console->parseCommand(fds[1]);
        });
        reader.join();
    }

    // Runs `read` (parseCommand, once or more) on a thread of its own and
    // waits for it to return, 20 s at most; a reader still reading then is
    // let go (closeClient). Whether it returned in time; *result: what it
    // returned.
    bool returnsInTime(const std::function<bool()>& read, bool* result = nullptr)
    {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread reader([&] {
            const bool value = read();
            std::lock_guard<std::mutex> lock(mutex);
            if (result)
                *result = value;
            done = true;
            returned.notify_all();
        });
        bool inTime = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            inTime = returned.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        }
        if (!inTime)
            console->closeClient(fds[1]);
        reader.join();
        return inTime;
    }

    // One director frame: the scheduler pass runs the queued main-thread
    // work.
    void step() { director->mainLoop(1.0f / 60.0f); }

    // One frame; the `answers` answers that its work gave.
    std::string frame(size_t answers = 1)
    {
        step();
        return receive(answers);
    }

    // A command, "large", whose answer the main thread gives: kLargeAnswer
    // bytes, more than a descriptor takes at once.
    static constexpr size_t kLargeAnswer = 2 * 1024 * 1024;
    void addLargeCommand()
    {
        console->addCommand({"large", "", [this](int fd, const std::string&) {
                                 console->runOnMainThread(fd, [](int peer) {
                                     Console::sendText(peer, std::string(kLargeAnswer, 'x'));
                                 });
                             }, {}});
    }

    // Waits until the console's writer has filled its end of the socket,
    // which the test's end does not read: true once it takes no more.
    bool waitUntilFull()
    {
        return waitUntil([this] {
            pollfd end{fds[1], POLLOUT, 0};
            return ::poll(&end, 1, 0) == 0;
        });
    }

    Console* console = nullptr;
    int fds[2] = {-1, -1};
    bool lastParse = false;
};


// The answers one after the other, each without its prompt.
inline std::vector<std::string> splitAnswers(const std::string& text)
{
    std::vector<std::string> answers;
    size_t start = 0;
    for (size_t end; (end = text.find(Console::PROMPT, start)) != std::string::npos; start = end + 2)
        answers.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "an answer without its prompt: " << text;
    return answers;
}

// How many answers (prompts) the text holds.
inline size_t countAnswers(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find(Console::PROMPT); at != std::string::npos; at = text.find(Console::PROMPT, at + 2))
        ++count;
    return count;
}

inline std::string ConsoleTest::receive(size_t answers)
{
    return receiveUntil([answers](const std::string& out) { return countAnswers(out) >= answers; });
}

}  // namespace console_test
