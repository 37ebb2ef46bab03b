#include "ConsoleFixture.h"

namespace console_test {

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrderAlignedWithTabs)
{
    const std::string expected =
        "\nAvailable commands:\n"
        "\tallocator\t\tDisplay allocator diagnostics for all allocators. Args: [-h | help | ]\n"
        "\tconfig\t\t\tPrint the Configuration object. Args: [-h | help | ]\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console. Args: [-h | help | ]\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [-h | help | flush | ]\n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [-h | help | on | off | ]\n"
        "\thelp\t\t\tPrint this message. Args: [ ]\n"
        "\tprojection\t\tChange or print the current projection. Args: [-h | help | 2d | 3d | ]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [-h | help | width height resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [-h | help | flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n"
        "> ";
    EXPECT_EQ(ask("help\n"), expected);
    EXPECT_TRUE(lastParse);
    EXPECT_EQ(console->getCommands().size(), 15u);
}

TEST_F(ConsoleTest, SubCommandHelpAndSimpleAnswers)
{
    EXPECT_EQ(ask("director -h\n"),
              "\ndirector commands, type -h or [director help] to list supported directives\n"
              "\tend\t\t\texit this app.\n"
              "\tpause\t\t\tpause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
              "\tresume\t\t\tresume all scheduled timers\n"
              "\tstart\t\t\tRestart the animation again, Call this function only if [director stop] was called "
              "earlier\n"
              "\tstop\t\t\tStops the animation. Nothing will be drawn.\n"
              "> ");
    // A command without sub-commands answers its help line.
    EXPECT_EQ(ask("version help\n"), "print version string \n> ");
    EXPECT_EQ(ask("version\r\n"), "gx-3.16\n> ");
    EXPECT_EQ(ask("allocator\n"),
              "allocator diagnostics not available. GX_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in gxConfig\n> ");
    EXPECT_EQ(ask("\n"), "> ");
    EXPECT_EQ(ask("frobnicate now\n"), "Unknown command frobnicate. Type 'help' for options\n> ");
}

TEST_F(ConsoleTest, TextHelpers)
{
    // The prompt alone is refused.
    EXPECT_EQ(Console::sendText(fds[1], "> ", 2), 0);
    EXPECT_EQ(receiveNow(), "");
    // Longer texts go out whole, in chunks.
    const std::string big(1500, 'x');
    EXPECT_EQ(Console::sendText(fds[1], big), 1500);
    EXPECT_EQ(receiveBytes(big.size()), big);
    EXPECT_EQ(Console::printfText(fds[1], "%d-%s", 7, "seven"), 7);
    EXPECT_EQ(receiveBytes(7), "7-seven");

    EXPECT_EQ(Console::splitWords("tap 1 2", ' '), (std::vector<std::string>{"tap", "1", "2"}));
    EXPECT_EQ(Console::splitWords("a  b", ' '), (std::vector<std::string>{"a", "", "b"}));

    struct FloatCase {
        const char* text;
        bool isFloat;
    };
    const FloatCase floats[] = {{"1", true},     {"-2.5", true}, {"1e3", true}, {"", false},
                                {"1.5x", false}, {"abc", false}, {"nan", false}};
    for (const auto& c : floats)
        EXPECT_EQ(Console::isFloatWord(c.text), c.isFloat) << c.text;

    // readUntilNewline: a line, a full buffer without newline, the end.
    send("ab\ncdefg");
    ::shutdown(fds[0], SHUT_WR);
    char buffer[8] = {};
    bool more = true;
    EXPECT_EQ(Console::readUntilNewline(fds[1], buffer, 4, &more), 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(Console::readUntilNewline(fds[1], buffer, 4, &more), 4);
    EXPECT_TRUE(more);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    EXPECT_EQ(Console::readUntilNewline(fds[1], buffer, 4, &more), 1);
    EXPECT_EQ(Console::readUntilNewline(fds[1], buffer, 4, &more), 0);
}

TEST_F(ConsoleTest, DirectorPauseAndResumeRunOnTheMainThread)
{
    // Queued: nothing happens, and nothing is answered, before a frame.
    tell("director pause\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(frame(), "> ");
    EXPECT_TRUE(director->isPaused());

    // A paused director makes no scheduler pass: a timer and the work others
    // queue wait, while the console's commands are answered in the frames it
    // still draws, the resume among them.
    int ticks = 0;
    director->getScheduler()->schedulePerFrame([&ticks](float) { ++ticks; }, this, 0, false);
    bool queued = false;
    director->getScheduler()->performFunctionInGxThread([&queued] { queued = true; });
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
    tell("projection 2d\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_EQ(frame(), "> ");
    tell("director resume\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(frame(), "> ");
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(queued);
    step();
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(queued);
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(ConsoleTest, DirectorStartAfterStopStartsTheAnimationAgain)
{
    tell("director stop\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_EQ(frame(), "> ");
    const unsigned int stoppedAt = director->getTotalFrames();
    step();
    EXPECT_EQ(receiveNow(), "");
    EXPECT_EQ(director->getTotalFrames(), stoppedAt) << "a stopped director draws nothing";

    // On the main thread the start happens at once.
    EXPECT_EQ(ask("director start\n"), "> ");
    step();
    EXPECT_EQ(director->getTotalFrames(), stoppedAt + 1);

    // From another thread it goes through the main run loop, which runs
    // while the director draws nothing.
    tell("director stop\n");
    frame();
    const unsigned int stoppedAgainAt = director->getTotalFrames();
    send("director start\n");
    std::thread peer([this] { lastParse = console->parseCommand(fds[1]); });
    peer.join();
    EXPECT_TRUE(lastParse);
    EXPECT_EQ(receiveNow(), "");
    host::RunLoop::main().runOnce();
    EXPECT_EQ(receive(), "> ");
    step();
    EXPECT_EQ(director->getTotalFrames(), stoppedAgainAt + 1);
}

TEST_F(ConsoleTest, WorkQueuedByAReleasedConsoleIsDropped)
{
    tell("config\n");
    EXPECT_EQ(receiveNow(), "");
    tell("director pause\n");
    EXPECT_EQ(receiveNow(), "");
    console->release();
    console = nullptr;
    step();
    EXPECT_EQ(receiveNow(), "") << "its peers went with it";
    EXPECT_FALSE(director->isPaused());
}

TEST_F(ConsoleTest, FpsReportsAndSwitchesTheStatistics)
{
    director->setDisplayStats(false);
    tell("fps\n");
    EXPECT_EQ(frame(), "FPS is: off\n> ");

    tell("fps on\n");
    frame();
    EXPECT_TRUE(director->isDisplayStats());
    tell("fps\n");
    EXPECT_EQ(frame(), "FPS is: on\n> ");

    tell("fps off\n");
    frame();
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(ConsoleTest, ProjectionAndDebugMessages)
{
    useView(200, 200);
    director->setProjection(Director::Projection::TwoD);
    tell("projection\n");
    EXPECT_EQ(frame(), "Current projection: 2d\n> ");

    EXPECT_EQ(ask("debugmsg\n"), "Debug message is: off\n> ");
    console->queueDebugMessage("dropped\n");
    EXPECT_EQ(ask("debugmsg on\n"), "> ");
    EXPECT_TRUE(console->isForwardingDebugMessages());
    // Forwarded lines go out when the next command comes, between answers:
    // after those of earlier commands, before its own.
    tell("fps\n");
    EXPECT_EQ(receiveNow(), "");
    console->queueDebugMessage("kept line\n");
    tell("version\n");
    EXPECT_EQ(receiveNow(), "");
    EXPECT_EQ(frame(2), "FPS is: off\n> kept line\ngx-3.16\n> ");
    EXPECT_EQ(ask("debugmsg off\n"), "> ");
    console->queueDebugMessage("dropped again\n");
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
}

TEST_F(ConsoleTest, TextureListingAndFlush)
{
    useView(200, 200);
    std::vector<unsigned char> pixels(4 * 4 * 4, 0xff);
    auto* image = new gx::Image();
    const bool decoded = image->initWithRawData(pixels.data(), static_cast<std::int64_t>(pixels.size()), 4, 4, 8);
    gx::Texture2D* texture = decoded ? director->getTextureCache()->addImage(image, "console-test-texture") : nullptr;
    image->release();
    ASSERT_NE(texture, nullptr);

    tell("texture\n");
    const std::string listing = frame();
    EXPECT_NE(listing.find("\"console-test-texture\" rc=1"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TextureCache dumpDebugInfo: 1 textures"), std::string::npos) << listing;
    EXPECT_EQ(listing.substr(listing.size() - 2), "> ");

    tell("texture flush\n");
    EXPECT_EQ(frame(), "> ");
    tell("texture\n");
    const std::string empty = frame();
    EXPECT_NE(empty.find("TextureCache dumpDebugInfo: 0 textures"), std::string::npos) << empty;
}

TEST_F(ConsoleTest, SceneGraphCountsEveryNode)
{
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(gx::Node::create());
    director->runWithScene(scene);
    step();

    tell("scenegraph\n");
    const std::string graph = frame();
    EXPECT_EQ(graph.substr(0, 10), "\n- <Scene ") << graph;
    EXPECT_NE(graph.find("\n-- "), std::string::npos) << graph;
    // The scene, its default camera and the node.
    EXPECT_NE(graph.find("Total Nodes: 3\n> "), std::string::npos) << graph;
}

TEST_F(ConsoleTest, TouchArgumentsAreChecked)
{
    const char* bad[] = {"touch tap 10\n", "touch tap a b\n", "touch tap 1 2 3\n", "touch swipe 1 2 3\n",
                         "touch swipe 1 2 3 x\n"};
    for (const char* line : bad)
        EXPECT_EQ(ask(line), "touch: invalid arguments.\n> ") << line;
    step();
    EXPECT_EQ(receiveNow(), "");
}

TEST_F(ConsoleTest, TapAndSwipeReachTheGLView)
{
    TouchRecordingView* view = useView(200, 200);

    tell("touch tap 12 34\n");
    EXPECT_EQ(frame(), "> ");
    ASSERT_EQ(view->touches.size(), 2u);
    EXPECT_EQ(view->touches[0].phase, 'b');
    EXPECT_EQ(view->touches[1].phase, 'e');
    EXPECT_EQ(view->touches[0].id, view->touches[1].id);
    EXPECT_FLOAT_EQ(view->touches[1].x, 12.0f);
    EXPECT_FLOAT_EQ(view->touches[1].y, 34.0f);

    // A swipe: one move per point along the longer axis, on the straight
    // line between the ends, then the end at the last point.
    view->touches.clear();
    tell("touch swipe 10 10 110 60\n");
    EXPECT_EQ(frame(), "> ");
    ASSERT_EQ(view->touches.size(), 101u);
    EXPECT_EQ(view->touches.front().phase, 'b');
    EXPECT_EQ(view->touches.back().phase, 'e');
    EXPECT_FLOAT_EQ(view->touches.back().x, 110.0f);
    EXPECT_FLOAT_EQ(view->touches.back().y, 60.0f);
    float lastX = 10.0f;
    for (size_t i = 1; i + 1 < view->touches.size(); ++i) {
        const auto& t = view->touches[i];
        EXPECT_EQ(t.phase, 'm');
        EXPECT_NEAR(t.x, lastX + 1.0f, 1e-3f);
        EXPECT_NEAR(t.y - 10.0f, (t.x - 10.0f) / 2.0f, 1e-3f) << "move " << i;
        lastX = t.x;
    }
    EXPECT_LT(view->touches[view->touches.size() - 2].y, 60.0f);
}

TEST_F(ConsoleTest, ASwipeOfAnyLengthMakesABoundedNumberOfMoves)
{
    TouchRecordingView* view = useView(200, 200);
    const struct {
        const char* line;
        float x1, y1, x2, y2;
    } cases[] = {
        // Beyond 2^24 a float step of one point no longer shortens the way.
        {"touch swipe 0 0 100000000 5\n", 0, 0, 1e8f, 5},
        {"touch swipe 5 1e30 5 0\n", 5, 1e30f, 5, 0},
        {"touch swipe -3e38 0 3e38 1\n", -3e38f, 0, 3e38f, 1},
    };
    for (const auto& c : cases) {
        view->touches.clear();
        tell(c.line);
        EXPECT_EQ(frame(), "> ") << c.line;
        ASSERT_GE(view->touches.size(), 3u) << c.line;
        EXPECT_LE(view->touches.size(), 10002u) << c.line;
        EXPECT_EQ(view->touches.front().phase, 'b');
        EXPECT_EQ(view->touches.front().x, c.x1);
        EXPECT_EQ(view->touches.front().y, c.y1);
        EXPECT_EQ(view->touches.back().phase, 'e');
        EXPECT_EQ(view->touches.back().x, c.x2);
        EXPECT_EQ(view->touches.back().y, c.y2);
        // The moves go one way, from one end towards the other.
        const bool alongX = c.x1 != c.x2;
        for (size_t i = 1; i + 1 < view->touches.size(); ++i) {
            const auto& t = view->touches[i];
            const auto& before = view->touches[i - 1];
            EXPECT_EQ(t.phase, 'm');
            const float step = alongX ? (t.x - before.x) * (c.x2 - c.x1) : (t.y - before.y) * (c.y2 - c.y1);
            ASSERT_GT(step, 0.0f) << c.line << " move " << i;
        }
    }
}

TEST_F(ConsoleTest, ResolutionReportAndChecks)
{
    TouchRecordingView* view = useView(300, 200);

    tell("resolution\n");
    const std::string report = frame();
    EXPECT_EQ(report.substr(0, 43), "Window Size:\n\t300 x 200 (points)\n\t300 x 200") << report;

    EXPECT_EQ(ask("resolution 0 100 2\n"), "resolution: invalid arguments.\n> ");
    EXPECT_EQ(ask("resolution 100 x 2\n"), "resolution: invalid arguments.\n> ");
    EXPECT_EQ(ask("resolution 100 100 9\n"), "resolution: invalid arguments.\n> ");

    tell("resolution 150 100 2\n");
    EXPECT_EQ(frame(), "> ");
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 150.0f);
    EXPECT_EQ(view->getResolutionPolicy(), gx::ResolutionPolicy::SHOW_ALL);
}

TEST_F(ConsoleTest, ExitClosesThePeer)
{
    EXPECT_EQ(ask("exit\n"), "");
    EXPECT_FALSE(lastParse);
    EXPECT_FALSE(console->isClient(fds[1]));
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 0);  // the end of the stream
    // A descriptor that is no peer is not read, and work for it is dropped.
    EXPECT_FALSE(console->parseCommand(fds[1]));
    bool ran = false;
    console->runOnMainThread(fds[1], [&ran](int) { ran = true; });
    step();
    EXPECT_FALSE(ran);
}

// Lines pasted at once: answers that are ready at once wait for those of
// earlier commands, which the main thread gives, running or paused.
TEST_F(ConsoleTest, AnswersComeInTheOrderOfTheCommands)
{
    useView(200, 100);
    director->setProjection(Director::Projection::TwoD);
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        if (paused) {
            tell("director pause\n");
            frame();
            ASSERT_TRUE(director->isPaused());
        }
        send("fps\nversion\nprojection\nversion\nresolution\nversion\nscenegraph\n");
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(console->parseCommand(fds[1]));
        EXPECT_EQ(receiveNow(), "") << "the first answer comes from the main thread";
        const std::vector<std::string> answers = splitAnswers(frame(7));
        ASSERT_EQ(answers.size(), 7u);
        EXPECT_EQ(answers[0], "FPS is: off\n");
        EXPECT_EQ(answers[2], "Current projection: 2d\n");
        EXPECT_EQ(answers[4].rfind("Window Size:\n\t200 x 100 (points)\n", 0), 0u) << answers[4];
        EXPECT_EQ(answers[6], "\nTotal Nodes: 0\n");
        for (int i : {1, 3, 5})
            EXPECT_EQ(answers[i], "gx-3.16\n") << i;
    }

    // Pause and resume pairs in one write, each with a version between.
    std::string lines;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        lines += "director resume\nversion\ndirector pause\n";
        expected += "> gx-3.16\n> > ";
    }
    send(lines);
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(console->parseCommand(fds[1]));
    EXPECT_EQ(frame(150), expected);
    EXPECT_TRUE(director->isPaused());
    tell("director resume\n");
    frame();
}

// "director start" runs after the work queued before it, also when a stop
// among that work means that no frame will run it.
TEST_F(ConsoleTest, AStopAndAStartInOneWriteLeaveTheDirectorRunning)
{
    send("director stop\nfps\ndirector start\nversion\n");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(console->parseCommand(fds[1]));
    EXPECT_EQ(receive(4), "> FPS is: off\n> > gx-3.16\n> ");
    const unsigned int before = director->getTotalFrames();
    step();
    EXPECT_EQ(director->getTotalFrames(), before + 1) << "the director draws";

    // From the reading thread the start goes through the main run loop.
    tell("director stop\n");
    frame();
    const unsigned int stoppedAt = director->getTotalFrames();
    send("fps\ndirector start\nversion\n");
    parseOnAReader(3);
    EXPECT_EQ(receiveNow(), "");
    host::RunLoop::main().runOnce();
    EXPECT_EQ(receive(3), "FPS is: off\n> > gx-3.16\n> ");
    step();
    EXPECT_EQ(director->getTotalFrames(), stoppedAt + 1);
}

// A peer that leaves, saying "exit" or ending its stream, still gets the
// answers to what it asked before; then its descriptor is closed, once.
TEST_F(ConsoleTest, APeerThatLeavesGetsItsAnswersFirst)
{
    for (bool byExit : {true, false}) {
        SCOPED_TRACE(byExit ? "exit" : "end of stream");
        std::atomic<int> closed{0};
        disconnect();
        connect([&closed] { ++closed; });
        send("fps\nversion\n");
        ASSERT_TRUE(console->parseCommand(fds[1]));
        ASSERT_TRUE(console->parseCommand(fds[1]));
        if (byExit)
            send("exit\n");
        else
            ::shutdown(fds[0], SHUT_WR);
        EXPECT_FALSE(console->parseCommand(fds[1]));
        EXPECT_FALSE(console->isClient(fds[1])) << "no more lines are read";
        EXPECT_EQ(receiveNow(), "");
        EXPECT_EQ(closed, 0);

        // The descriptor's number stays taken until the answers are out.
        int spare[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, spare), 0);
        EXPECT_NE(spare[0], fds[1]);
        EXPECT_NE(spare[1], fds[1]);
        ::close(spare[0]);
        ::close(spare[1]);

        EXPECT_EQ(frame(2), "FPS is: off\n> gx-3.16\n> ");
        EXPECT_EQ(receiveBytes(1), "") << "closed";
        EXPECT_TRUE(waitUntil([&closed] { return closed == 1; }));
        step();
        EXPECT_EQ(closed, 1);
    }
}

// Runs passes of the main run loop until `done` (30 s at most), waiting for
// the console's answers between passes.
bool runMainLoopUntil(int answers, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        host::RunLoop::main().runOnce();
        pollfd peer{answers, POLLIN, 0};
        ::poll(&peer, 1, 50);
    }
    return true;
}

// A stopped director draws no frame: the main run loop answers the commands
// that need the main thread, in their order, "director end" among them.
TEST_F(ConsoleTest, AStoppedDirectorsCommandsAreAnsweredFromTheMainRunLoop)
{
    useView(200, 100);
    tell("director stop\n");
    frame();
    ASSERT_TRUE(director->isAnimationStopped());
    const unsigned int stoppedAt = director->getTotalFrames();

    send("fps\nversion\nresolution\nscenegraph\ndirector end\n");
    parseOnAReader(5);
    std::string answers;
    EXPECT_TRUE(runMainLoopUntil(fds[0], [&] {
        answers += receiveNow();
        return countAnswers(answers) >= 5;
    })) << answers;
    const std::vector<std::string> split = splitAnswers(answers);
    ASSERT_EQ(split.size(), 5u) << answers;
    EXPECT_EQ(split[0], "FPS is: off\n");
    EXPECT_EQ(split[1], "gx-3.16\n");
    EXPECT_EQ(split[2].rfind("Window Size:\n\t200 x 100 (points)\n", 0), 0u) << split[2];
    EXPECT_EQ(split[3], "\nTotal Nodes: 0\n");
    EXPECT_EQ(split[4], "");
    EXPECT_EQ(director->getTotalFrames(), stoppedAt) << "nothing was drawn";

    // The end is honoured by the next tick, stopped or not.
    bool purged = false;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_RESET,
                                                           [&purged](gx::EventCustom*) { purged = true; });
    director->mainLoop();
    director = nullptr;
    EXPECT_TRUE(purged);
}

// While the director runs, the console's work queued for the main thread
// posts one task to the main run loop (which runs the work only while the
// director is stopped), however much work is queued; once that task has
// run, work queued later posts another.
TEST_F(ConsoleTest, QueuedWorkPostsOneRunLoopTaskAtATime)
{
    // A task posted by an earlier test to the default run loop runs now.
    host::RunLoop::main().runOnce();
    host::RunLoop loop;
    host::RunLoop::setMain(&loop);
    int ran = 0;
    for (int i = 0; i < 1000; ++i)
        Console::performInMainThread([&ran] { ++ran; });
    EXPECT_EQ(loop.runOnce(), 1) << "one task";
    EXPECT_EQ(ran, 0) << "the director runs: its frame runs the work";
    step();
    EXPECT_EQ(ran, 1000);

    director->stopAnimation();
    for (int i = 0; i < 10; ++i)
        Console::performInMainThread([&ran] { ++ran; });
    EXPECT_EQ(loop.runOnce(), 1);
    EXPECT_EQ(ran, 1010);
    Console::performInMainThread([&ran] { ++ran; });
    EXPECT_EQ(loop.runOnce(), 1);
    EXPECT_EQ(ran, 1011);
    director->startAnimation();

    // A task thrown away unrun, with its run loop, lets another be posted.
    {
        host::RunLoop gone;
        host::RunLoop::setMain(&gone);
        Console::performInMainThread([&ran] { ++ran; });
        host::RunLoop::setMain(&loop);
    }
    director->stopAnimation();
    Console::performInMainThread([&ran] { ++ran; });
    EXPECT_EQ(loop.runOnce(), 1);
    EXPECT_EQ(ran, 1013);
    director->startAnimation();
    host::RunLoop::setMain(nullptr);
}

// --- upload -----------------------------------------------------------------------

class ConsoleUploadTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        writable = gxtest::tempDir("console-upload") + "/";
        gx::FileUtils::getInstance()->setWritablePath(writable);
        uploads = writable + Console::UPLOAD_FOLDER;
    }

    void TearDown() override
    {
        gx::FileUtils::getInstance()->setWritablePath("");
        ConsoleTest::TearDown();
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The names in a folder (none when it does not exist).
    static std::vector<std::string> list(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

    std::string writable;
    std::string uploads;
};

TEST_F(ConsoleUploadTest, UnsafeNamesAreRefusedAndTheStreamStaysInStep)
{
    const std::string bad[] = {
        "../escape",  "..",        ".hidden",  "a..b",         "sub/file", "back\\slash", "what?",
        "star*",      "pipe|x",    "col:on",   "per%cent",     "quo\"te",  "tab\there",   std::string(300, 'n'),
        "semi;colon", "dollar$x",
    };
    for (const std::string& name : bad) {
        EXPECT_EQ(ask("upload " + name + " aGVsbG8=\n"), "upload: invalid file name!\n> ") << name;
        // The data of the refused upload is not taken for a command.
        EXPECT_EQ(ask("version\n"), "gx-3.16\n> ") << name;
    }
    // A name without data, and no name at all.
    EXPECT_EQ(ask("upload lonely\n"), "upload: invalid file name!\n> ");
    EXPECT_EQ(ask("upload\n"), "upload: invalid file name!\n> ");
    // Refused before anything was made.
    EXPECT_TRUE(list(writable).empty());
}

TEST_F(ConsoleUploadTest, GoodNameIsWrittenIntoTheUploadFolder)
{
    // "\x00\x01binary\xff" in base64, and an unpadded text.
    EXPECT_EQ(ask("upload data-1.bin AAFiaW5hcnn/\n"), "> ");
    EXPECT_EQ(readFile(uploads + "data-1.bin"), std::string("\x00\x01" "binary\xff", 9));
    EXPECT_EQ(ask("upload note.txt aGk\n"), "> ");
    EXPECT_EQ(readFile(uploads + "note.txt"), "hi");
    EXPECT_EQ(ask("upload empty\n"), "upload: invalid file name!\n> ");
    EXPECT_EQ(ask("upload empty \n"), "> ");
    EXPECT_EQ(readFile(uploads + "empty"), "");
    // No temporary file is left behind, and nothing lands outside the folder.
    std::vector<std::string> files = list(uploads);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"data-1.bin", "empty", "note.txt"}));
    EXPECT_EQ(list(writable), (std::vector<std::string>{"console-uploads"}));
    struct stat info {};
    ASSERT_EQ(::stat(uploads.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ConsoleUploadTest, FailedUploadsKeepWhatWasThere)
{
    ASSERT_EQ(ask("upload keep.txt b3JpZ2luYWw=\n"), "> ");  // "original"

    struct Case {
        const char* line;
        const char* answer;
    };
    console->setUploadSizeLimit(8);
    const Case cases[] = {
        {"upload keep.txt bmV3\n", "upload: file exists!\n> "},
        {"upload bad.txt aGVs!G8=\n", "upload: invalid data!\n> "},
        {"upload bad.txt aGVsbG8=aGVs\n", "upload: invalid data!\n> "},  // data after the padding
        {"upload bad.txt aGVsb\n", "upload: invalid data!\n> "},        // one character left over
        {"upload big.txt MDEyMzQ1Njc4OQ==\n", "upload: file too large!\n> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask(c.line), c.answer) << c.line;
        EXPECT_EQ(ask("version\n"), "gx-3.16\n> ") << c.line;
    }
    EXPECT_EQ(readFile(uploads + "keep.txt"), "original");
    EXPECT_EQ(list(uploads), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(ConsoleUploadTest, UnusableFolderAndCutOffStream)
{
    // Something that is not a folder in the upload folder's place.
    std::ofstream(writable + "console-uploads") << "in the way";
    EXPECT_EQ(ask("upload a.txt aGk=\n"), "can't create file!\n> ");
    EXPECT_EQ(ask("version\n"), "gx-3.16\n> ");
    ::unlink((writable + "console-uploads").c_str());

    // The peer goes away in the middle of the data: nothing is kept.
    send("upload cut.txt aGVsbG8g");
    ::shutdown(fds[0], SHUT_WR);
    console->parseCommand(fds[1]);
    EXPECT_FALSE(console->parseCommand(fds[1]));
    EXPECT_TRUE(list(uploads).empty());
}

}  // namespace console_test
