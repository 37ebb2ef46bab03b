// The application's console session in this process: its reading thread
// takes the peer's lines while the main thread draws frames, the commands
// that look at the screen are answered from the main thread, the peer's
// leaving reaches the main run loop, and stop() ends the session also while
// a command still waits for a frame.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Console.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "host/EndSignals.h"
#include "host/RunLoop.h"
#include "ios/ConsoleSession.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/actions/ActionInterval.h"
#include "support/StandardStreams.h"
#include "ui/extension/ScrollView.h"

namespace console_session_test {

using Clock = std::chrono::steady_clock;

class ConsoleSessionTest : public gxtest::SceneViewTest {
protected:
    explicit ConsoleSessionTest(std::chrono::milliseconds frameWait = std::chrono::seconds(60),
                                std::chrono::milliseconds endWait = ConsoleSession::kPeerGiveUp)
        : session(frameWait, endWait)
    {
    }

    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        gx::Scene* scene = gx::Scene::create();
        gx::LayerColor* layer = gx::LayerColor::create(gx::Color4B(20, 40, 60, 255), 100, 50);
        layer->setTag(7);
        scene->addChild(layer);
        // A picture whose sheet trimmed its empty margins: 20 x 10 drawn of
        // a 40 x 30 frame, 5 right of and 3 below the frame's centre.
        std::vector<uint8_t> texels(20 * 10 * 4, 255);
        auto* texture = new gx::Texture2D();
        ASSERT_TRUE(texture->initWithData(texels.data(), static_cast<int64_t>(texels.size()),
                                          gx::Texture2D::PixelFormat::RGBA8888, 20, 10, gx::Size(20, 10)));
        texture->autorelease();
        gx::Sprite* picture = gx::Sprite::createWithSpriteFrame(gx::SpriteFrame::createWithTexture(
            texture, gx::Rect(0, 0, 20, 10), false, gx::Vec2(5, -3), gx::Size(40, 30)));
        ASSERT_NE(picture, nullptr);
        picture->setAnchorPoint(gx::Vec2::ZERO);
        picture->setPosition(200, 100);
        picture->setTag(8);
        scene->addChild(picture);
        // A list showing 120 x 60 of a 120 x 200 content.
        gx::extension::ScrollView* list = gx::extension::ScrollView::create(gx::Size(120, 60));
        ASSERT_NE(list, nullptr);
        list->setContentSize(gx::Size(120, 200));
        list->setDirection(gx::extension::ScrollView::Direction::VERTICAL);
        list->setPosition(300, 200);
        list->setTag(9);
        scene->addChild(list);
        director->runWithScene(scene);
        frame();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        ASSERT_TRUE(session.start(fds[1], [this] { closed = true; }));
        started = true;
    }

    void TearDown() override
    {
        session.stop();
        // The leaving of the peer is posted to the main loop: it runs while
        // this test's objects are still there.
        if (started) {
            EXPECT_TRUE(runUntil([this] { return closed; }));
        }
        if (fds[0] >= 0)
            ::close(fds[0]);
        gxtest::SceneViewTest::TearDown();
    }

    // One frame and the main loop's pass, then the screenshots asked for
    // (when `saving`).
    void step()
    {
        frame();
        host::RunLoop::main().runOnce();
        if (saving)
            session.frameDrawn([this](const std::string& path) {
                saved.push_back(path);
                return true;
            });
    }

    // Steps until `done` (60 s at most, or `limit`).
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const Clock::time_point until = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > until)
                return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::write(fds[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What came from the session so far; `ended` once it closed its end.
    std::string receive(bool* ended = nullptr)
    {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n == 0 && ended)
                *ended = true;
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    // Sends a line and steps until its answer has come, up to the prompt
    // (60 s at most, or `limit`); the answer without the prompt. What came
    // after the prompt is kept for the next answer.
    std::string ask(const std::string& line, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        send(line + "\n");
        const std::string prompt = gx::Console::PROMPT;
        size_t end = std::string::npos;
        const bool answered = runUntil(
            [&] {
                pending += receive();
                end = pending.find(prompt);
                return end != std::string::npos;
            },
            limit);
        EXPECT_TRUE(answered) << line << ": " << pending;
        if (!answered)
            return pending;
        const std::string answer = pending.substr(0, end);
        pending.erase(0, end + prompt.size());
        return answer;
    }

    // A command answered on the main thread with kLarge bytes, more than the
    // peer's socket takes at once.
    static constexpr size_t kLarge = 512 * 1024;
    void addLargeCommand()
    {
        auto* console = dynamic_cast<gx::Console*>(gx::getLogConsole());
        ASSERT_NE(console, nullptr);
        console->addCommand({"large", "", [console](int fd, const std::string&) {
                                 console->runOnMainThread(fd, [](int peer) {
                                     gx::Console::sendText(peer, std::string(kLarge, 'x'));
                                 });
                             }, {}});
    }

    // Megabytes of answers wait for the peer (this test's end of the
    // session's socket, or `peer`, another session's): several large
    // answers asked, the first given and more than the socket holds.
    void oweMegabytes(int peer = -1)
    {
        if (peer < 0)
            peer = fds[0];
        addLargeCommand();
        std::string lines;
        for (int i = 0; i < 8; ++i)
            lines += "large\n";
        ASSERT_EQ(::write(peer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        EXPECT_TRUE(runUntil([peer] {
            int unread = 0;
            return ::ioctl(peer, FIONREAD, &unread) == 0 && unread >= 100000;
        }));
        ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) & ~O_NONBLOCK);
    }

    ConsoleSession session;
    int fds[2] = {-1, -1};
    bool started = false;
    bool closed = false;
    bool saving = true;
    std::string pending;
    std::vector<std::string> saved;
};

TEST_F(ConsoleSessionTest, CommandsAreAnsweredFromTheMainThreadUntilThePeerLeaves)
{
    EXPECT_EQ(ask("scene"), "gx::Scene\n");
    const std::string nodes = ask("nodes");
    const std::string layer =
        "1 gx::LayerColor tag=7 x=50.0 y=" + std::to_string(kHeight - 25) + ".0 w=100.0 h=50.0 opacity=255\n";
    EXPECT_NE(nodes.find(layer), std::string::npos) << nodes;
    // The sprite's box is its frame; after a tab, where its picture is drawn.
    const std::string picture = "1 gx::Sprite tag=8 x=220.0 y=" + std::to_string(kHeight - 115) +
                                ".0 w=40.0 h=30.0 opacity=255\tdrawnx=225.0 drawny=" + std::to_string(kHeight - 112) +
                                ".0 drawnw=20.0 drawnh=10.0\n";
    EXPECT_NE(nodes.find(picture), std::string::npos) << nodes;
    // The scroll view's box is its content; after a tab, the area it shows
    // and how it scrolls.
    const std::string list = "1 gx::extension::ScrollView tag=9 x=360.0 y=" + std::to_string(kHeight - 300) +
                             ".0 w=120.0 h=200.0 opacity=255\tviewx=360.0 viewy=" + std::to_string(kHeight - 230) +
                             ".0 vieww=120.0 viewh=60.0 scrolls=vertical\n";
    EXPECT_NE(nodes.find(list), std::string::npos) << nodes;
    EXPECT_EQ(nodes.substr(nodes.size() - 13), "end of nodes\n");

    // The engine's own commands and the main thread's log lines share the
    // peer's descriptor with the session's answers: a line logged before a
    // command came goes out between answers, not inside one.
    EXPECT_EQ(ask("debugmsg on"), "");
    gx::log("a line of the main thread");
    const std::string scene = ask("scene");
    EXPECT_EQ(scene, "a line of the main thread\ngx::Scene\n");
    EXPECT_EQ(ask("debugmsg off"), "");

    const std::string folder = gxtest::tempDir("ios/console");
    EXPECT_EQ(ask("screenshot " + folder + "/shot.png"), "screenshot saved\n");
    EXPECT_EQ(saved, std::vector<std::string>{folder + "/shot.png"});
    EXPECT_EQ(ask("screenshot"), "screenshot: invalid arguments.\n");

    ::close(fds[0]);
    fds[0] = -1;
    EXPECT_TRUE(runUntil([this] { return closed; }));
}

// What moves on the screen by itself, anywhere in the running scene: the
// actions that end and those repeated for ever (a paused node's wait with
// it); a particle system that emits for ever ends its growth once its first
// particles have lived their longest, and one that stops ends with its last
// particle.
TEST_F(ConsoleSessionTest, AnimationsTellsWhatEndsFromWhatGoesOnForever)
{
    EXPECT_EQ(ask("animations"), "ending 0 forever 0\n");
    gx::Scene* scene = director->getRunningScene();
    gx::Node* layer = scene->getChildByTag(7);
    gx::Node* picture = scene->getChildByTag(8);
    gx::Node* inner = gx::Node::create();
    layer->addChild(inner);
    scene->runAction(gx::DelayTime::create(1000));
    layer->runAction(gx::RepeatForever::create(gx::FadeTo::create(1, 0)));
    inner->runAction(
        gx::Sequence::create(gx::DelayTime::create(1000), gx::MoveBy::create(1, gx::Vec2(10, 0)), nullptr));
    picture->runAction(gx::MoveBy::create(1000, gx::Vec2(10, 0)));
    picture->pause();
    EXPECT_EQ(ask("animations"), "ending 2 forever 1\n");
    picture->resume();
    EXPECT_EQ(ask("animations"), "ending 3 forever 1\n");
    for (gx::Node* node : {static_cast<gx::Node*>(scene), inner, picture})
        node->stopAllActions();
    EXPECT_EQ(ask("animations"), "ending 0 forever 1\n");
    layer->stopAllActions();

    gx::ParticleSystemQuad* burst = gx::ParticleSystemQuad::createWithTotalParticles(20);
    ASSERT_NE(burst, nullptr);
    burst->setDuration(gx::ParticleSystem::DURATION_INFINITY);
    burst->setLife(1.0f);
    burst->setLifeVar(0.5f);
    burst->setEmissionRate(10);
    inner->addChild(burst);
    EXPECT_EQ(ask("animations"), "ending 1 forever 0\n");
    ASSERT_TRUE(runUntil([&] { return burst->getElapsed() >= 1.5f; }));
    EXPECT_EQ(ask("animations"), "ending 0 forever 1\n");
    burst->stopEmission();
    ASSERT_GT(burst->getParticleCount(), 0);
    EXPECT_EQ(ask("animations"), "ending 1 forever 0\n");
    ASSERT_TRUE(runUntil([&] { return burst->getParticleCount() == 0; }));
    EXPECT_EQ(ask("animations"), "ending 0 forever 0\n");
}

// While the director is paused it draws frames but makes no scheduler pass:
// the session's commands are still answered in those frames, a screenshot
// is taken, and "director resume" makes the scheduler run again.
TEST_F(ConsoleSessionTest, ThePausedDirectorStillAnswersAndResumes)
{
    gx::Scheduler* scheduler = director->getScheduler();
    int ticks = 0;
    scheduler->schedulePerFrame([&ticks](float) { ++ticks; }, this, 0, false);
    EXPECT_EQ(ask("director pause"), "");
    ASSERT_TRUE(director->isPaused());
    const int pausedAt = ticks;

    EXPECT_EQ(ask("scene"), "gx::Scene\n");
    const std::string folder = gxtest::tempDir("ios/console-paused");
    EXPECT_EQ(ask("screenshot " + folder + "/paused.png"), "screenshot saved\n");
    EXPECT_EQ(saved, std::vector<std::string>{folder + "/paused.png"});
    EXPECT_EQ(ticks, pausedAt) << "no scheduler pass while paused";

    EXPECT_EQ(ask("director resume"), "");
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(runUntil([&] { return ticks > pausedAt; }));
    scheduler->unscheduleUpdate(this);
}

TEST_F(ConsoleSessionTest, StopEndsTheSessionWhileAScreenshotWaitsForAFrame)
{
    saving = false;
    send("screenshot never.png\n");
    // Frames that save nothing, until the line has been read and the
    // screenshot waits for a frame.
    ASSERT_TRUE(runUntil([this] { return session.waitingForFrame(); }));
    session.stop();
    EXPECT_TRUE(saved.empty());
    pollfd peer{fds[0], POLLIN, 0};
    ::poll(&peer, 1, 2000);
    bool ended = false;
    const std::string answer = receive(&ended);
    EXPECT_TRUE(ended) << answer;
    EXPECT_EQ(answer.find("screenshot saved"), std::string::npos) << answer;
}

// A screenshot waits for a frame on the main thread, not on the reading
// thread: the lines after it are read and run meanwhile, and their answers
// follow its own.
TEST_F(ConsoleSessionTest, AScreenshotWaitingForAFrameHoldsNoLaterCommandBack)
{
    saving = false;
    send("screenshot later.png\ndirector pause\nversion\n");
    // Far less than the minute after which a waiting reader gave up.
    ASSERT_TRUE(runUntil([this] { return director->isPaused(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(session.waitingForFrame());
    EXPECT_EQ(receive(), "") << "answers wait for the screenshot's";
    saving = true;
    const std::string expected = "screenshot saved\n> > gx-3.16\n> ";
    std::string answers;
    EXPECT_TRUE(runUntil([&] {
        answers += receive();
        return answers.size() >= expected.size();
    }));
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(saved, std::vector<std::string>{"later.png"});
    ask("director resume");
}

// A stopped director draws no frame: a screenshot asked meanwhile fails at
// once, the commands after it are answered in their turn, and no frame drawn
// after the start saves it.
TEST_F(ConsoleSessionTest, AScreenshotAskedWhileStoppedFailsAtOnceAndIsNeverTakenLater)
{
    EXPECT_EQ(ask("director stop"), "");
    ASSERT_TRUE(director->isAnimationStopped());
    const unsigned int stoppedAt = director->getTotalFrames();
    // The steps draw nothing now, and fake no frame either.
    saving = false;
    // Far less than the session's frame wait.
    EXPECT_EQ(ask("screenshot stopped.png", std::chrono::seconds(20)), "screenshot failed\n");
    EXPECT_EQ(ask("scene"), "gx::Scene\n");
    EXPECT_EQ(director->getTotalFrames(), stoppedAt);

    saving = true;
    EXPECT_EQ(ask("director start"), "");
    EXPECT_TRUE(runUntil([&] { return director->getTotalFrames() > stoppedAt + 2; }));
    EXPECT_TRUE(saved.empty());
}

// A peer that sends many commands and reads no answer is held back; the
// session still stops, giving the peer up within seconds although answers
// wait for it, and the peer's leaving reaches the main loop.
TEST_F(ConsoleSessionTest, StopEndsTheSessionOfAPeerThatReadsNoAnswers)
{
    addLargeCommand();
    std::string lines = "large\n";
    for (int i = 0; i < 3000; ++i)
        lines += "help\n";
    send(lines);
    // Steps until the large answer, given in a frame, has begun to come.
    EXPECT_TRUE(runUntil([this] {
        int unread = 0;
        return ::ioctl(fds[0], FIONREAD, &unread) == 0 && unread > 0;
    }));
    const Clock::time_point stopping = Clock::now();
    session.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(30));
    EXPECT_TRUE(runUntil([this] { return closed; }));
}

// The session's end answers what was asked before it, for as long as the
// peer reads: the work still queued for the main thread runs, the answers
// go out as the peer takes them, then the log lines kept for it; then its
// descriptor is closed.
TEST_F(ConsoleSessionTest, StopAnswersWhatWasAskedBeforeWhileThePeerReads)
{
    EXPECT_EQ(ask("debugmsg on"), "");
    addLargeCommand();
    std::string lines;
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        lines += "large\nscene\n";
        expected += std::string(kLarge, 'x') + "> gx::Scene\n> ";
    }
    send(lines + "version\n");
    expected += "gx-3.16\n> a line logged before the end\n";
    // Every line read; no frame ran their work.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    int unread = -1;
    while ((::ioctl(fds[1], FIONREAD, &unread) != 0 || unread > 0) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(unread, 0);
    gx::log("a line logged before the end");

    // The peer reads on a thread of its own until its end is closed.
    std::string answers;
    bool ended = false;
    std::thread peer([&] {
        while (Clock::now() < until) {
            pollfd in{fds[0], POLLIN, 0};
            char buffer[65536];
            if (::poll(&in, 1, 1000) != 1)
                continue;
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n == 0)
                ended = true;
            if (n <= 0)
                break;
            answers.append(buffer, static_cast<size_t>(n));
        }
    });
    session.stop();
    peer.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answers.size(), expected.size());
    EXPECT_TRUE(answers == expected) << "not every answer came whole and in order";
}

// A line that the session's end cuts is not run; a whole line before the
// end is, and answered.
TEST_F(ConsoleSessionTest, ALineCutByTheEndIsNotRun)
{
    auto* console = dynamic_cast<gx::Console*>(gx::getLogConsole());
    ASSERT_NE(console, nullptr);
    std::atomic<int> runs{0};
    console->addCommand({"mark", "", [&runs](int fd, const std::string&) {
                             ++runs;
                             gx::Console::sendText(fd, "marked\n");
                         }, {}});
    const struct {
        const char* cut;
        const char* bytes;
        bool runs;
    } cases[] = {
        {"no cut", "mark now\n", true},
        {"in the name", "mar", false},
        {"after the name's space", "mark ", false},
        {"in the arguments", "mark no", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        runs = 0;
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ConsoleSession cutShort;
        ASSERT_TRUE(cutShort.start(ends[1], [] {}));
        const std::string bytes = c.bytes;
        ASSERT_EQ(::write(ends[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // The session's reader has taken every byte.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
        int unread = -1;
        while ((::ioctl(ends[1], FIONREAD, &unread) != 0 || unread > 0 || (c.runs && runs == 0)) &&
               Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(unread, 0);
        cutShort.stop();
        std::string answers;
        for (;;) {
            pollfd in{ends[0], POLLIN, 0};
            char buffer[256];
            if (::poll(&in, 1, 20000) != 1)
                break;
            const ssize_t n = ::read(ends[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            answers.append(buffer, static_cast<size_t>(n));
        }
        ::close(ends[0]);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        EXPECT_EQ(answers, c.runs ? "marked\n> " : "");
    }
    step();
}

// A peer that reads 32 KB every half second (for 40 s at most), until
// its end is closed or it is let go: its socket takes more answers every few
// seconds (once less than a quarter of what it holds is left unread).
class SlowPeer {
public:
    explicit SlowPeer(int fd)
        : _thread([this, fd] {
              const Clock::time_point until = Clock::now() + std::chrono::seconds(40);
              while (!_done && Clock::now() < until) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(500));
                  char buffer[32768];
                  if (::read(fd, buffer, sizeof(buffer)) == 0)
                      return;
              }
          })
    {
    }
    ~SlowPeer()
    {
        _done = true;
        _thread.join();
    }

private:
    std::atomic<bool> _done{false};
    std::thread _thread;
};

// The session's end waits for a peer that keeps reading slowly no longer
// than its bound, in all.
TEST_F(ConsoleSessionTest, TheEndWaitsNoLongerThanItsBoundForASlowReader)
{
    oweMegabytes();
    SlowPeer peer(fds[0]);
    const Clock::time_point stopping = Clock::now();
    session.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(30)) << "the end waited for the slow peer";
}

// The end's bound counts from the start of the end, and holds the work
// still queued for the main thread too: a peer that reads nothing is given
// up the bound after the end began, whether queued work took a good part of
// the bound or would have run on past it (functions that each take a tenth
// of it, three bounds' worth of them: ten fit). Timed against the same end
// with nothing queued: the control, which waits the bound.
TEST_F(ConsoleSessionTest, TheEndsBoundCountsFromItsStart)
{
    using std::chrono::milliseconds;
    const milliseconds bound = ConsoleSession::kPeerGiveUp;
    const struct {
        const char* work;
        int functions;
        milliseconds each;
    } cases[] = {
        {"none: the control", 0, milliseconds(0)},
        {"most of the bound", 1, bound * 4 / 5},
        {"three bounds", 30, bound / 10},
    };
    gx::Scheduler* scheduler = director->getScheduler();
    milliseconds control(0);
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ConsoleSession ending(std::chrono::seconds(60), bound);
        ASSERT_TRUE(ending.start(ends[1], [] {}));
        oweMegabytes(ends[0]);
        ran = 0;
        for (int i = 0; i < c.functions; ++i)
            scheduler->performFunctionInGxThreadWhilePaused([&ran, each = c.each] {
                std::this_thread::sleep_for(each);
                ++ran;
            });
        const Clock::time_point stopping = Clock::now();
        ending.stop();
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - stopping);
        ::close(ends[0]);
        if (c.functions == 0) {
            control = took;
            EXPECT_GE(took.count(), bound.count()) << "ms the end took: it did not wait for the peer";
            continue;
        }
        // What ran: no more than fits in the bound.
        EXPECT_GE(ran, 1);
        EXPECT_LE(ran, std::min<int>(c.functions, static_cast<int>(bound / c.each)));
        // No later than the control, but for a fifth of the bound for what
        // a busy machine makes of two runs alike.
        EXPECT_LT(took.count(), (control + bound / 5).count())
            << "ms the end took, against " << control.count() << " ms with nothing queued";
    }
    // The work the bound dropped is not run later.
    const int dropped = ran;
    step();
    EXPECT_EQ(ran, dropped);
}

class ConsoleSessionEndWaitTest : public ConsoleSessionTest {
protected:
    ConsoleSessionEndWaitTest() : ConsoleSessionTest(std::chrono::seconds(60), std::chrono::seconds(60)) {}
};

// Whether the end signal comes before the end's wait begins (as a second
// signal does when it follows the first before the run's end gets to its
// wait), or while it waits.
class ConsoleSessionEndSignalTest : public ConsoleSessionEndWaitTest, public ::testing::WithParamInterface<bool> {};

// An end signal the host caught and nothing took yet ends the wait for the
// peer at once, whenever it came.
TEST_P(ConsoleSessionEndSignalTest, AnEndSignalEndsTheWaitForThePeer)
{
    const bool beforeTheWait = GetParam();
    oweMegabytes();
    struct sigaction interruptBefore {};
    struct sigaction terminateBefore {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &interruptBefore), 0);
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &terminateBefore), 0);
    const gxtest::StandardStreamsKept streams;
    host::catchEndSignals();
    if (beforeTheWait)
        ::raise(SIGTERM);
    std::atomic<bool> stopped{false};
    SlowPeer peer(fds[0]);
    // One signal a second into the end (two that nobody took, and a third
    // would end the process): whether it comes during the wait or a little
    // before, the wait ends.
    std::thread signaller([&stopped, beforeTheWait] {
        const Clock::time_point at = Clock::now() + std::chrono::seconds(1);
        while (!beforeTheWait && !stopped && Clock::now() < at)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!beforeTheWait && !stopped)
            ::kill(::getpid(), SIGTERM);
    });
    const Clock::time_point stopping = Clock::now();
    session.stop();
    const Clock::duration took = Clock::now() - stopping;
    stopped = true;
    signaller.join();
    ::sigaction(SIGINT, &interruptBefore, nullptr);
    ::sigaction(SIGTERM, &terminateBefore, nullptr);
    while (host::takeEndSignal()) {
    }
    EXPECT_LT(took, std::chrono::seconds(30)) << "the signal did not end the wait";
}

INSTANTIATE_TEST_SUITE_P(BeforeOrDuringTheWait, ConsoleSessionEndSignalTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BeforeTheWait" : "DuringTheWait";
                         });

// The work of the commands read before the end (queued, not yet run) is
// run at the end while there is time: a signal that comes meanwhile, or the
// end's bound, drops what is left of it.
TEST_F(ConsoleSessionTest, AnEndSignalOrTheBoundDropsTheQueuedWorkLeft)
{
    struct sigaction interruptBefore {};
    struct sigaction terminateBefore {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &interruptBefore), 0);
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &terminateBefore), 0);
    const gxtest::StandardStreamsKept streams;
    host::catchEndSignals();
    const struct {
        const char* what;
        std::chrono::milliseconds endWait;
        bool signal;
        int runs;
    } cases[] = {
        {"time and no signal", std::chrono::seconds(60), false, 4},
        {"a signal in the first", std::chrono::seconds(60), true, 1},
        {"no time", std::chrono::milliseconds(0), false, 0},
    };
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ConsoleSession ending(std::chrono::seconds(5), c.endWait);
        ASSERT_TRUE(ending.start(ends[1], [] {}));
        int runs = 0;
        for (int i = 0; i < 4; ++i)
            scheduler->performFunctionInGxThreadWhilePaused([&runs, &c] {
                if (++runs == 1 && c.signal)
                    ::raise(SIGTERM);
            });
        const Clock::time_point stopping = Clock::now();
        ending.stop();
        EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(30));
        EXPECT_EQ(runs, c.runs);
        ::close(ends[0]);
        while (host::takeEndSignal()) {
        }
    }
    ::sigaction(SIGINT, &interruptBefore, nullptr);
    ::sigaction(SIGTERM, &terminateBefore, nullptr);
}

class ConsoleSessionFrameWaitTest : public ConsoleSessionTest {
protected:
    ConsoleSessionFrameWaitTest() : ConsoleSessionTest(std::chrono::milliseconds(0)) {}
};

// No frame in time: the screenshot fails, and a frame drawn later saves
// nothing.
TEST_F(ConsoleSessionFrameWaitTest, AScreenshotAnsweredFailedIsNeverTakenLater)
{
    saving = false;
    EXPECT_EQ(ask("screenshot late.png"), "screenshot failed\n");
    EXPECT_FALSE(session.waitingForFrame());
    saving = true;
    step();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(ask("version"), "gx-3.16\n");
}

}  // namespace console_session_test
