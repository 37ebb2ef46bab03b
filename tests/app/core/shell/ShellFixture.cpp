/*
 * Puts a test between a controlled set of inputs and recorders. Setup writes a small course model
 * to a folder on the search path, gives the test its own preferences and documents, and plugs the
 * fixture's sound and host recorders into the application's singletons. openScreen then has to
 * come before start and before touches, because the design size it stores is what converts design
 * units to surface pixels, for touches as well as for reading pixels back. Scenes advance through
 * frame, run and swipe, and the remaining helpers inspect the running scene, the texture cache or
 * the drawn surface.
 */
#include "ShellFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "core/CourseModel.h"
#include "core/Global.h"
#include "core/LanguageCode.h"
#include "core/shell/TopBar.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Camera.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TransitionScene.h"
#include "support/TestGLView.h"
#include "text/Label.h"

namespace shelltest {

// Two-phase creation: a scene whose init fails is deleted here and null comes back. Otherwise the
// result is autoreleased, so the caller must hand it to the director or retain it before the pool
// drains.
StubScreen* StubScreen::create(Screen screen, int argument)
{
    auto* scene = new StubScreen();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->screen = screen;
    scene->argument = argument;
    scene->autorelease();
    return scene;
}

// The course model of the tests, in place of the package's: known lesson
// counts (a chapter without lessons among them) and tips.
gx::ValueMap testConfig()
{
    gx::ValueMap config;
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        gx::ValueVector counts;
        for (int chapter = 1; chapter <= CourseModel::info(course)->chapters; ++chapter) {
            // Rows of kLessonCounts shorter than ten are filled with zeros, so a chapter past the
            // listed ones would count as having no lessons. A course may have at most ten chapters
            // here.
            const int lessons = kLessonCounts[course - 1][chapter - 1];
            counts.emplace_back(lessons);
            const std::string prefix = CourseModel::keyPrefix(course);
            // One entry of 4 per lesson: a chapter with 3 lessons gets {4, 4, 4}, and one with
            // none gets an empty array rather than a missing key.
            config[prefix + "quantityOfPagesOfLeftMenu" + std::to_string(chapter)] =
                gx::Value(gx::ValueVector(static_cast<size_t>(lessons), gx::Value(4)));
            for (const char* code : kLanguageCodes) {
                gx::ValueVector titles;
                for (int lesson = 1; lesson <= lessons; ++lesson)
                    titles.emplace_back(std::string(code) + " " + std::to_string(lesson));
                // Chinese titles sit under the key without a language part; the other languages
                // put their code between the course prefix and "TutorialNameOfMenu". The texts
                // carry code and number, such as "en 2", so a test can tell which list was read.
                const std::string language = std::string(code) == "cn" ? "" : code;
                config[prefix + language + "TutorialNameOfMenu" + std::to_string(chapter)] = gx::Value(titles);
            }
        }
        config[CourseModel::keyPrefix(course) + "quantityOfLessonsOfLeftMenus"] = gx::Value(counts);
        // The first course's counts are stored a second time under this separate key, with the
        // same values.
        if (course == 1)
            config["EnQuantityOfLessonsOfLeftMenus"] = gx::Value(counts);
    }
    for (const char* code : kLanguageCodes) {
        const bool chinese = std::string(code) == "cn";
        gx::ValueVector tips;
        for (int tip = 1; tip <= (chinese ? kChineseTips : kOtherTips); ++tip)
            tips.emplace_back(std::string(code) + " tip " + std::to_string(tip));
        // The key is plain "tips" for Chinese and "tips_en" for English.
        config[chinese ? std::string("tips") : std::string("tips_") + code] = gx::Value(tips);
    }
    return config;
}

// The order matters: the paths and the course model must be in place before useLanguage loads
// anything into Global, and the base fixture must have succeeded before its director is used.
void ShellTest::SetUp()
{
    DirectorFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked for here to stop this one as well.
    if (HasFatalFailure())
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name make the folder, which keeps the preferences and documents of different
    // tests apart.
    folder = gxtest::tempDir(std::string("shell/") + info->test_suite_name() + "/" + info->name());
    ::setenv("GX_RESOURCE_PATH", GX_PACKAGE_DIR, 1);
    ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
    ::setenv("GX_WRITABLE_PATH", (folder + "/documents/").c_str(), 1);
    // The package, under a folder that holds the tests' course model.
    const std::string model = gxtest::tempDir("shell/model");
    gx::ValueMap config = testConfig();
    ASSERT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(config, model + "/config.plist"));
    // File lookups cached by earlier tests must not outlive the change of search path.
    gx::FileUtils::getInstance()->purgeCachedEntries();
    gx::FileUtils::getInstance()->setSearchPaths({model});
    // Drops a store that an earlier test may have opened under its own preferences path.
    gx::UserDefault::destroyInstance();

    // Global is a singleton that outlives the test, so the position in the course is put back to
    // zero by hand.
    Global* global = Global::getInstance();
    global->setSoundOutput(&sounds);
    global->course = 0;
    global->chapter = 0;
    global->lesson = 0;
    useLanguage("cn");
    HostBridge::set(&bridge);
}

void ShellTest::TearDown()
{
    // The GL view's touch slots outlive the view: let the finger go.
    if (director && director->getOpenGLView()) {
        // The same touch id that touchPhase uses, so this cancels a finger that a test put down
        // and did not lift.
        intptr_t id = 1;
        float x = 0, y = 0;
        director->getOpenGLView()->handleTouchesCancel(1, &id, &x, &y);
    }
    // The director goes first, while the recorders are still connected; scenes being destroyed may
    // still reach them. The pointers are cleared afterwards because bridge and sounds are members
    // of this fixture and die with it.
    DirectorFixture::TearDown();
    ScreenRegistry::clear();
    HostBridge::set(nullptr);
    Global::getInstance()->setSoundOutput(nullptr);
    gx::UserDefault::destroyInstance();
    ::unsetenv("GX_PREFERENCES_PATH");
    ::unsetenv("GX_WRITABLE_PATH");
}

// The language and its flag are set before the three loads, which refresh the state that depends
// on them.
void ShellTest::useLanguage(const std::string& code)
{
    Global* global = Global::getInstance();
    global->language = code;
    global->isNotChinese = code != "cn";
    global->loadStatusFlags();
    global->loadTutorialTitles();
    global->loadLessonCounts();
}

void ShellTest::openScreen(float w, float h)
{
    // Kept because touches and pixel reads are scaled by these two values; changing the design
    // size elsewhere would make them miss.
    width = w;
    height = h;
    // The surface is square, so EXACT_FIT stretches the two axes by different factors. Conversions
    // therefore scale x by width and y by height.
    gxtest::TestGLView* view = setView(kSurface, kSurface);
    view->setDesignResolutionSize(w, h, gx::ResolutionPolicy::EXACT_FIT);
    director->setProjection(gx::Director::Projection::TwoD);
    TopBar::getInstance()->initLayout();
}

// The assertion on null leaves only this function; the calling test carries on unless it checks
// for the failure itself.
void ShellTest::start(gx::Scene* scene)
{
    ASSERT_NE(scene, nullptr);
    director->runWithScene(scene);
    frame(kFrame);
}

void ShellTest::run(float seconds, float dt)
{
    // The small slack absorbs float drift in the sum, which could otherwise add a frame: 0.8 s in
    // steps of 0.1 s gives eight frames. A time that is no multiple of dt is rounded up, so 0.25 s
    // gives three.
    for (float t = 0; t < seconds - 1e-4f; t += dt)
        frame(dt);
}

namespace shell_fixture {

// Converts a design point to surface pixels and calls the given phase handler of the view. The
// fixed id makes successive calls the phases of one finger.
void touchPhase(gx::GLView* view, void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y,
                float w, float h)
{
    intptr_t id = 1;
    float sx = x / w * static_cast<float>(gxtest::GLTestContext::kWidth);
    // Design y runs up and touch y runs down, hence the flip: in a 750 high design, y = 750
    // becomes 0 and y = 0 the full surface height. kWidth serves for the height too, as the
    // surface is square.
    float sy = (h - y) / h * static_cast<float>(gxtest::GLTestContext::kWidth);
    (view->*phase)(1, &id, &sx, &sy);
}

}  // namespace shell_fixture

void ShellTest::begin(float x, float y)
{
    shell_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesBegin, x, y, width, height);
}

void ShellTest::move(float x, float y)
{
    shell_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesMove, x, y, width, height);
}

void ShellTest::end(float x, float y)
{
    shell_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesEnd, x, y, width, height);
}

void ShellTest::cancel(float x, float y)
{
    shell_fixture::touchPhase(director->getOpenGLView(), &gx::GLView::handleTouchesCancel, x, y, width, height);
}

// No frame passes between the two phases, so whatever a button does on release has happened when
// this returns.
void ShellTest::tap(float x, float y)
{
    begin(x, y);
    end(x, y);
}

void ShellTest::swipe(float fromX, float toX, float y, bool takenBack)
{
    begin(fromX, y);
    for (int step = 1; step <= 4; ++step) {
        // Four equal steps: from 1000 to 200 the finger visits 800, 600, 400 and 200. The last
        // move already reaches toX, so lifting adds no movement.
        move(fromX + (toX - fromX) * static_cast<float>(step) / 4, y);
        frame(kFrame);
    }
    if (takenBack)
        cancel(toX, y);
    else
        end(toX, y);
}

gxtest::Pixel ShellTest::pixelAt(float x, float y) const
{
    const int px = static_cast<int>(x / width * kSurface);
    const int py = static_cast<int>(y / height * kSurface);
    // A point on the right or top edge, where x equals width or y equals height, would land one
    // past the last pixel and is pulled back by one.
    return gxtest::GLTestContext::readPixel(px < kSurface ? px : kSurface - 1, py < kSurface ? py : kSurface - 1);
}

// Isolates the label by hiding everything else, draws a frame, reads the surface and then restores
// the scene. It must not be called during a transition, because running() gives null then.
InkBox ShellTest::inkOf(gx::Label* shown)
{
    gx::Scene* scene = running();
    struct Holder {
        gx::Node* node;
        uint8_t opacity;
        bool cascades;
    };
    std::vector<Holder> holders;
    // The label's ancestors below the scene. Making one invisible would take the label with it, so
    // they are made transparent instead, and their settings are remembered.
    for (gx::Node* n = shown->getParent(); n != nullptr && n != scene; n = n->getParent())
        holders.push_back({n, n->getOpacity(), n->isCascadeOpacityEnabled()});
    std::vector<std::pair<gx::Node*, bool>> hidden;
    std::function<void(gx::Node*)> hide = [&](gx::Node* node) {
        for (gx::Node* child : node->getChildren()) {
            const bool holder =
                std::any_of(holders.begin(), holders.end(), [child](const Holder& h) { return h.node == child; });
            if (holder) {
                // A holder stays visible, but its other children are hidden in turn. Cameras are
                // left alone because the scene is drawn through them.
                hide(child);
            } else if (child != shown && !dynamic_cast<gx::Camera*>(child)) {
                hidden.push_back({child, child->isVisible()});
                child->setVisible(false);
            }
        }
    };
    hide(scene);
    for (const Holder& holder : holders) {
        // Cascading is turned off before the opacity drops to 0, so that the zero does not reach
        // the label. Restoring runs the other way round.
        holder.node->setCascadeOpacityEnabled(false);
        holder.node->setOpacity(0);
    }
    frame(kFrame);
    const std::vector<gxtest::Pixel> pixels = gxtest::GLTestContext::readRect(0, 0, kSurface, kSurface);
    for (const Holder& holder : holders) {
        holder.node->setOpacity(holder.opacity);
        holder.node->setCascadeOpacityEnabled(holder.cascades);
    }
    for (const auto& node : hidden)
        node.first->setVisible(node.second);

    // The cleared frame.
    const gxtest::Pixel background = pixels[0];
    InkBox ink;
    for (int y = 0; y < kSurface; ++y) {
        for (int x = 0; x < kSurface; ++x) {
            if (gxtest::near(pixels[static_cast<size_t>(y) * kSurface + x], background, 40))
                continue;
            // A pixel covers the span from x to x + 1, so its left edge feeds the minimum and its
            // right edge the maximum. Without ink the box keeps its inverted start values and
            // reports empty.
            ink.left = std::min(ink.left, x * width / kSurface);
            ink.right = std::max(ink.right, (x + 1) * width / kSurface);
            ink.bottom = std::min(ink.bottom, y * height / kSurface);
            ink.top = std::max(ink.top, (y + 1) * height / kSurface);
        }
    }
    return ink;
}

InkBox ShellTest::textInk(gx::Label* label)
{
    const gx::Size size = label->getContentSize();
    gx::Texture2D* texture = label->getTextSprite() ? label->getTextSprite()->getTexture() : nullptr;
    InkBox ink;
    if (!texture)
        return ink;
    const int wide = texture->getPixelsWide();
    const int high = texture->getPixelsHigh();
    const std::vector<gxtest::Pixel> texels = gxtest::GLTestContext::readTexture(texture->getName(), wide, high);
    // Design units per texel: a label 100 units wide on a 200 pixel texture gives 0.5.
    const float unitX = size.width / static_cast<float>(wide);
    const float unitY = size.height / static_cast<float>(high);
    for (size_t i = 0; i < texels.size(); ++i) {
        if (texels[i].a < 40)
            continue;
        // Row 0 is the bitmap's top.
        const float x = static_cast<float>(i % static_cast<size_t>(wide));
        const float row = static_cast<float>(i / static_cast<size_t>(wide));
        ink.left = std::min(ink.left, x * unitX);
        ink.right = std::max(ink.right, (x + 1) * unitX);
        // Rows count downwards while the label's y runs up. With a height of 20 over 40 rows, row
        // 0 covers 19.5 to 20.
        ink.bottom = std::min(ink.bottom, size.height - (row + 1) * unitY);
        ink.top = std::max(ink.top, size.height - row * unitY);
    }
    return ink;
}

gx::Scene* ShellTest::running() const
{
    gx::Scene* scene = director->getRunningScene();
    // During a transition the director's running scene is the transition itself, which is reported
    // as null so that tests do not take it for a destination.
    return dynamic_cast<gx::TransitionScene*>(scene) ? nullptr : scene;
}

gx::SpriteFrame* ShellTest::spriteFrame(const std::string& name)
{
    return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

std::vector<gx::Label*> ShellTest::labelsUnder(gx::Node* node)
{
    std::vector<gx::Label*> found;
    if (!node)
        return found;
    if (auto* label = dynamic_cast<gx::Label*>(node))
        found.push_back(label);
    // The search also goes below a label that was found, so labels nested in labels are included.
    for (gx::Node* child : node->getChildren()) {
        const std::vector<gx::Label*> below = labelsUnder(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::vector<std::string> ShellTest::textsUnder(gx::Node* node)
{
    std::vector<std::string> texts;
    for (gx::Label* label : labelsUnder(node))
        texts.push_back(label->getString());
    return texts;
}

std::vector<std::string> ShellTest::texturesOnlyTheCacheHolds() const
{
    std::vector<std::string> unused;
    std::istringstream info(director->getTextureCache()->getCachedTextureInfo());
    std::string line;
    while (std::getline(info, line)) {
        // Lines are expected to look like "a.png" rc=2 with the key in quotes. The match starts at
        // the closing quote, here index 6, so the key is the 5 characters from index 1 and the
        // count starts 5 past the match. Other lines, such as totals, are skipped.
        const size_t rc = line.find("\" rc=");
        if (line.empty() || line[0] != '"' || rc == std::string::npos)
            continue;
        // The cache holds one reference itself, so a count of 1 means that no sprite or frame uses
        // the texture.
        if (std::stoul(line.substr(rc + 5)) <= 1)
            unused.push_back(line.substr(1, rc - 1));
    }
    return unused;
}

void ShellTest::stubScreens(bool lists)
{
    // The lambda copies the loop variable, so each factory keeps its own screen after the loop
    // ends. TearDown clears the registry again.
    for (Screen screen : {Screen::QuizMenu, Screen::LessonPlayer, Screen::DownloadedLessonPlayer, Screen::Switch})
        ScreenRegistry::set(screen, [screen](int argument) -> gx::Scene* { return StubScreen::create(screen, argument); });
    if (!lists)
        return;
    // The list stubs drop the argument they are called with; a test sees 0 there.
    for (Screen screen : {Screen::LessonList, Screen::LessonListRemote})
        ScreenRegistry::set(screen, [screen](int) -> gx::Scene* { return StubScreen::create(screen); });
}

}  // namespace shelltest
