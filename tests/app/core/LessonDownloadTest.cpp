// The lesson downloads against a real HTTP server on 127.0.0.1: a good
// package is unpacked into its lesson folder and opened through the hand-over
// scene; a failed transfer or a bad package shows the alert, leaves no lesson
// folder, keeps an older copy and frees the busy flag; the ring and the label
// follow the transfer and go back afterwards while their scene shows, and are
// left alone once it has gone; what downloads of earlier runs left behind is
// removed at start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/ScreenRegistry.h"
#include "foundation/UserDefault.h"
#include "host/Paths.h"
#include "platform/FileUtils.h"
#include "platform/network/Downloader.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "support/DirectorFixture.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "support/ZipWriter.h"
#include "text/Label.h"

namespace lesson_download_test {

namespace fs = std::filesystem;
using gxtest::TestHttpServer;
using gxtest::ZipEntry;

// The leftovers test builds file names from these two, so they must keep the form that the
// clean-up recognises as a lesson's.
const char* const kPackage = "xcode9_m2_l30_12";
const char* const kOtherPackage = "xcode9_m2_l31_12";
// The whole entry that the recording bridge keeps for one alert. Tests compare the full list of
// calls with it, so an alert shown twice fails as well.
const std::string kAlert = "info Please try again~ | Network error";

// Each test makes a Global wired to this fixture's server, settings and bridge, puts a package on
// the server, starts a download and runs frames until the busy flag falls. It then checks three
// traces: the files under documents, the hand-overs noted by the registered Switch screen, and the
// alerts noted by the bridge.
class LessonDownloadTest : public gxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        gxtest::DirectorFixture::SetUp();
        // A fatal failure in the base class leaves only that function, so it has to be asked for
        // here before anything is built on a missing context.
        if (HasFatalFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = gxtest::tempDir(std::string("core/download/") + info->name());
        documents = folder + "/documents/";
        ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
        ::setenv("GX_WRITABLE_PATH", documents.c_str(), 1);
        // Drops a store opened under an earlier path, so that the next request opens one in this
        // test's preferences folder.
        gx::UserDefault::destroyInstance();

        // Both languages use the same server under different folders, so the path of a request
        // shows which address was chosen.
        settings.contentServerChinese = server.url("/cn/");
        settings.contentServerOther = server.url("/site/");
        HostBridge::set(&bridge);
        // Stands in for the screen that opens the lesson: it notes the mode it is called with and
        // returns an empty scene, which the tests can wait for.
        ScreenRegistry::set(Screen::Switch, [this](int mode) {
            handOvers.push_back(mode);
            lastHandOver = gx::Scene::create();
            return lastHandOver;
        });

        setView(gxtest::GLTestContext::kWidth, gxtest::GLTestContext::kHeight);
        scene = gx::Scene::create();
        ring = gx::ProgressTimer::create(gx::Sprite::create());
        label = gx::Label::createWithSystemFont("Open", "Arial", 20);
        // Held by the test too, which lets them go at its end.
        ring->retain();
        label->retain();
        scene->addChild(ring);
        scene->addChild(label);
        ring->setVisible(false);
        director->runWithScene(scene);
        // One frame makes the scene the running one, with the ring and the label on the stage,
        // before a test touches them.
        frame();
    }

    // The Global goes before the bridge, the screens and the store that it works with. The base
    // class comes last, since it shuts down the director that the nodes still need.
    void TearDown() override
    {
        // Once a hand-over has replaced the first scene, its ring and label
        // are off the stage: an action a later download starts on them
        // never runs and would keep them and the action manager alive.
        for (gx::Node* node : {static_cast<gx::Node*>(ring), static_cast<gx::Node*>(label)}) {
            // Both are still null if SetUp gave up early.
            if (node) {
                node->stopAllActions();
                node->release();
            }
        }
        global.reset();
        HostBridge::set(nullptr);
        ScreenRegistry::clear();
        gx::UserDefault::destroyInstance();
        ::unsetenv("GX_PREFERENCES_PATH");
        ::unsetenv("GX_WRITABLE_PATH");
        gxtest::DirectorFixture::TearDown();
    }

    // The device's language picks the content server, since the store starts out empty. A test
    // with limits of its own passes a function that makes the downloader; otherwise the service
    // stays unset. The returned reference is good until the next call, which replaces the Global.
    Global& makeGlobal(gx::SystemLanguage device = gx::SystemLanguage::ENGLISH,
                       std::function<std::shared_ptr<gx::network::Downloader>()> downloader = nullptr)
    {
        Global::Services services;
        services.store = gx::UserDefault::getInstance();
        services.deviceLanguage = [device] { return device; };
        services.readConfig = [] { return coretest::makeConfig(); };
        // Only the address is handed over, so a test can still change the fixture's settings
        // before it starts a download.
        services.settings = &settings;
        services.downloader = std::move(downloader);
        global = std::make_unique<Global>(services);
        return *global;
    }

    // The names in a folder that a download writes while it runs.
    static std::vector<std::string> partialFiles(const std::string& in)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in)) {
            const std::string name = entry.path().filename().string();
            // Searching backwards from position 0 can match only at the start, so
            // "kept.gxdownload-Ab12Cd" would not count.
            if (name.rfind(".gxdownload-", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // The package, sent in part and then held until the server is released.
    void serveHeld(const std::vector<unsigned char>& bytes)
    {
        // Sends half of the bytes and then keeps the connection open. The download cannot end by
        // itself from there: a test must release the server, cancel, or rely on a limit of the
        // downloader.
        TestHttpServer::Delivery held;
        held.stopAfter = static_cast<int64_t>(bytes.size() / 2);
        held.holdAtStop = true;
        server.put(std::string("/site/") + kPackage + ".zip", bytes, held);
    }

    // A lesson package of these entries.
    std::vector<unsigned char> package(const std::vector<ZipEntry>& entries)
    {
        // The working file lies beside the documents folder, not in it, because several tests
        // count the entries of documents.
        const std::vector<unsigned char> bytes = gxtest::zipBytes(entries, folder + "/made.zip");
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    // `count` tiny files at the root.
    static std::vector<ZipEntry> manyFiles(int count)
    {
        // The first entry counts too: for 4097 the loop adds f1 to f4096, which makes 4097 files
        // with data.plist.
        std::vector<ZipEntry> entries = {{"data.plist", "d"}};
        for (int i = 1; i < count; ++i)
            entries.push_back({"f" + std::to_string(i), "x", false});
        return entries;
    }

    // A package that must be accepted: data.plist lies at its root, and the picture adds enough
    // bytes for a transfer to be stopped midway.
    std::vector<unsigned char> goodPackage()
    {
        return package({{"data.plist", "<plist>steps</plist>"}, {"step1.png", std::string(30000, 'p'), false}});
    }

    // Frames, with the main thread's queue, until `done` holds (60 s at most:
    // far beyond what a loaded machine needs).
    bool runUntil(const std::function<bool()>& done)
    {
        // The steady clock is not moved by changes of the system time, so the limit holds whatever
        // happens to the wall clock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            // The frame runs what the transfer has queued for the main thread; the short sleep
            // gives the transfer and the server time to work. Without the frames the condition
            // would never change.
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits for the busy flag to fall, which happens on success, on failure and when a package is
    // left zipped. Callers must check the outcome themselves, and a Global must exist.
    bool runUntilIdle()
    {
        return runUntil([this] { return !global->downloading; });
    }
    // Frames until the last hand-over's cross-fade has run to its end. (The
    // first scene is not held: once replaced, a later scene may take its
    // address.)
    bool runUntilHandedOver()
    {
        // During the cross-fade the running scene is the transition, so equality with the
        // hand-over's own scene marks its end. The null check covers the time before any
        // hand-over.
        return runUntil([this] { return lastHandOver && director->getRunningScene() == lastHandOver; });
    }

    // The folder's path ends in a slash, so file names can be appended directly. The package lies
    // next to it under the same name with ".zip".
    std::string lessonFolder(const char* name = kPackage) const { return documents + name + "/"; }
    std::string zipPath(const char* name = kPackage) const { return documents + name + ".zip"; }

    // Stands for a lesson downloaded earlier. Its text differs from that of every package used
    // here, so reading it back tells whether the copy was replaced.
    void putOlderCopy()
    {
        fs::create_directories(lessonFolder());
        std::ofstream(lessonFolder() + "data.plist") << "older";
    }

    TestHttpServer server;
    HostSettings settings;
    coretest::RecordingBridge bridge;
    std::vector<int> handOvers;
    // The scene the last hand-over made: the last change asked for wins, so
    // it lives until the director ends.
    gx::Scene* lastHandOver = nullptr;
    // Declared after the settings and the bridge it uses, so it would be destroyed before them
    // even if TearDown had not reset it.
    std::unique_ptr<Global> global;
    std::string folder;
    std::string documents;
    gx::Scene* scene = nullptr;
    gx::ProgressTimer* ring = nullptr;
    gx::Label* label = nullptr;
};

TEST_F(LessonDownloadTest, AGoodPackageIsUnpackedIntoItsFolderAndOpened)
{
    Global& g = makeGlobal();
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    // The call returns at once. The busy flag, the ring and the label must already have changed
    // before any frame has run.
    g.downloadAndEnterTutorial(kPackage, ring, label);
    EXPECT_TRUE(g.downloading);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(label->getString(), "Downloading...");
    // A second lesson while the first downloads: nothing.
    g.downloadAndEnterTutorial(kOtherPackage, ring, label);

    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(gxtest::fileText(lessonFolder() + "data.plist"), "<plist>steps</plist>");
    EXPECT_EQ(gxtest::fileText(lessonFolder() + "step1.png"), std::string(30000, 'p'));
    EXPECT_FALSE(fs::exists(zipPath()));
    // The lesson folder is the only entry left: no package, no partial file and no unpacking
    // folder beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
    // A single request proves that the second call was ignored, not put in a queue.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, std::string("/site/") + kPackage + ".zip");

    EXPECT_EQ(handOvers, std::vector<int>{0});
    EXPECT_FALSE(ring->isVisible());
    // The label gets back the text it had before the download, not a fixed one.
    EXPECT_EQ(label->getString(), "Open");
    EXPECT_TRUE(bridge.calls.empty());
    // The hand-over is only asked for when the download ends; the next frame brings its transition
    // on stage.
    frame();
    EXPECT_NE(dynamic_cast<gx::TransitionCrossFade*>(director->getRunningScene()), nullptr);
}

TEST_F(LessonDownloadTest, TheChineseInterfaceUsesTheChineseServer)
{
    Global& g = makeGlobal(gx::SystemLanguage::CHINESE);
    server.put(std::string("/cn/") + kPackage + ".zip", goodPackage());
    // A null label is allowed: the download must run and open the lesson without it.
    g.downloadAndEnterTutorial(kPackage, ring, nullptr);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, std::string("/cn/") + kPackage + ".zip");
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    EXPECT_EQ(handOvers, std::vector<int>{0});
}

// Every way to fail must end in the same state: one alert, the older lesson untouched, nothing
// else in documents, the ring hidden, the label restored and no hand-over.
TEST_F(LessonDownloadTest, FailuresShowTheAlertAndKeepTheOlderCopy)
{
    const std::vector<unsigned char> good = goodPackage();
    const size_t half = good.size() / 2;
    // One delivery breaks off after half of the bytes. The other sends all of them but announces
    // only half, so that the length and the content disagree.
    TestHttpServer::Delivery dropped;
    dropped.stopAfter = static_cast<int64_t>(half);
    TestHttpServer::Delivery lying;
    lying.lengthSaid = static_cast<int64_t>(half);
    // The 404 row must stay first, while nothing has been put at the path. Most of the packages
    // hold a proper data.plist besides the fault, so they are refused for the fault and not for a
    // missing file. The bomb is 8 MiB of zeros, which deflate shrinks to a few kilobytes.
    const struct Case {
        const char* what;
        bool onServer;
        std::vector<unsigned char> bytes;
        TestHttpServer::Delivery delivery;
    } cases[] = {
        {"not on the server (404)", false, {}, {}},
        {"a connection dropped midway", true, good, dropped},
        {"a length that lies", true, good, lying},
        {"a parent folder in the package", true, package({{"data.plist", "d"}, {"../escaped.plist", "x"}}), {}},
        {"a link in the package", true, package({{"data.plist", "d"}, ZipEntry::link("a", "/etc/passwd")}), {}},
        {"an absolute name in the package", true, package({{"data.plist", "d"}, {folder + "/escaped.plist", "x"}}), {}},
        {"only sub-folders in the package", true, package({{"lesson/", ""}, {"lesson/data.plist", "d"}}), {}},
        {"a zip bomb", true, package({{"data.plist", "d"}, {"bomb.png", std::string(8u << 20, '\0')}}), {}},
        {"more files than a lesson has", true, package(manyFiles(4097)), {}},
        {"a bad checksum", true, package({ZipEntry::lying("data.plist", "steps", std::nullopt, 42u)}), {}},
        {"not a zip", true, {'<', 'h', 't', 'm', 'l', '>'}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Global& g = makeGlobal();
        // Emptied for each row, so that exactly one alert has to come from this download.
        bridge.calls.clear();
        // Put back for each row, because the end of the loop removes the folder.
        putOlderCopy();
        const std::string path = std::string("/site/") + kPackage + ".zip";
        if (c.onServer)
            server.put(path, c.bytes, c.delivery);
        label->setString("Open");
        g.downloadAndEnterTutorial(kPackage, ring, label);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(bridge.calls, std::vector<std::string>{kAlert});
        EXPECT_EQ(gxtest::fileText(lessonFolder() + "data.plist"), "older");
        // One file means that nothing from the refused package was mixed into the older copy.
        EXPECT_EQ(std::distance(fs::directory_iterator(lessonFolder()), fs::directory_iterator()), 1);
        // Also catches the parent-folder row: "../escaped.plist" taken from a lesson folder would
        // land in documents as a second entry.
        EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
        // This is where the absolute name points, outside documents and so beyond the count above.
        EXPECT_FALSE(fs::exists(folder + "/escaped.plist"));
        EXPECT_FALSE(ring->isVisible());
        EXPECT_EQ(label->getString(), "Open");
        EXPECT_TRUE(handOvers.empty());
        fs::remove_all(lessonFolder());
        server.put(path, {}, {});
    }
}

TEST_F(LessonDownloadTest, ARedirectAwayFromHttpsOrThisMachineIsRefused)
{
    // The content server hands the package to plain http elsewhere.
    const std::string elsewhere =
        "http://lessons.example:" + std::to_string(server.port()) + "/site/" + kPackage + ".zip";
    // Global appends the package's file name to the server address, so the name is cut off here:
    // the text is kept up to and including its last slash. With the name added again, the part
    // after "/goto?" is exactly the address in elsewhere.
    settings.contentServerOther = server.url("/goto?" + elsewhere.substr(0, elsewhere.rfind('/') + 1));
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    Global& g = makeGlobal();
    gxtest::LogCapture log;
    g.downloadAndEnterTutorial(kPackage, ring, label);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(bridge.calls, std::vector<std::string>{kAlert});
    EXPECT_TRUE(log.contains("HttpSession: refused the redirect from " + settings.contentServerOther));
    EXPECT_TRUE(log.contains(" to " + elsewhere + ": "));
    // The one request is the redirecting one; the package itself, although it is on the server,
    // was not asked for.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path.rfind("/goto?", 0), 0u);
    EXPECT_FALSE(fs::exists(lessonFolder()));
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 0);
    EXPECT_TRUE(handOvers.empty());
}

TEST_F(LessonDownloadTest, AStalledTransferShowsTheAlertAndFreesTheSlot)
{
    // A floor of 1 KiB a second over three seconds, long enough for a
    // loaded machine to connect and send a whole package within it; the
    // server sends half the package and then nothing, and the floor ends the
    // transfer long before the 45 s time-out would.
    Global& g = makeGlobal(gx::SystemLanguage::ENGLISH, [] {
        // The floor asks for 1024 bytes a second over 3000 ms, about 3 KB in each period. A server
        // that has gone silent delivers none of it, so the transfer ends soon after the first
        // empty period.
        gx::network::DownloaderHints hints{6, 45, ""};
        hints.lowSpeedBytesPerSecond = 1024;
        hints.lowSpeedPeriodMs = 3000;
        return std::make_shared<gx::network::Downloader>(hints);
    });
    serveHeld(goodPackage());
    const auto began = std::chrono::steady_clock::now();
    g.downloadAndEnterTutorial(kPackage, ring, label);
    ASSERT_TRUE(runUntilIdle());
    // Thirty seconds lie well above the three-second period and below the 45-second time-out, so
    // passing shows that the floor ended the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(bridge.calls, std::vector<std::string>{kAlert});
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(label->getString(), "Open");
    EXPECT_FALSE(fs::exists(lessonFolder()));
    EXPECT_TRUE(partialFiles(documents).empty());
    // The slot is free: the next tap asks again.
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    g.downloadAndEnterTutorial(kPackage, ring, label);
    ASSERT_TRUE(runUntilIdle());
    // The stalled request and the new one. The stalled transfer was not tried again on its own in
    // between.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
}

// Cancelling has to work at once, without a frame in between: the flag falls, the partial file and
// any resume data go, and no alert or hand-over follows.
TEST_F(LessonDownloadTest, ACancelledDownloadLeavesNothingAndFreesTheSlot)
{
    // A server whose package carries validators, so that the downloader
    // has resume data to leave when it is ended midway.
    settings.contentServerOther = server.url("/hold/60000/20000?");
    Global& g = makeGlobal();
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // A third of the package has arrived into its partial file.
    ASSERT_TRUE(runUntil([&] { return ring->getPercentage() == 33.0f; }));
    // The hold address sends 20000 of 60000 bytes, which is 33 in whole percent, and the file
    // being written must be visible at that moment. Otherwise the empty folder after the cancel
    // would prove nothing.
    EXPECT_EQ(partialFiles(documents).size(), 1u);
    g.cancelDownload();
    EXPECT_FALSE(g.downloading);
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 0);
    // Nothing more is reported.
    server.release();
    // The server is free to go on now; these frames give a late report the chance to show itself.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_TRUE(handOvers.empty());
    // Cancelling with nothing under way does nothing.
    g.cancelDownload();
    // The next tap downloads the whole package afresh.
    settings.contentServerOther = server.url("/site/");
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    g.downloadAndEnterTutorial(kPackage, ring, label);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    EXPECT_EQ(handOvers, std::vector<int>{0});
    // An empty range means that the whole file was asked for, with no attempt to continue from the
    // 20000 bytes of the cancelled transfer.
    EXPECT_EQ(server.requests().back().range, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
}

// Fills documents with one entry per row, runs the clean-up once and compares each entry with its
// row. An entry is removed only if both its name and its kind fit, since the folder also holds the
// user's own files.
TEST_F(LessonDownloadTest, LeftoversOfEarlierRunsAreRemovedAtStart)
{
    const std::string caches = folder + "/caches/";
    const std::string outside = folder + "/outside/";
    ::setenv("GX_CACHE_PATH", caches.c_str(), 1);
    for (const std::string& made : {caches, documents, outside})
        fs::create_directories(made);
    const std::string lesson = kPackage;
    enum Kind { File, Folder, LinkToFile, LinkToFolder };
    // The pairs matter. A package's name on a folder or a link stays, and so does an unpacking's
    // name on a file. The suffix "Zx81Qa" goes while the shorter "Zx81" stays. "Zx81Qb" differs
    // from "Zx81Qa" only so that the file and the folder can exist side by side.
    const struct Case {
        const char* what;
        std::string name;
        Kind kind;
        bool removed;
    } cases[] = {
        // What runs that were killed or quit leave.
        {"a partial transfer", ".gxdownload-Ab12Cd", File, true},
        {"an unpacking cut short", "." + lesson + ".part-Zx81Qa", Folder, true},
        {"an older copy on its way out", "." + lesson + ".old-0aB9zZ", Folder, true},
        {"a package never unpacked", lesson + ".zip", File, true},
        {"a package of the tools chapter", "iosDevWeapons_m10_l3_13.zip", File, true},
        {"resume data", kOtherPackage + std::string(".zip.tmp"), File, true},
        // What stays.
        {"a lesson folder", lesson, Folder, false},
        {"a user's zip", "notes.zip", File, false},
        {"a zip named like no lesson", "xcode9_m0_l1_12.zip", File, false},
        {"a folder named like a package", "Swift_m1_l2_14.zip", Folder, false},
        {"a file named like an unpacking", "." + lesson + ".part-Zx81Qb", File, false},
        {"an unpacking of no lesson", ".photos.part-Zx81Qa", Folder, false},
        {"another suffix", "." + lesson + ".part-Zx81", Folder, false},
        {"a user's partial file", "kept.gxdownload-Ab12Cd", File, false},
        {"a link named like a package", "Swift_m1_l3_14.zip", LinkToFile, false},
        {"a link named like an unpacking", "." + lesson + ".part-Link12", LinkToFolder, false},
    };
    for (const Case& c : cases) {
        const std::string path = documents + c.name;
        switch (c.kind) {
        case File:
            // The row's description becomes the file's content, which is how the lesson folder is
            // recognised as untouched further down.
            std::ofstream(path) << c.what;
            break;
        case Folder:
            // The inner folder makes sure that removing such an entry takes a whole tree, not just
            // an empty folder.
            fs::create_directories(path + "/inner");
            std::ofstream(path + "/data.plist") << c.what;
            break;
        case LinkToFile:
            // The target lies outside documents, so a clean-up that followed the link would show
            // as a loss there.
            std::ofstream(outside + "target") << "the user's";
            fs::create_symlink(outside + "target", path);
            break;
        case LinkToFolder:
            fs::create_directories(outside + "tree");
            std::ofstream(outside + "tree/data.plist") << "the user's";
            fs::create_symlink(outside + "tree", path);
            break;
        }
    }
    // The caches folder loses only partial transfers; nothing outside the
    // two folders is looked at.
    std::ofstream(caches + ".gxdownload-Ab12Cd") << "part of a preview";
    // The same name is removed in documents but must stay here, because the rule for packages does
    // not apply to the caches folder.
    std::ofstream(caches + lesson + ".zip") << "not a download's";
    std::ofstream(folder + "/" + lesson + ".zip") << "not a download's";
    // What another running application writes or unpacks is held.
    const std::string heldZip = documents + "objectiveC_m4_l2_12.zip";
    // The suffix has six characters like the ones that are removed, so only the hold keeps this
    // folder.
    const std::string heldUnpacking = documents + "." + lesson + ".part-Held12";
    std::ofstream(heldZip) << "arriving";
    fs::create_directories(heldUnpacking);
    // Kept behind pointers, so that the test can let go of them midway and run the clean-up again.
    auto holdZip = std::make_unique<host::EntryHold>(heldZip);
    auto holdUnpacking = std::make_unique<host::EntryHold>(heldUnpacking);
    // Without a working hold the entries would be removed for a reason that has nothing to do with
    // the clean-up, so the test stops here.
    ASSERT_TRUE(holdZip->held() && holdUnpacking->held());

    gxtest::LogCapture log;
    Global::removeStalePartialDownloads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // symlink_status looks at the link itself. Following it would report a link as missing
        // when only its target had gone.
        EXPECT_EQ(!fs::exists(fs::symlink_status(documents + c.name)), c.removed);
    }
    EXPECT_EQ(gxtest::fileText(documents + lesson + "/data.plist"), "a lesson folder");
    // Both targets keep their text, so the links were neither followed nor emptied.
    EXPECT_EQ(gxtest::fileText(outside + "target"), "the user's");
    EXPECT_EQ(gxtest::fileText(outside + "tree/data.plist"), "the user's");
    EXPECT_FALSE(fs::exists(caches + ".gxdownload-Ab12Cd"));
    EXPECT_TRUE(fs::exists(caches + lesson + ".zip"));
    EXPECT_TRUE(fs::exists(folder + "/" + lesson + ".zip"));
    EXPECT_TRUE(fs::exists(heldZip));
    EXPECT_TRUE(fs::exists(heldUnpacking));
    EXPECT_TRUE(log.contains("Global: removed 5 leftovers of lesson downloads in " + documents));

    // Once let go, they are leftovers too.
    holdZip.reset();
    holdUnpacking.reset();
    // The same call as before now takes both, which shows that the hold alone had kept them.
    Global::removeStalePartialDownloads();
    EXPECT_FALSE(fs::exists(heldZip));
    EXPECT_FALSE(fs::exists(heldUnpacking));
    ::unsetenv("GX_CACHE_PATH");
}

TEST_F(LessonDownloadTest, ARelativeWritableFolderIsTakenFromTheWorkingDirectory)
{
    // The learner starts the application with GX_WRITABLE_PATH=documents.
    char* const previous = ::getcwd(nullptr, 0);
    // getcwd allocates the buffer when it is given null, hence the free further down.
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    ::setenv("GX_WRITABLE_PATH", "documents", 1);
    Global& g = makeGlobal();
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // The results are kept, not asserted at once: a failing assertion would leave the test while
    // the whole process still stands in this folder. The working folder and the variable are put
    // back first.
    const bool idle = runUntilIdle();
    // The list asks for the folder of a downloaded lesson the same way.
    const bool listed = gx::FileUtils::getInstance()->isDirectoryExist(Global::lessonFolder(kPackage));
    ::setenv("GX_WRITABLE_PATH", documents.c_str(), 1);
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(listed);
    // Read through the absolute path after the return, so the files must really lie under the
    // test's folder.
    EXPECT_EQ(gxtest::fileText(lessonFolder() + "data.plist"), "<plist>steps</plist>");
    EXPECT_FALSE(fs::exists(zipPath()));
    EXPECT_EQ(handOvers, std::vector<int>{0});
    EXPECT_TRUE(bridge.calls.empty());
}

// The result tells whether there was a folder to discard. The first call removes it with its
// sub-folder and logs one line; the second finds nothing, returns false and stays silent.
TEST_F(LessonDownloadTest, ALessonFolderIsDiscardedWhole)
{
    makeGlobal();
    putOlderCopy();
    fs::create_directories(lessonFolder() + "inner");
    std::ofstream(lessonFolder() + "inner/x") << "x";
    gxtest::LogCapture log;
    EXPECT_TRUE(Global::discardLessonFolder(kPackage));
    EXPECT_FALSE(fs::exists(lessonFolder()));
    EXPECT_EQ(log.count(), 1u);
    // Nothing set aside is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 0);
    // No folder: nothing to do, and nothing said.
    EXPECT_FALSE(Global::discardLessonFolder(kPackage));
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(LessonDownloadTest, TheRingFollowsTheTransfer)
{
    Global& g = makeGlobal();
    const std::vector<unsigned char> good = goodPackage();
    const int64_t half = static_cast<int64_t>(good.size() / 2);
    TestHttpServer::Delivery held;
    held.stopAfter = half;
    held.holdAtStop = true;
    server.put(std::string("/site/") + kPackage + ".zip", good, held);
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // Whole percent through integer division, as the ring shows it: a package of 101 bytes stops
    // at 50, and 50 * 100 / 101 gives 49. Dividing as floats would give a value that the ring
    // never equals.
    const float percent = static_cast<float>(half * 100 / static_cast<int64_t>(good.size()));
    ASSERT_TRUE(runUntil([&] { return ring->getPercentage() == percent; }));
    // The first progress report has stopped the opening move, which would otherwise go on changing
    // the percentage by itself.
    EXPECT_EQ(ring->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(ring->isVisible());
    server.release();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(handOvers, std::vector<int>{0});
}

TEST_F(LessonDownloadTest, WithoutALengthTheRingShowsNothing)
{
    Global& g = makeGlobal();
    const std::vector<unsigned char> good = goodPackage();
    TestHttpServer::Delivery held;
    // Without a length there is no total to divide by, so the ring has to stay at 0 although half
    // of the package has arrived.
    held.sendLength = false;
    held.stopAfter = static_cast<int64_t>(good.size() / 2);
    held.holdAtStop = true;
    server.put(std::string("/site/") + kPackage + ".zip", good, held);
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // The first progress stops the ring's opening move at 0 %.
    frame();
    // The percentage alone could be 0 before anything arrived. That no action runs any more shows
    // that a report has come in.
    ASSERT_TRUE(runUntil([&] { return ring->getNumberOfRunningActions() == 0 && ring->getPercentage() == 0.0f; }));
    server.release();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    EXPECT_EQ(handOvers, std::vector<int>{0});
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(LessonDownloadTest, TheRingAndLabelOfAGoneSceneAreLeftAlone)
{
    Global& g = makeGlobal();
    TestHttpServer::Delivery held;
    // Ten bytes are enough to have the transfer under way and are far from finishing it, so the
    // scene can be changed in between.
    held.stopAfter = 10;
    held.holdAtStop = true;
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage(), held);
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // Waits until the server has seen the request, so that the scene goes during the transfer and
    // not before it.
    ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));

    // The learner leaves the list: its scene goes, the ring and label with it.
    director->replaceScene(gx::Scene::create());
    // The first frame carries out the change of scene; draining and the second frame let the old
    // scene go for good, which takes the ring and the label off their parent.
    frame();
    drain();
    frame();
    // The nodes can still be read because the fixture holds a reference of its own to each.
    EXPECT_EQ(ring->getParent(), nullptr);
    EXPECT_EQ(label->getParent(), nullptr);
    server.release();
    ASSERT_TRUE(runUntilIdle());
    // The text from the start of the download is still there: with its scene gone, the label is
    // not set back to "Open".
    EXPECT_EQ(label->getString(), "Downloading...");
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    // Losing the list's scene does not cancel the download, and the lesson still opens.
    EXPECT_EQ(handOvers, std::vector<int>{0});
}

TEST_F(LessonDownloadTest, APackageThatArrivesWhileALessonShowsStaysZipped)
{
    Global& g = makeGlobal();
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    g.downloadAndEnterTutorial(kPackage, ring, label);
    // Set after the start, as if the learner had opened another lesson during the transfer. The
    // package may then not interrupt it: the zip is kept, nothing is unpacked and no hand-over is
    // made.
    g.lessonPlayerActive = true;
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(fs::exists(zipPath()));
    EXPECT_FALSE(fs::exists(lessonFolder()));
    EXPECT_TRUE(handOvers.empty());
}

// From the end page of a lesson the next one may open although the player is active, provided that
// the visit is still the one that asked. The start time marks the visit.
TEST_F(LessonDownloadTest, TheNextLessonOpensForTheVisitThatAskedForIt)
{
    Global& g = makeGlobal();
    g.lessonPlayerActive = true;
    g.lessonEndShown = true;
    g.lessonStartMillis = 1000;
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    label->setString("Next");
    // The label comes before the ring here, the other way round than in downloadAndEnterTutorial.
    g.downloadAndReplaceTutorial(kPackage, label, ring);
    EXPECT_EQ(label->getString(), "Downloading...");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    EXPECT_FALSE(fs::exists(zipPath()));
    EXPECT_EQ(handOvers, std::vector<int>{0});
    // Here the ring ends full, and the package is unpacked and removed as for a lesson opened from
    // the list.
    EXPECT_EQ(ring->getPercentage(), 100.0f);
    EXPECT_TRUE(bridge.calls.empty());
    // The cross-fade to the hand-over scene runs to its end.
    EXPECT_TRUE(runUntilHandedOver());
}

// The download starts at visit 1000 and ends at visit 2000. The differing start time alone must
// keep the lesson closed, since the player is active and the end page shown as before.
TEST_F(LessonDownloadTest, TheNextLessonOfAnotherVisitStaysZipped)
{
    Global& g = makeGlobal();
    g.lessonPlayerActive = true;
    g.lessonEndShown = true;
    g.lessonStartMillis = 1000;
    server.put(std::string("/site/") + kPackage + ".zip", goodPackage());
    g.downloadAndReplaceTutorial(kPackage, label, ring);
    g.lessonStartMillis = 2000;  // the learner left and came back meanwhile
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(fs::exists(lessonFolder()));
    // The package is not thrown away: it stays whole, without an alert, as the transfer itself
    // succeeded.
    EXPECT_TRUE(fs::exists(zipPath()));
    EXPECT_TRUE(handOvers.empty());
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(LessonDownloadTest, EveryErrorOfTheNextLessonShowsTheAlert)
{
    Global& g = makeGlobal();
    g.lessonPlayerActive = true;
    g.lessonEndShown = true;
    label->setString("Next");
    // Nothing has been put on the server, so the request fails and the label must return to
    // "Next".
    g.downloadAndReplaceTutorial(kPackage, label, ring);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(bridge.calls, std::vector<std::string>{kAlert});
    EXPECT_EQ(label->getString(), "Next");
    EXPECT_FALSE(ring->isVisible());

    // A package refused at the same visit: the alert too, and no folder.
    bridge.calls.clear();
    server.put(std::string("/site/") + kPackage + ".zip", package({{"../x", "x"}}));
    g.downloadAndReplaceTutorial(kPackage, label, ring);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(bridge.calls, std::vector<std::string>{kAlert});
    EXPECT_FALSE(fs::exists(lessonFolder()));
    // A refused package is deleted, unlike one that merely arrives for another visit.
    EXPECT_FALSE(fs::exists(zipPath()));
    EXPECT_TRUE(handOvers.empty());
}

TEST_F(LessonDownloadTest, EveryPackageOfTheBuiltSiteArrivesWhole)
{
    // The content server's site as the build lays it out for ./run.sh.
    std::vector<std::string> packages;
    // GX_SITE_DIR is set by the build. The folder has to exist, because the iterator throws
    // otherwise.
    for (const auto& entry : fs::directory_iterator(GX_SITE_DIR)) {
        if (entry.path().extension() == ".zip")
            packages.push_back(entry.path().stem().string());
    }
    // With no package the loop would check nothing and the test would still pass.
    ASSERT_FALSE(packages.empty());
    Global& g = makeGlobal();
    // One Global serves all the packages in turn, so each download also shows that the one before
    // it freed the busy flag.
    for (const std::string& name : packages) {
        SCOPED_TRACE(name);
        server.put("/site/" + name + ".zip", gxtest::fileBytes(std::string(GX_SITE_DIR) + "/" + name + ".zip"));
        // Emptied for each package, so that a single hand-over has to come from this one.
        handOvers.clear();
        g.downloadAndEnterTutorial(name, ring, label);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_TRUE(fs::exists(documents + name + "/data.plist"));
        EXPECT_FALSE(fs::exists(documents + name + ".zip"));
        EXPECT_EQ(handOvers, std::vector<int>{0});
    }
    EXPECT_TRUE(bridge.calls.empty());
    // The hand-overs' cross-fades run to their end before the director does.
    EXPECT_TRUE(runUntilHandedOver());
}

TEST(ContentAddressTest, FilesAreFetchedFromTheServerOfTheInterface)
{
    HostSettings settings;
    settings.contentServerChinese = "https://cn.lessons.example/";
    settings.contentServerOther = "https://lessons.example/";
    ::setenv("GX_PREFERENCES_PATH", gxtest::tempDir("core/content-address").c_str(), 1);
    // Makes the store open under the path set above; the same call at the end keeps later tests
    // from using this one.
    gx::UserDefault::destroyInstance();
    for (const auto device : {gx::SystemLanguage::CHINESE, gx::SystemLanguage::FRENCH}) {
        Global::Services services;
        services.deviceLanguage = [device] { return device; };
        services.readConfig = [] { return gx::ValueMap(); };
        services.settings = &settings;
        // A local object, so each round ends its Global before the next device is tried, and the
        // settings above outlive them all.
        Global g(services);
        // Only Chinese has a server of its own; French stands for the languages that share the
        // other one. The file name is appended to this base as it is, which relies on its closing
        // slash.
        const std::string base =
            device == gx::SystemLanguage::CHINESE ? settings.contentServerChinese : settings.contentServerOther;
        EXPECT_EQ(g.contentAddress("xcodePreview_m1l3.png"), base + "xcodePreview_m1l3.png");
    }
    gx::UserDefault::destroyInstance();
    ::unsetenv("GX_PREFERENCES_PATH");
}

}  // namespace lesson_download_test
