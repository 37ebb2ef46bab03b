/*
 * Builds the surroundings in which a lesson player runs under test and drives it with synthetic
 * touches. The suite set-up writes a settings file and an altered course model to disk, and each
 * test's set-up then points the process-wide singletons at those files and at recorders owned by
 * the test object. From there start() puts a player on the director, waitForInput() advances
 * frames until it accepts input, and perform() turns the current step's data into a gesture;
 * playToEnd() repeats the last two. Time moves only through tick(), which draws a frame and
 * advances the clock the application reads. Tear-down unhooks everything that points into the test
 * object.
 */
#include "PlayerFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>

#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "foundation/StringUtils.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/TransitionScene.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace playertest {

// Lives from SetUpTestSuite to TearDownTestSuite, so all tests of a suite share one server.
gxtest::TestHttpServer* PlayerTest::server = nullptr;
std::string PlayerTest::modelFolder;

int RecordingSound::count(const std::string& file) const
{
    return static_cast<int>(std::count(effects.begin(), effects.end(), file));
}

// Records the node's drawing between the begin and end of a capture cleared to transparent black,
// then reads the texels back. The result is empty when the render texture can't be created.
std::vector<gxtest::Pixel> drawnToTexture(gx::Node* node, int w, int h)
{
    gx::RenderTexture* texture = gx::RenderTexture::create(w, h, gx::Texture2D::PixelFormat::RGBA8888);
    if (!texture)
        return {};
    texture->beginCaptureWithClear(0, 0, 0, 0);
    node->visit();
    texture->endCapture();
    // The visit only queues draw commands. They have to be executed here, or the read-back below
    // would come before the drawing.
    gx::Director::getInstance()->getRenderer()->render();
    gx::Texture2D* t = texture->getTexture();
    return gxtest::GLTestContext::readTexture(t->getName(), t->getPixelsWide(), t->getPixelsHigh());
}

// Two-phase creation: a scene whose init fails is deleted and null is returned. A good one is
// autoreleased, so the caller must hand it to an owner, such as the director, to keep it.
StubScreen* StubScreen::create(int screen)
{
    auto* scene = new StubScreen();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->screen = screen;
    scene->autorelease();
    return scene;
}

std::vector<unsigned char> PlayerTest::sitePackage()
{
    return gxtest::fileBytes(std::string(GX_SITE_DIR) + "/swiftui_m1_l1_14.zip");
}

void PlayerTest::SetUpTestSuite()
{
    server = new gxtest::TestHttpServer();
    // The site's lesson, and the same package as a second lesson of the
    // chapter, so that a lesson of the site has a next lesson to download.
    server->put("/swiftui_m1_l1_14.zip", sitePackage());
    server->put("/swiftui_m1_l2_14.zip", sitePackage());
    const std::string root = gxtest::tempDir("player/suite");
    gx::ValueMap settings;
    // Both settings name the same local server, so the choice between them makes no difference to
    // where a lesson comes from.
    settings["contentServerChinese"] = gx::Value(server->url("/"));
    settings["contentServerOther"] = gx::Value(server->url("/"));
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->writeValueMapToFile(settings, root + "/settings.plist");
    ::setenv("GX_HOST_SETTINGS", (root + "/settings.plist").c_str(), 1);

    // The package's course model with a second SwiftUI lesson in chapter 1.
    gx::ValueMap config = files->getValueMapFromFile(std::string(GX_PACKAGE_DIR) + "/config.plist");
    const std::string kTitles = "TutorialNameOfMenu1";
    for (auto& entry : config) {
        const std::string& key = entry.first;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        // Entries that are not lists are skipped too, since asValueVector below needs one.
        if (key.rfind("swiftui_", 0) != 0 || entry.second.getType() != gx::Value::Type::VECTOR)
            continue;
        gx::ValueVector& values = entry.second.asValueVector();
        // Three kinds of list must grow together to describe the added lesson: the first menu's
        // lesson count goes up by one (1 becomes 2), its page list gets a copy of the first
        // lesson's entry, and each list whose key ends in kTitles gets one more title. The size
        // check in the last branch keeps the subtraction from wrapping on short keys.
        if (key == "swiftui_quantityOfLessonsOfLeftMenus" && !values.empty())
            values[0] = gx::Value(values[0].asInt() + 1);
        else if (key == "swiftui_quantityOfPagesOfLeftMenu1" && !values.empty())
            values.push_back(values[0]);
        else if (key.size() > kTitles.size() && key.compare(key.size() - kTitles.size(), kTitles.size(), kTitles) == 0)
            values.emplace_back("Second view");
    }
    modelFolder = root + "/model";
    std::filesystem::create_directories(modelFolder);
    files->writeValueMapToFile(config, modelFolder + "/config.plist");
}

void PlayerTest::TearDownTestSuite()
{
    delete server;
    server = nullptr;
    ::unsetenv("GX_HOST_SETTINGS");
}

void PlayerTest::SetUp()
{
    // A fatal assertion in the base set-up returns only from that function, so it has to be
    // checked here before going on.
    DirectorFixture::SetUp();
    if (HasFatalFailure())
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = gxtest::tempDir(std::string("player/") + info->test_suite_name() + "/" + info->name());
    // Files a previous run of the same test left in its writable folder would otherwise still be
    // there.
    std::filesystem::remove_all(folder + "/writable");
    std::filesystem::create_directories(folder + "/writable");
    ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
    // Dropping the instance after the preferences path is set makes the next use build a new store
    // instead of keeping the previous test's values.
    gx::UserDefault::destroyInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->purgeCachedEntries();
    // Order matters: the model folder comes first, so its config.plist is found before the
    // package's file of the same name.
    files->setSearchPaths({modelFolder, GX_PACKAGE_DIR});
    files->setWritablePath(folder + "/writable/");

    Global* global = Global::getInstance();
    // The singletons set up from here on outlive the test, while the sounds, the bridge and the
    // captured `this` do not. TearDown must therefore clear each of these hooks.
    global->setSoundOutput(&sounds);
    global->setClock([this] { return static_cast<std::int64_t>(clockMs); });
    global->language = "cn";
    global->isNotChinese = false;
    global->loadStatusFlags();
    global->loadTutorialTitles();
    global->loadLessonCounts();
    global->lessonEndShown = false;
    global->lessonPlayerActive = false;
    global->panelOpen = 0;
    HostBridge::set(&bridge);
    LessonPlayer::setMusicStopper([this] { musicStops.push_back("stop"); });
    StepAnimationEngine::getInstance()->dragFrameShown = 0;

    ScreenRegistry::set(Screen::LessonPlayer, [](int) -> gx::Scene* { return SceanView::create(); });
    ScreenRegistry::set(Screen::DownloadedLessonPlayer, [](int) -> gx::Scene* { return SwiftUISceanView::create(); });
    ScreenRegistry::set(Screen::Switch, [](int mode) -> gx::Scene* {
        SceanSwitch* scene = SceanSwitch::create();
        if (scene)
            scene->mode = mode;
        return scene;
    });
    // Each factory captures its screen's number, so a test can tell from the stub's `screen` field
    // where a player led.
    for (Screen screen : {Screen::Home, Screen::LessonList, Screen::LessonListRemote})
        ScreenRegistry::set(screen, [screen](int) -> gx::Scene* { return StubScreen::create(static_cast<int>(screen)); });
    openScreen(1334, 750);
}

void PlayerTest::TearDown()
{
    // Releases finger 1 in case a test ended with it still down, while the view still exists.
    if (director && director->getOpenGLView()) {
        intptr_t id = 1;
        float x = 0, y = 0;
        director->getOpenGLView()->handleTouchesCancel(1, &id, &x, &y);
    }
    // The base tear-down runs before the hooks are cleared, so code it triggers can still reach
    // the recorders.
    DirectorFixture::TearDown();
    ScreenRegistry::clear();
    HostBridge::set(nullptr);
    LessonPlayer::setMusicStopper(nullptr);
    Global* global = Global::getInstance();
    global->setSoundOutput(nullptr);
    global->setClock(nullptr);
    global->statusPlay = 0;
    global->statusTip = 0;
    gx::UserDefault::destroyInstance();
    ::unsetenv("GX_PREFERENCES_PATH");
}

// The surface stays kSurface pixels square whatever the design size. EXACT_FIT stretches each axis
// by its own factor, which is why touchPhase scales x and y separately.
void PlayerTest::openScreen(float w, float h)
{
    width = w;
    height = h;
    gxtest::TestGLView* view = setView(kSurface, kSurface);
    view->setDesignResolutionSize(w, h, gx::ResolutionPolicy::EXACT_FIT);
    director->setProjection(gx::Director::Projection::TwoD);
}

// Selects the lesson in Global first, then picks the screen by whether that lesson needs a
// download. Returns null when no scene could be made, or when after one frame the running scene is
// not a player.
LessonPlayer* PlayerTest::start(const LessonRef& lesson)
{
    Global* global = Global::getInstance();
    global->course = lesson.course;
    global->chapter = lesson.chapter;
    global->lesson = lesson.lesson;
    const bool downloaded = Global::lessonNeedsDownload(lesson.course, lesson.chapter, lesson.lesson) != 0;
    if (director->getRunningScene()) {
        // As the hand-over scene does: the old player goes (with the frames
        // of its sheets) before the new one is made.
        director->replaceScene(gx::Scene::create());
        // A replaced scene is swapped at a frame, not at the call, so frames must pass before the
        // old player is gone.
        tick();
        tick();
        drain();
    }
    gx::Scene* scene = ScreenRegistry::create(downloaded ? Screen::DownloadedLessonPlayer : Screen::LessonPlayer);
    if (!scene)
        return nullptr;
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    tick();
    return player();
}

void PlayerTest::tick(float dt)
{
    frame(dt);
    // Advanced after the frame, so code running within a frame still reads the time before it. A
    // default frame adds about 50 ms.
    clockMs += dt * 1000.0;
}

// Frames advance the application's clock by 50 ms each while the limit is counted in real time, so
// the two drift apart. The short sleep gives the download real time to progress, and `done` is
// tested once more after the deadline.
bool PlayerTest::runUntilDownloaded(const std::function<bool()>& done, float wallSeconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(wallSeconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

void PlayerTest::run(float seconds)
{
    // The small margin absorbs float rounding in the sum: 0.6 s gives 12 frames, not a 13th when t
    // ends just short of 0.6.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame)
        tick();
}

gx::Scene* PlayerTest::running() const
{
    gx::Scene* scene = director->getRunningScene();
    // A transition is itself the running scene while it lasts; reporting null then keeps callers
    // from acting on it.
    return dynamic_cast<gx::TransitionScene*>(scene) ? nullptr : scene;
}

LessonPlayer* PlayerTest::player() const
{
    return dynamic_cast<LessonPlayer*>(running());
}

namespace player_fixture {

// Converts design units with y up to surface pixels with y down. On a 1334 x 750 design and a 256
// surface, the point (667, 187.5) becomes (128, 192).
void touchPhase(gx::GLView* view, void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), gx::Vec2 p, float w,
                float h, int surface, intptr_t id = 1)
{
    float sx = p.x / w * static_cast<float>(surface);
    float sy = (h - p.y) / h * static_cast<float>(surface);
    (view->*phase)(1, &id, &sx, &sy);
}

}  // namespace player_fixture
void PlayerTest::begin(gx::Vec2 p, intptr_t finger)
{
    player_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesBegin, p, width, height, kSurface,
                               finger);
}

void PlayerTest::move(gx::Vec2 p)
{
    player_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesMove, p, width, height, kSurface);
}

void PlayerTest::end(gx::Vec2 p, intptr_t finger)
{
    player_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesEnd, p, width, height, kSurface,
                               finger);
}

void PlayerTest::cancel(gx::Vec2 p, intptr_t finger)
{
    player_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesCancel, p, width, height, kSurface,
                               finger);
}

// Both phases arrive with no frame between them.
void PlayerTest::tap(gx::Vec2 p)
{
    begin(p);
    end(p);
}

gx::Vec2 PlayerTest::onScreen(gx::Vec2 lessonPoint) const
{
    const Global* global = Global::getInstance();
    return global->scaleToScreen(lessonPoint) + global->contentLayerOffset();
}

// Adds up positions from the node to just below the running scene. Scale and rotation of the
// parents are not counted, so this fits only nodes under plain parents.
gx::Vec2 PlayerTest::centreOf(const gx::Node* node) const
{
    gx::Vec2 p = node->getPosition();
    for (const gx::Node* parent = node->getParent(); parent && parent != running(); parent = parent->getParent())
        p += parent->getPosition();
    return p;
}

gx::Vec2 PlayerTest::drawnMarker(int tag, gx::Vec2 otherwise) const
{
    const LessonPlayer* p = player();
    const gx::Node* marker = p ? p->contentLayer()->getChildByTag(tag) : nullptr;
    if (!marker || !marker->isVisible())
        return otherwise;
    // A position is in the parent's space, so it is the parent that converts it.
    return marker->getParent()->convertToWorldSpace(marker->getPosition());
}

// The negative fallback point marks a star that isn't shown. Both outputs are written even when
// the result is false. After true the finger is still down, and the caller has to end or cancel
// the touch.
bool PlayerTest::pressDragStart(gx::Vec2* from, gx::Vec2* to)
{
    *from = drawnMarker(LessonPlayer::kFirstStarTag, gx::Vec2(-1, -1));
    *to = drawnMarker(LessonPlayer::kFirstStarTag + 1, gx::Vec2(-1, -1));
    if (from->x < 0 || to->x < 0)
        return false;
    begin(*from);
    move(*from);
    tick();
    return true;
}

// Steps count from 1, so step 1 reads entry 0. A step out of range, or no player, gives an empty
// list.
std::vector<std::string> PlayerTest::location(int step) const
{
    std::vector<std::string> texts;
    const LessonPlayer* p = player();
    if (!p || !p->lessonData() || step < 1 || static_cast<size_t>(step) > p->lessonData()->locations().size())
        return texts;
    for (const gx::Value& v : p->lessonData()->locations()[static_cast<size_t>(step - 1)].asValueVector())
        texts.push_back(v.asString());
    return texts;
}

// A key that was never stored reads as 0, the same as a stored 0.
int PlayerTest::stored(const std::string& key)
{
    return gx::UserDefault::getInstance()->getIntegerForKey(key.c_str(), 0);
}

bool PlayerTest::waitForInput()
{
    // The 15 s are frame time, about 150 long frames, not real time.
    return runUntil([this] { return player() && player()->interactionReady(); }, 15.0f, kLongFrame);
}

// Chooses the gesture from the step's tap type and its number of points. Does nothing without a
// player or points, so callers learn of success only from currentStep() afterwards.
void PlayerTest::perform()
{
    LessonPlayer* p = player();
    if (!p)
        return;
    const int step = p->currentStep();
    const std::vector<std::string> place = location(step);
    if (place.empty())
        return;
    const StepAnimation a = p->lessonData()->animation(step);
    const int kind = Global::stepTapType(p->lessonData()->locations(), step);
    // Point i of the step where its marker is drawn.
    const auto at = [this, &place](size_t i, int tag) {
        return drawnMarker(tag, onScreen(gx::pointFromString(place[i])));
    };
    const int star = LessonPlayer::kFirstStarTag;
    if (kind == 0 && place.size() == 1) {
        // An explanation step's button answers anywhere on the content.
        const gx::ValueVector& widths = p->lessonData()->widths();
        // A width above 20 means the step is marked by the bar: 21 looks for the bar, 20 for a
        // star. A step with no width entry uses the star.
        const bool bar = static_cast<size_t>(step) <= widths.size() && widths[static_cast<size_t>(step - 1)].asInt() > 20;
        const int tag = bar ? LessonPlayer::kBarTag : star;
        tap(a.flag("isTip") ? gx::Vec2(width / 2, height / 2) : at(0, tag));
    } else if (kind == 1) {
        // A long press: the finger is held for 12 frames at the step's second point, so this kind
        // needs at least two points.
        begin(at(1, star));
        run(0.6f);
        end(at(1, star));
    } else if (kind == 2) {
        // A double tap on the second point, with two frames between the taps.
        tap(at(1, star));
        run(0.1f);
        tap(at(1, star));
    } else if (kind == 3) {
        // One tap for each point, at most four, on the keys themselves; the points only give the
        // number of keys.
        for (size_t i = 0; i < place.size() && i < 4; ++i)
            tap(centreOf(p->contentLayer()->getChildByTag(LessonPlayer::kKeyTag + static_cast<int>(i))));
    } else {
        // A stroke or a drag: through every point in small moves.
        std::vector<gx::Vec2> points;
        // All points are worked out before the finger goes down, so markers that change during the
        // stroke don't bend its path. Points beyond the last marker share that marker's tag.
        for (size_t i = 0; i < place.size(); ++i)
            points.push_back(at(i, star + static_cast<int>(std::min<size_t>(i, LessonPlayer::kMarkers - 1))));
        begin(points[0]);
        for (size_t i = 1; i < place.size(); ++i) {
            const gx::Vec2 from = points[i - 1];
            const gx::Vec2 to = points[i];
            // Moves are roughly 10 units long, and at least two: a distance of 95 gives 9 moves, a
            // distance of 12 gives 2. The last one, with m equal to moves, lands on the target
            // point.
            const int moves = std::max(2, static_cast<int>(from.distance(to) / 10.0f));
            for (int m = 1; m <= moves; ++m) {
                move(from + (to - from) * (static_cast<float>(m) / static_cast<float>(moves)));
                // A frame after each move lets the player react to that position before the next
                // arrives.
                tick();
            }
        }
        end(points.back());
    }
}

// Ends with true once currentStep() reaches stepCount(), so the step with that number is not
// performed. At most 100 rounds are made, which keeps a lesson that never ends from hanging the
// test.
bool PlayerTest::playToEnd(const std::function<void(int step)>& beforeStep)
{
    int previousKind = -1;
    for (int guard = 0; guard < 100; ++guard) {
        LessonPlayer* p = player();
        if (!p) {
            ADD_FAILURE() << "no player runs";
            return false;
        }
        if (p->currentStep() >= p->stepCount())
            return true;
        if (!waitForInput()) {
            ADD_FAILURE() << "step " << p->currentStep() << " never takes input";
            return false;
        }
        const int step = p->currentStep();
        // Taps in the 0.6 s after a double tap are ignored.
        if (previousKind == 2)
            run(0.7f);
        // Kept for the next round, where it decides whether the pause above is needed; the initial
        // -1 matches no kind.
        previousKind = Global::stepTapType(p->lessonData()->locations(), step);
        if (beforeStep)
            beforeStep(step);
        perform();
        // Checked with no further frame, so the step has to advance by exactly one within
        // perform().
        if (p->currentStep() != step + 1) {
            std::string texts;
            for (const std::string& text : location(step))
                texts += text + " ";
            ADD_FAILURE() << "step " << step << " (" << texts << ") did not complete";
            return false;
        }
    }
    return false;
}

}  // namespace playertest
