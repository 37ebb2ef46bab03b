#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "PlayerFixture.h"
#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "core/ZipExtractor.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "foundation/UserDefault.h"
#include "foundation/Vector.h"
#include "host/Preferences.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "support/FileWrites.h"
#include "support/Files.h"
#include "support/KillAtChange.h"
#include "support/LogCapture.h"
#include "support/PngEncode.h"
#include "text/Label.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/player/PlayerLayout.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/StepAnimation.h"

namespace playertest {
namespace player_test {

// The kinds of input a step asks for.
// A stroke over several points and a drag are one kind here: the package's
// strokes all drag an image.
enum class Input { Tap, Long, Double, Keys, Drag };

const char* name(Input input)
{
    switch (input) {
    case Input::Tap:
        return "tap";
    case Input::Long:
        return "long press";
    case Input::Double:
        return "double tap";
    case Input::Keys:
        return "keys";
    case Input::Drag:
        return "drag";
    }
    return "";
}

Input inputOf(const gx::ValueVector& locations, int step)
{
    switch (Global::stepTapType(locations, step)) {
    case 1:
        return Input::Long;
    case 2:
        return Input::Double;
    case 3:
        return Input::Keys;
    default:
        return locations[static_cast<size_t>(step - 1)].asValueVector().size() > 1 ? Input::Drag : Input::Tap;
    }
}

struct Found {
    LessonRef lesson;
    int step = 0;
};

// The texels of a texture (rows bottom-up).
std::vector<gxtest::Pixel> readTexels(gx::Texture2D* texture)
{
    return gxtest::GLTestContext::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
}

// The first played step of each input kind among the package's built-in
// lessons (course 1, as config.plist lists them).
// Calls `visit` with each built-in lesson (course 1, as config.plist lists
// them), its step data and its step count, until it returns true.
void forEachBuiltInLesson(const std::function<bool(const LessonRef&, const gx::ValueMap&, int)>& visit)
{
    const Global* global = Global::getInstance();
    for (int chapter = 1; chapter <= 9; ++chapter) {
        for (int lesson = 1; lesson <= global->courseModel().lessonCount(1, chapter); ++lesson) {
            if (Global::lessonNeedsDownload(1, chapter, lesson))
                continue;
            const gx::ValueMap data = gx::FileUtils::getInstance()->getValueMapFromFile(
                gx::StringUtils::format("data_m%dl%d.plist", chapter, lesson));
            if (visit(LessonRef{1, chapter, lesson}, data, global->courseModel().stepCount(1, chapter, lesson)))
                return;
        }
    }
}

// Every played step of the built-in lessons, by the input it asks for.
std::map<Input, std::vector<Found>> builtInStepsByInput()
{
    std::map<Input, std::vector<Found>> found;
    forEachBuiltInLesson([&found](const LessonRef& lesson, const gx::ValueMap& data, int steps) {
        const auto it = data.find("location");
        if (it == data.end())
            return false;
        const gx::ValueVector& locations = it->second.asValueVector();
        for (int step = 1; step < steps && static_cast<size_t>(step) <= locations.size(); ++step)
            found[inputOf(locations, step)].push_back(Found{lesson, step});
        return false;
    });
    return found;
}

std::map<Input, Found> builtInSteps()
{
    std::map<Input, Found> first;
    for (const auto& kind : builtInStepsByInput())
        first[kind.first] = kind.second.front();
    return first;
}

// The first built-in step whose animation runs the app in the simulator:
// the simulator's screen, an image file, replaces the step's screenshot on
// the background. Step 0 when the package has none.
Found simulatorStep()
{
    Found found;
    forEachBuiltInLesson([&found](const LessonRef& lesson, const gx::ValueMap& data, int steps) {
        const auto it = data.find("animation");
        if (it == data.end() || it->second.getType() != gx::Value::Type::VECTOR)
            return false;
        const gx::ValueVector& animations = it->second.asValueVector();
        // A step with a next one to move to.
        for (int step = 1; step + 1 < steps && static_cast<size_t>(step) <= animations.size(); ++step) {
            const gx::Value& entry = animations[static_cast<size_t>(step - 1)];
            if (entry.getType() != gx::Value::Type::MAP)
                continue;
            const gx::ValueMap& a = entry.asValueMap();
            const auto kind = a.find("aniType");
            if (kind != a.end() && kind->second.asString() == "moniqi" && a.count("moniqiBackScreen")) {
                found = Found{lesson, step};
                return true;
            }
        }
        return false;
    });
    return found;
}

// The keys of the texture cache, as its report lists them.
std::set<std::string> cachedKeys(const gx::TextureCache* cache)
{
    std::set<std::string> keys;
    const std::string info = cache->getCachedTextureInfo();
    for (size_t at = 0; (at = info.find('"', at)) != std::string::npos;) {
        const size_t end = info.find("\" rc=", at + 1);
        if (end == std::string::npos)
            break;
        keys.insert(info.substr(at + 1, end - at - 1));
        at = info.find('\n', end);
    }
    return keys;
}

class LessonPlayerTest : public PlayerTest {
protected:
    // Starts the lesson at the step and waits until it takes input.
    LessonPlayer* startAt(const Found& where)
    {
        LessonPlayer* p = start(where.lesson);
        if (!p)
            return nullptr;
        if (where.step > 1)
            p->showStepAt(where.step);
        EXPECT_TRUE(waitForInput());
        return p;
    }

    // Runs until the hand-over scene, then the next screen, runs.
    bool runUntilHandedOver()
    {
        return runUntil([this] { return dynamic_cast<SceanSwitch*>(running()) != nullptr; }, 10.0f);
    }

    void useWatchMode()
    {
        Global* global = Global::getInstance();
        global->statusPlay = 1;
        global->progress().setStatusPlay(1);
    }

    // Downloads the site's first SwiftUI lesson as the list does and waits
    // for its player.
    LessonPlayer* downloadSwiftUILesson()
    {
        Global* global = Global::getInstance();
        global->course = 2;
        global->chapter = 1;
        global->lesson = 1;
        global->downloadAndEnterTutorial(global->tutorialResourceName(), nullptr, nullptr);
        if (!runUntilDownloaded([this] { return dynamic_cast<SwiftUISceanView*>(player()) != nullptr; }))
            return nullptr;
        return player();
    }

    // Makes the lesson Global's current one and unpacks its package from the
    // site into its folder, as a download leaves it; returns the folder, or
    // an empty string when the package cannot be unpacked.
    std::string unpackFromSite(const LessonRef& lesson)
    {
        Global* global = Global::getInstance();
        global->course = lesson.course;
        global->chapter = lesson.chapter;
        global->lesson = lesson.lesson;
        const std::string name = global->tutorialResourceName();
        const std::string folder = Global::lessonFolder(name);
        ZipExtractor zip;
        if (!zip.open(std::string(GX_SITE_DIR) + "/" + name + ".zip") || !zip.extractAll(folder))
            return "";
        return folder;
    }

    // Makes chapter 1 lesson 1 a lesson of the test's own, found before the
    // package's (in `fixtureFolder()`): step i asks for `steps[i]` (its
    // location strings) with the animation `animations[i]` (none where it
    // has none), every step after them for a tap in the middle; no step
    // shows a tip. The lesson keeps the course model's step count.
    void useFixtureLesson(const std::vector<std::vector<std::string>>& steps,
                          const std::vector<gx::ValueMap>& stepAnimations = {})
    {
        const int count = Global::getInstance()->courseModel().stepCount(1, 1, 1);
        ASSERT_GT(count, static_cast<int>(steps.size()));
        gx::ValueVector locations, widths, audios, tips, animations, combines;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            gx::ValueVector place;
            for (const std::string& text : i < steps.size() ? steps[i] : std::vector<std::string>{"{667,375}"})
                place.emplace_back(text);
            locations.emplace_back(place);
            widths.emplace_back(20);
            audios.emplace_back(0);
            tips.emplace_back("0");
            animations.emplace_back(i < stepAnimations.size() ? stepAnimations[i] : gx::ValueMap());
            combines.emplace_back(gx::ValueMap());
        }
        gx::ValueMap data;
        data["location"] = gx::Value(locations);
        data["width"] = gx::Value(widths);
        data["audio"] = gx::Value(audios);
        data[LessonData::tipKey(Global::getInstance()->language)] = gx::Value(tips);
        data["animation"] = gx::Value(animations);
        data["hasCombine"] = gx::Value(combines);
        const std::string lessonFolder = fixtureFolder();
        std::filesystem::create_directories(lessonFolder);
        gx::FileUtils* files = gx::FileUtils::getInstance();
        ASSERT_TRUE(files->writeValueMapToFile(data, lessonFolder + "data_m1l1.plist"));
        files->setSearchPaths({lessonFolder, modelFolder, GX_PACKAGE_DIR});
        files->purgeCachedEntries();
    }

    std::string fixtureFolder() const { return folder + "/fixture/"; }

    // The full paths of every screenshot of the lesson but those of `step`.
    std::set<std::string> otherScreenshots(const LessonPlayer* p, int step) const
    {
        std::set<std::string> paths;
        gx::FileUtils* files = gx::FileUtils::getInstance();
        const auto add = [&](const std::string& name) {
            if (!name.empty())
                paths.insert(files->fullPathForFilename(name));
        };
        for (int s = 1; s <= p->stepCount(); ++s) {
            add(p->lessonData()->backImage(s));
            add(p->lessonData()->frontImage(s));
        }
        paths.erase(files->fullPathForFilename(p->lessonData()->backImage(step)));
        if (!p->lessonData()->frontImage(step).empty())
            paths.erase(files->fullPathForFilename(p->lessonData()->frontImage(step)));
        paths.erase("");
        return paths;
    }
};

// ---- input -----------------------------------------------------------------------------

TEST_F(LessonPlayerTest, EachInputKindCompletesItsStepAndAMissDoesNot)
{
    const std::map<Input, Found> steps = builtInSteps();
    for (Input input : {Input::Tap, Input::Long, Input::Double, Input::Keys, Input::Drag}) {
        SCOPED_TRACE(name(input));
        ASSERT_TRUE(steps.count(input)) << "the package has no built-in step of this kind";
        const Found where = steps.at(input);
        LessonPlayer* p = startAt(where);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->currentStep(), where.step);
        const std::vector<std::string> place = location(where.step);
        const gx::Vec2 far = onScreen(gx::Vec2(60, 60));
        switch (input) {
        case Input::Tap:
        case Input::Keys:
            tap(far);
            break;
        case Input::Long: {
            // Lifted before 0.5 s.
            const gx::Vec2 at = onScreen(gx::pointFromString(place[1]));
            begin(at);
            run(0.3f);
            end(at);
            break;
        }
        case Input::Double: {
            // Two taps too far apart in time: the second is a new first tap.
            const gx::Vec2 at = onScreen(gx::pointFromString(place[1]));
            tap(at);
            run(0.7f);
            tap(at);
            run(0.7f);
            break;
        }
        case Input::Drag: {
            // From the start away from the path, then lifted.
            const gx::Vec2 from = onScreen(gx::pointFromString(place[0]));
            begin(from);
            for (int m = 1; m <= 10; ++m) {
                move(from + (far - from) * (static_cast<float>(m) / 10.0f));
                tick();
            }
            end(far);
            EXPECT_TRUE(p->contentLayer()->getChildByTag(LessonPlayer::kFirstStarTag)->isVisible())
                << "a missed drag shows its markers again";
            break;
        }
        }
        run(0.7f);
        EXPECT_EQ(p->currentStep(), where.step) << "a miss completes nothing";
        perform();
        EXPECT_EQ(p->currentStep(), where.step + 1);
    }
}

// The host takes touches back when the window loses the focus: a long press
// taken back completes nothing, however long the player waits after it, and
// after any touch taken back (a long press that had completed its step, a
// drag of the panel's slider) the next tap acts at once.
TEST_F(LessonPlayerTest, ATouchTheHostTakesBackCompletesNothingAndTheNextTapActs)
{
    Global* global = Global::getInstance();
    const Found where = builtInSteps().at(Input::Long);
    LessonPlayer* p = startAt(where);
    ASSERT_NE(p, nullptr);
    const gx::Vec2 star =
        drawnMarker(LessonPlayer::kFirstStarTag, onScreen(gx::pointFromString(location(where.step)[1])));
    const auto panelButton = [this, p](int tag) { return centreOf(p->panelLayer()->getChildByTag(tag)); };
    const auto openPanel = [this, p, global] {
        run(0.5f);
        tap(centreOf(p->getChildByTag(LessonPlayer::kShowPanelTag)));
        run(0.3f);
        return global->panelOpen == 1;
    };
    const auto closePanel = [this, global] {
        tap(gx::Vec2(width / 2, height / 3));
        run(0.3f);
        return global->panelOpen == 0;
    };

    // Taken back a frame after it went down.
    begin(star);
    tick();
    cancel(star);
    run(1.5f);
    EXPECT_EQ(p->currentStep(), where.step) << "a long press taken back completes nothing";
    EXPECT_TRUE(openPanel()) << "the next tap opens the panel";
    ASSERT_TRUE(closePanel());

    // A short press that slides a little over the star is no long press
    // either, and leaves the star in sight.
    ASSERT_TRUE(waitForInput());
    begin(star);
    tick();
    move(star + gx::Vec2(2, 1));
    tick();
    end(star + gx::Vec2(2, 1));
    run(1.5f);
    EXPECT_EQ(p->currentStep(), where.step) << "a press lifted before its time completes nothing";
    gx::Node* first = p->contentLayer()->getChildByTag(LessonPlayer::kFirstStarTag);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible()) << "the star is back for the next press";

    // Held past its time, then taken back.
    ASSERT_TRUE(waitForInput());
    begin(star);
    run(0.6f);
    ASSERT_EQ(p->currentStep(), where.step + 1);
    cancel(star);
    EXPECT_TRUE(openPanel()) << "the next tap opens the panel";

    // The slider's knob dragged, then taken back.
    const gx::Vec2 knob = panelButton(LessonPlayer::kKnobTag);
    begin(knob);
    move(knob + gx::Vec2(10, 0));
    cancel(knob + gx::Vec2(10, 0));
    const int mode = global->statusPlay;
    tap(panelButton(LessonPlayer::kModeHandTag));
    EXPECT_EQ(global->statusPlay, 1 - mode) << "the next tap switches the mode";
    tap(panelButton(LessonPlayer::kModeHandTag));
    EXPECT_EQ(global->statusPlay, mode);
    EXPECT_TRUE(closePanel());
}

// Each key cap the content layer has: up, down or neither shown, and where its
// caption is.
std::string keyCapsState(gx::Node* content)
{
    std::string state;
    for (int i = 0; i < LessonPlayer::kKeyButtons; ++i) {
        const gx::Node* up = content->getChildByTag(LessonPlayer::kKeyTag + i);
        const gx::Node* down = content->getChildByTag(LessonPlayer::kPressedKeyTag + i);
        const gx::Node* caption = content->getChildByTag(LessonPlayer::kKeyCaptionTag + i);
        state += gx::StringUtils::format(
            "%d: %s%s caption %s%.1f; ", i, up && up->isVisible() ? "up" : "", down && down->isVisible() ? "down" : "",
            caption && caption->isVisible() ? "shown at " : "at ", caption ? caption->getPositionY() : -1.0f);
    }
    return state;
}

// A key cap pressed by a touch the host takes back comes up again, and the
// step waits for its keys as before: a click elsewhere then completes
// nothing. Keys pressed and lifted before it stay down, as they do until
// the step is done.
TEST_F(LessonPlayerTest, AKeyTheHostTakesBackComesUpAndCompletesNothing)
{
    const struct {
        const char* name;
        const char* language;
        float w, h;
        Found where;
        std::vector<int> lifted;  // the caps pressed and lifted first
        int cut;                  // the cap whose touch is taken back
    } cases[] = {
        {"Return, English, 1334 x 750", "en", 1334, 750, {{1, 3, 1}, 2}, {}, 0},
        {"Return, Japanese, 2224 x 1668", "ja", 2224, 1668, {{1, 3, 1}, 2}, {}, 0},
        {"command B, B taken back", "en", 1334, 750, {{1, 5, 1}, 1}, {0}, 1},
        {"command B, command taken back", "en", 1334, 750, {{1, 5, 1}, 1}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(c.w, c.h);
        Global::getInstance()->switchLanguage(c.language);
        LessonPlayer* p = startAt(c.where);
        ASSERT_NE(p, nullptr);
        gx::Node* content = p->contentLayer();
        const auto key = [content](int tag, int i) { return content->getChildByTag(tag + i); };
        const size_t keys = location(c.where.step).size();
        for (int i = 0; i < static_cast<int>(keys); ++i)
            ASSERT_TRUE(key(LessonPlayer::kKeyTag, i) && key(LessonPlayer::kPressedKeyTag, i));
        const auto capAt = [&](int i) { return centreOf(key(LessonPlayer::kKeyTag, i)); };
        for (int i : c.lifted)
            tap(capAt(i));
        const std::string before = keyCapsState(content);

        const gx::Vec2 at = capAt(c.cut);
        begin(at);
        tick();
        ASSERT_TRUE(key(LessonPlayer::kPressedKeyTag, c.cut)->isVisible()) << "the cap is drawn down";
        cancel(at);
        EXPECT_EQ(keyCapsState(content), before) << "the cap comes up";
        run(0.5f);
        EXPECT_EQ(p->currentStep(), c.where.step) << "a key taken back completes nothing";

        tap(onScreen(gx::Vec2(60, 60)));
        run(1.0f);
        EXPECT_EQ(p->currentStep(), c.where.step) << "a click elsewhere completes nothing";
        EXPECT_EQ(keyCapsState(content), before);

        // The keys still up complete the step.
        for (int i = 0; i < static_cast<int>(keys); ++i)
            if (key(LessonPlayer::kKeyTag, i)->isVisible())
                tap(capAt(i));
        EXPECT_EQ(p->currentStep(), c.where.step + 1) << "the keys complete the step";
    }
}

// A key held by one finger while another completes the step: the host taking
// the held finger back after the step moved on leaves the caps as the next
// step shows them, and that step is still done with its own keys.
TEST_F(LessonPlayerTest, AKeyTheHostTakesBackAfterItsStepMovedOnLeavesTheNextStepsCaps)
{
    const Found where{{1, 5, 1}, 1};  // command B
    for (const int held : {0, 1}) {
        SCOPED_TRACE(held == 0 ? "command held, B pressed" : "B held, command pressed");
        LessonPlayer* p = startAt(where);
        ASSERT_NE(p, nullptr);
        gx::Node* content = p->contentLayer();
        const auto capAt = [&](int i) { return centreOf(content->getChildByTag(LessonPlayer::kKeyTag + i)); };
        const gx::Vec2 heldAt = capAt(held);
        begin(heldAt, 2);
        tick();
        tap(capAt(1 - held));
        ASSERT_TRUE(waitForInput());
        ASSERT_EQ(p->currentStep(), where.step + 1) << "the keys complete the step";
        const std::string before = keyCapsState(content);

        cancel(heldAt, 2);
        run(0.5f);
        EXPECT_EQ(keyCapsState(content), before) << "the next step's caps stay as they were";
        EXPECT_EQ(p->currentStep(), where.step + 1);
        perform();
        EXPECT_EQ(p->currentStep(), where.step + 2) << "the next step is done as ever";
    }
}

// A long press or a double tap whose finger slid over its star (which hides
// it) and was then taken back by the host shows its star again at once;
// neither it nor a click elsewhere after it completes anything, and the
// step still takes its press.
TEST_F(LessonPlayerTest, AStarSlidOverAndTakenBackIsShownAgainAtOnce)
{
    const struct {
        const char* name;
        Found where;
    } cases[] = {
        {"long press", {{1, 2, 1}, 1}},
        {"double tap", {{1, 6, 2}, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LessonPlayer* p = startAt(c.where);
        ASSERT_NE(p, nullptr);
        gx::Node* star = p->contentLayer()->getChildByTag(LessonPlayer::kFirstStarTag);
        ASSERT_NE(star, nullptr);
        ASSERT_TRUE(star->isVisible());
        const gx::Vec2 at = drawnMarker(LessonPlayer::kFirstStarTag, gx::Vec2());
        begin(at);
        tick();
        move(at + gx::Vec2(3, 0));
        tick();
        ASSERT_FALSE(star->isVisible()) << "the finger sliding over the star hides it";
        cancel(at + gx::Vec2(3, 0));
        EXPECT_TRUE(star->isVisible()) << "the star is shown again with the cancel";
        run(1.0f);
        EXPECT_EQ(p->currentStep(), c.where.step) << "a press taken back completes nothing";
        EXPECT_TRUE(star->isVisible());
        tap(onScreen(gx::Vec2(60, 60)));
        run(0.7f);
        EXPECT_EQ(p->currentStep(), c.where.step) << "a click elsewhere completes nothing";
        EXPECT_TRUE(star->isVisible());
        perform();
        EXPECT_EQ(p->currentStep(), c.where.step + 1) << "the step still takes its press";
    }
}

// A stroke over several points (no drag) taken back by the host half way:
// the markers the finger passed, which it hid, come back, a click elsewhere
// completes nothing, and a whole stroke still completes the step.
TEST_F(LessonPlayerTest, AStrokeTakenBackHalfWayShowsItsMarkersAgain)
{
    useFixtureLesson({{"{300,375}", "{600,375}", "{900,375}"}});
    LessonPlayer* p = startAt(Found{{1, 1, 1}, 1});
    ASSERT_NE(p, nullptr);
    gx::Node* content = p->contentLayer();
    const auto shown = [content] {
        std::string state;
        for (int i = 0; i < 3; ++i) {
            const gx::Node* marker = content->getChildByTag(LessonPlayer::kFirstStarTag + i);
            state += marker && marker->isVisible() ? "shown " : "hidden ";
        }
        return state;
    };
    ASSERT_EQ(shown(), "shown shown shown ");
    const gx::Vec2 first = drawnMarker(LessonPlayer::kFirstStarTag, gx::Vec2());
    const gx::Vec2 second = drawnMarker(LessonPlayer::kFirstStarTag + 1, gx::Vec2());
    const gx::Vec2 third = drawnMarker(LessonPlayer::kFirstStarTag + 2, gx::Vec2());
    const gx::Vec2 half = (second + third) * 0.5f;
    begin(first);
    for (int m = 1; m <= 20; ++m) {
        move(first + (half - first) * (static_cast<float>(m) / 20.0f));
        tick();
    }
    ASSERT_EQ(shown(), "hidden hidden shown ") << "the finger hid the markers it passed";
    cancel(half);
    EXPECT_EQ(shown(), "shown shown shown ") << "the markers come back with the cancel";
    EXPECT_EQ(p->currentStep(), 1);

    tap(onScreen(gx::Vec2(60, 60)));
    run(1.0f);
    EXPECT_EQ(p->currentStep(), 1) << "a click elsewhere completes nothing";
    EXPECT_EQ(shown(), "shown shown shown ");
    perform();
    EXPECT_EQ(p->currentStep(), 2) << "a whole stroke completes the step";
}

// A drag whose frames are picture files shows them on the spare sprite; a
// touch the host takes back half way hides it again (the step's drag image
// shows nothing of its own), and the whole drag still completes the step.
// No lesson of the package has such a drag: the test's own lesson does.
TEST_F(LessonPlayerTest, AFrameDragOfPictureFilesTakenBackHidesItsPicture)
{
    gx::ValueMap drag;
    drag["aniType"] = gx::Value("dragFrame");
    drag["isPng"] = gx::Value(true);
    drag["imgPrefix"] = gx::Value("fixture-drag-");
    drag["frameCount"] = gx::Value(2);
    useFixtureLesson({{"{400,375}", "{900,375}"}}, {drag});
    for (int frame = 1; frame <= 2; ++frame) {
        const std::vector<uint8_t> rgb(64 * 64 * 3, static_cast<uint8_t>(100 * frame));
        const std::vector<uint8_t> png = gxtest::encodePng(64, 64, PNG_COLOR_TYPE_RGB, rgb);
        std::ofstream(fixtureFolder() + "fixture-drag-" + std::to_string(frame) + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    LessonPlayer* p = startAt(Found{{1, 1, 1}, 1});
    ASSERT_NE(p, nullptr);
    gx::Node* spare = p->contentLayer()->getChildByTag(LessonPlayer::kSpareTag);
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(spare->isVisible());

    gx::Vec2 from, to;
    ASSERT_TRUE(pressDragStart(&from, &to));
    const gx::Vec2 half = from + (to - from) * 0.5f;
    for (int m = 1; m <= 10; ++m) {
        move(from + (half - from) * (static_cast<float>(m) / 10.0f));
        tick();
    }
    ASSERT_TRUE(spare->isVisible()) << "the drag shows its picture";
    cancel(half);
    EXPECT_FALSE(spare->isVisible()) << "the picture goes with the cancel";
    EXPECT_EQ(p->currentStep(), 1);
    EXPECT_TRUE(p->contentLayer()->getChildByTag(LessonPlayer::kFirstStarTag)->isVisible());
    perform();
    EXPECT_EQ(p->currentStep(), 2) << "the whole drag completes the step";
}

TEST_F(LessonPlayerTest, InputDuringTheAnimationWaitCompletesNothing)
{
    // While a step's animation plays, its markers and keys are hidden: a
    // tap then must not count as a finished stroke, drag or key press.
    std::vector<Found> waiting;
    const Global* global = Global::getInstance();
    for (int chapter = 1; chapter <= 9; ++chapter) {
        for (int lesson = 1; lesson <= global->courseModel().lessonCount(1, chapter); ++lesson) {
            const gx::ValueMap data = gx::FileUtils::getInstance()->getValueMapFromFile(
                gx::StringUtils::format("data_m%dl%d.plist", chapter, lesson));
            if (!data.count("location") || !data.count("animation"))
                continue;
            const gx::ValueVector& locations = data.at("location").asValueVector();
            const gx::ValueVector& animations = data.at("animation").asValueVector();
            const int steps = global->courseModel().stepCount(1, chapter, lesson);
            for (int step = 1; step < steps && static_cast<size_t>(step) <= animations.size(); ++step) {
                const Input input = inputOf(locations, step);
                const StepAnimation a(animations[static_cast<size_t>(step - 1)].asValueMap());
                if ((input == Input::Drag || input == Input::Keys) && LessonPlayer::interactionDelay(a, false) > 0.2f)
                    waiting.push_back(Found{{1, chapter, lesson}, step});
            }
        }
    }
    if (waiting.empty())
        GTEST_SKIP() << "no stroke, drag or key step of the package waits for its animation";
    const Found where = waiting.front();
    LessonPlayer* p = start(where.lesson);
    ASSERT_NE(p, nullptr);
    p->showStepAt(where.step);
    ASSERT_FALSE(p->interactionReady());
    tap(onScreen(gx::Vec2(667, 375)));
    EXPECT_EQ(p->currentStep(), where.step);
    ASSERT_TRUE(waitForInput());
    perform();
    EXPECT_EQ(p->currentStep(), where.step + 1);
}

// Every lesson built into the application, as a learner plays it.
TEST_F(LessonPlayerTest, EveryBuiltInLessonPlaysToItsEnd)
{
    std::vector<LessonRef> lessons;
    forEachBuiltInLesson([&lessons](const LessonRef& lesson, const gx::ValueMap&, int) {
        lessons.push_back(lesson);
        return false;
    });
    ASSERT_FALSE(lessons.empty());
    for (const LessonRef& lesson : lessons) {
        SCOPED_TRACE("lesson " + std::to_string(lesson.chapter) + "." + std::to_string(lesson.lesson));
        ASSERT_NE(start(lesson), nullptr);
        ASSERT_TRUE(playToEnd());
        EXPECT_TRUE(runUntil([] { return Global::getInstance()->lessonEndShown; }, 5.0f));
    }
}

// ---- watch mode ----------------------------------------------------------------------------

TEST_F(LessonPlayerTest, WatchModeReachesTheEndAndGoesOnByItself)
{
    useWatchMode();
    const std::map<Input, Found> steps = builtInSteps();
    // A lesson with a long press, a double tap or keys, where there is one.
    const Found where = steps.count(Input::Keys) ? steps.at(Input::Keys) : steps.begin()->second;
    LessonPlayer* p = start(where.lesson);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(runUntil([] { return Global::getInstance()->lessonEndShown; }, 240.0f, kLongFrame));
    EXPECT_EQ(p->currentStep(), p->stepCount());
    EXPECT_EQ(sounds.count("end.wav"), 1);
    if (p->nextChapter() == 0)
        return;
    const int nextChapter = p->nextChapter();
    const int nextLesson = p->nextLesson();
    ASSERT_TRUE(runUntilHandedOver());
    EXPECT_FALSE(Global::getInstance()->lessonPlayerActive);
    ASSERT_TRUE(runUntil([this] { return player() != nullptr; }, 5.0f));
    EXPECT_EQ(Global::getInstance()->chapter, nextChapter);
    EXPECT_EQ(Global::getInstance()->lesson, nextLesson);
    EXPECT_EQ(player()->currentStep(), 1);
}

// ---- the end -------------------------------------------------------------------------------

TEST_F(LessonPlayerTest, TheEndRecordsItsThreeValuesOncePerFinish)
{
    const Found where = builtInSteps().at(Input::Tap);
    Global* global = Global::getInstance();
    const int credits = global->answerViewCredits();
    const std::string readTimes =
        gx::StringUtils::format("readTimes_Menu%dlesson%d", where.lesson.chapter, where.lesson.lesson);
    LessonPlayer* p = start(where.lesson);
    ASSERT_NE(p, nullptr);
    for (int finish = 1; finish <= 2; ++finish) {
        SCOPED_TRACE("finish " + std::to_string(finish));
        // The three values reach the store's file in one write: a run ended
        // at any moment has all of them or none.
        std::unique_ptr<gxtest::FileWrites> writes;
        ASSERT_TRUE(playToEnd([&](int step) {
            if (step == p->stepCount() - 1)
                writes = std::make_unique<gxtest::FileWrites>(host::Preferences::standardPath());
        }));
        ASSERT_NE(writes, nullptr);
        EXPECT_EQ(writes->count(), 1);
        // The panel opens by itself; everything after the end records nothing.
        ASSERT_TRUE(runUntil([] { return Global::getInstance()->panelOpen == 1; }, 3.0f));
        run(3.0f);
        EXPECT_EQ(stored(readTimes), finish);
        EXPECT_EQ(stored("ViewAnswerCount"), credits + finish);
        EXPECT_EQ(stored("TotalScore"), 40 * finish);
        EXPECT_EQ(sounds.count("end.wav"), finish);
        if (finish == 2)
            break;
        // The slider goes back to the first step; a tap beside the panel's
        // buttons closes it and the lesson runs again.
        gx::Node* knob = p->panelLayer()->getChildByTag(LessonPlayer::kKnobTag);
        const gx::Vec2 grip = centreOf(knob);
        begin(grip);
        move(grip - gx::Vec2(4000, 0));
        end(grip - gx::Vec2(4000, 0));
        ASSERT_EQ(p->currentStep(), 1);
        tap(gx::Vec2(width / 2, height / 2));
        ASSERT_EQ(global->panelOpen, 0);
    }
}

// A learner of an older version, whose score and credits (and a question in
// the wrong-answer book) are still in the old settings file, ends a lesson;
// the run is killed at each moment a file is written: as the store's new
// file is begun, as it is put in place, and as the old file is rewritten.
// The next run finds every old value, and the end's three values all or
// none.
TEST_F(LessonPlayerTest, AnEndKilledAtAnyWriteKeepsTheOldSettingsAndIsSavedWholeOrNotAtAll)
{
    const Found where = builtInSteps().at(Input::Tap);
    const std::string readTimes =
        gx::StringUtils::format("readTimes_Menu%dlesson%d", where.lesson.chapter, where.lesson.lesson);
    struct Progress {
        int finished;
        int credits;
        int score;
        bool inBook;
        bool operator==(const Progress& o) const
        {
            return finished == o.finished && credits == o.credits && score == o.score && inBook == o.inBook;
        }
        std::string text() const
        {
            return "finished " + std::to_string(finished) + ", credits " + std::to_string(credits) + ", score " +
                   std::to_string(score) + ", in book " + std::to_string(inBook);
        }
    };
    const Progress before{0, 7, 100, true};
    const Progress after{1, 8, 140, true};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string fixturePreferences = folder + "/preferences/";
    int n = 0;
    for (const gxtest::SaveMoment& moment : gxtest::kSaveMoments) {
        SCOPED_TRACE(std::string("killed ") + moment.what);
        LessonPlayer* p = start(where.lesson);
        ASSERT_NE(p, nullptr);
        bool tried = false;
        // Played here up to its last step, which a child process does on a
        // store this process has not read.
        ASSERT_TRUE(playToEnd([&](int step) {
            if (step != p->stepCount() - 1)
                return;
            tried = true;
            const gxtest::OldSettingsFolders folders = gxtest::useOldSettings(
                std::string("player/") + info->test_suite_name() + "/" + info->name() + "/kill-" + std::to_string(++n),
                "<TotalScore>100</TotalScore><CuotTi_1>true</CuotTi_1><hasGetFirst50Counts>true</hasGetFirst50Counts>"
                "<ViewAnswerCount>7</ViewAnswerCount>");
            gx::UserDefault::destroyInstance();
            EXPECT_TRUE(gxtest::killedAt(folders.of(moment), moment.events, [this] {
                perform();
                runUntil([] { return Global::getInstance()->lessonEndShown; }, 5.0f);
            })) << "the moment never came";

            // The next run reads it all before its first write.
            gx::UserDefault::destroyInstance();
            gx::UserDefault* store = gx::UserDefault::getInstance();
            store->beginBatch();
            const Progress found{stored(readTimes), stored("ViewAnswerCount"), stored("TotalScore"),
                                 store->getBoolForKey("CuotTi_1")};
            store->endBatch();
            const Progress& expected = moment.saved ? after : before;
            EXPECT_TRUE(found == expected) << "found " << found.text() << "; expected " << expected.text();

            // This process ends the lesson on the test's own store.
            ::setenv("GX_PREFERENCES_PATH", fixturePreferences.c_str(), 1);
            ::unsetenv("GX_CACHE_PATH");
            gx::UserDefault::destroyInstance();
        }));
        EXPECT_TRUE(tried);
    }
}

// ---- leaving --------------------------------------------------------------------------------

TEST_F(LessonPlayerTest, EveryWayOutResetsThePlayersFlags)
{
    Global* global = Global::getInstance();
    const Found where = builtInSteps().at(Input::Tap);
    const auto flagsCleared = [global] {
        return !global->lessonPlayerActive && !global->lessonEndShown && global->panelOpen == 0;
    };
    const auto tapPanelButton = [this](LessonPlayer* p, int tag) {
        tap(centreOf(p->panelLayer()->getChildByTag(tag)));
    };
    const auto openPanel = [this](LessonPlayer* p) {
        tap(centreOf(p->getChildByTag(LessonPlayer::kShowPanelTag)));
        run(0.3f);
    };

    struct Exit {
        const char* name;
        std::function<void(LessonPlayer*)> leave;
        bool toList;
    };
    const Exit exits[] = {
        {"the exit button", [&](LessonPlayer* p) { openPanel(p); tapPanelButton(p, LessonPlayer::kExitTag); }, true},
        {"closing the panel after the end",
         [&](LessonPlayer* p) {
             ASSERT_TRUE(playToEnd());
             ASSERT_TRUE(runUntil([global] { return global->panelOpen == 1; }, 3.0f));
             // A tap beside the buttons only clicks now; a late end (of a
             // replayed closing step) closes the panel.
             tap(gx::Vec2(width / 2, height / 2));
             run(0.3f);
             ASSERT_EQ(global->panelOpen, 1);
             p->togglePanel();
         },
         true},
        {"the next-lesson strip",
         [&](LessonPlayer* p) {
             ASSERT_TRUE(playToEnd());
             ASSERT_TRUE(runUntil([global] { return global->panelOpen == 1; }, 3.0f));
             run(1.0f);
             tap(centreOf(p->getChildByTag(LessonPlayer::kEndStripTag)) + gx::Vec2(width / 2, 20));
         },
         false},
    };
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.name);
        LessonPlayer* p = start(where.lesson);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(global->lessonPlayerActive);
        ASSERT_TRUE(waitForInput());
        exit.leave(p);
        ASSERT_TRUE(runUntilHandedOver() || dynamic_cast<StubScreen*>(running()));
        EXPECT_TRUE(flagsCleared());
        if (exit.toList) {
            ASSERT_TRUE(runUntil([this] { return dynamic_cast<StubScreen*>(running()) != nullptr; }, 3.0f));
            EXPECT_TRUE(flagsCleared());
        } else {
            ASSERT_TRUE(runUntil([this] { return player() != nullptr; }, 3.0f));
            EXPECT_TRUE(global->lessonPlayerActive) << "the next lesson's player runs";
        }
    }
}

TEST_F(LessonPlayerTest, TheNextLessonIsDownloadedAndOpenedFromTheEndStrip)
{
    Global* global = Global::getInstance();
    LessonPlayer* p = downloadSwiftUILesson();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->nextLesson(), 2);
    ASSERT_TRUE(playToEnd());
    ASSERT_TRUE(runUntil([global] { return global->panelOpen == 1; }, 8.0f));
    run(1.0f);
    tap(centreOf(p->getChildByTag(LessonPlayer::kEndStripTag)) + gx::Vec2(width / 2, 20));
    ASSERT_TRUE(runUntilDownloaded([this] { return dynamic_cast<SceanSwitch*>(running()) != nullptr; }));
    EXPECT_FALSE(global->lessonPlayerActive);
    EXPECT_TRUE(std::filesystem::is_directory(Global::lessonFolder(global->tutorialResourceName())));
    ASSERT_TRUE(runUntil([this] { return player() != nullptr; }, 5.0f));
    EXPECT_TRUE(player()->downloaded());
    EXPECT_EQ(global->lesson, 2);
}

// A next lesson unpacked earlier but not playable is downloaded afresh
// rather than opened to fail again.
TEST_F(LessonPlayerTest, AnUnplayableNextLessonIsDownloadedAgainFromTheEndStrip)
{
    Global* global = Global::getInstance();
    LessonPlayer* p = downloadSwiftUILesson();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->nextLesson(), 2);
    const std::string next = Global::lessonFolder(global->tutorialResourceNameOf(global->chapter, 2));
    std::filesystem::create_directories(next);
    std::ofstream(next + "data.plist") << "<plist>steps</plist>";
    ASSERT_TRUE(playToEnd());
    ASSERT_TRUE(runUntil([global] { return global->panelOpen == 1; }, 8.0f));
    run(1.0f);
    tap(centreOf(p->getChildByTag(LessonPlayer::kEndStripTag)) + gx::Vec2(width / 2, 20));
    ASSERT_TRUE(runUntilDownloaded([this] { return dynamic_cast<SceanSwitch*>(running()) != nullptr; }));
    ASSERT_TRUE(runUntil([this] { return player() != nullptr; }, 5.0f));
    EXPECT_EQ(global->lesson, 2);
    EXPECT_NE(gxtest::fileText(next + "data.plist"), "<plist>steps</plist>");
    EXPECT_EQ(player()->stepCount(), player()->lessonData()->stepCount());
    EXPECT_TRUE(player()->lessonData()->isPlayable());
}

// ---- downloaded lessons ------------------------------------------------------------------------

TEST_F(LessonPlayerTest, ADownloadedLessonPlaysToItsEndInBothModes)
{
    for (int watch = 0; watch <= 1; ++watch) {
        SCOPED_TRACE(watch ? "watch mode" : "interactive");
        if (watch)
            useWatchMode();
        LessonPlayer* p = watch ? start({2, 1, 1}) : downloadSwiftUILesson();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->downloaded());
        if (!watch) {
            ASSERT_TRUE(playToEnd());
        }
        // In watch mode the cursor shows on every step it does (all but the
        // key steps, whose keys press themselves) before the step passes.
        gx::Node* cursor = p->contentLayer()->getChildByTag(LessonPlayer::kCursorTag);
        ASSERT_NE(cursor, nullptr);
        int step = p->currentStep();
        bool shown = false;
        std::vector<int> withoutCursor;
        ASSERT_TRUE(runUntil(
            [&] {
                if (p->currentStep() != step) {
                    const std::vector<std::string> place = location(step);
                    if (!shown && !place.empty() && !Global::isKeyName(place[0]))
                        withoutCursor.push_back(step);
                    step = p->currentStep();
                    shown = false;
                }
                shown = shown || cursor->isVisible();
                return Global::getInstance()->lessonEndShown;
            },
            120.0f, kLongFrame));
        if (watch) {
            EXPECT_EQ(withoutCursor, std::vector<int>{}) << "steps passed with no cursor shown";
        }
        EXPECT_EQ(stored("swiftui_readTimes_Menu1lesson1"), watch + 1);
    }
}

// Every lesson of the site, unpacked where a download puts it, plays to its
// end as a learner plays it: each step's animation runs and its target
// completes the step.
TEST_F(LessonPlayerTest, EveryLessonOfTheSitePlaysToItsEnd)
{
    static const struct {
        const char* word;
        int course;
    } kPackages[] = {{"xcode9", 1}, {"swiftui", 2}, {"Swift", 3}, {"objectiveC", 4}, {"iosDevWeapons", 5}};
    std::vector<std::pair<LessonRef, std::string>> lessons;
    for (const auto& entry : std::filesystem::directory_iterator(GX_SITE_DIR)) {
        const std::string name = entry.path().filename().string();
        const size_t at = name.find("_m");
        LessonRef ref;
        int version = 0;
        char end = 0;
        if (at == std::string::npos ||
            std::sscanf(name.c_str() + at, "_m%d_l%d_%d.zi%c", &ref.chapter, &ref.lesson, &version, &end) != 4 ||
            end != 'p')
            continue;
        for (const auto& package : kPackages)
            if (name.compare(0, at, package.word) == 0) {
                ref.course = package.course;
                lessons.emplace_back(ref, entry.path().string());
            }
    }
    ASSERT_FALSE(lessons.empty());
    std::sort(lessons.begin(), lessons.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    Global* global = Global::getInstance();
    for (const auto& [ref, path] : lessons) {
        SCOPED_TRACE(path);
        global->course = ref.course;
        global->chapter = ref.chapter;
        global->lesson = ref.lesson;
        global->lessonEndShown = false;
        ZipExtractor zip;
        ASSERT_TRUE(zip.open(path));
        ASSERT_TRUE(zip.extractAll(Global::lessonFolder(global->tutorialResourceName())));
        gxtest::LogCapture log;  // a frame or file the lesson names and lacks is logged
        LessonPlayer* p = start(ref);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->downloaded());
        EXPECT_TRUE(playToEnd());
        EXPECT_TRUE(runUntil([global] { return global->lessonEndShown; }, 30.0f, kLongFrame));
        for (const std::string& line : log.lines())
            ADD_FAILURE() << line;
    }
}

TEST_F(LessonPlayerTest, ALessonThatCannotBePlayedSaysSoAndReturnsToTheList)
{
    Global* global = Global::getInstance();
    global->course = 2;
    global->chapter = 1;
    global->lesson = 1;
    const std::string lessonFolder = Global::lessonFolder(global->tutorialResourceName());
    for (const char* bytes : {"not a property list", ""}) {
        SCOPED_TRACE(std::string("data.plist: \"") + bytes + "\"");
        std::filesystem::create_directories(lessonFolder);
        std::ofstream(lessonFolder + "data.plist") << bytes;
        bridge.calls.clear();
        LessonPlayer* p = start({2, 1, 1});
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(runUntil([this] { return dynamic_cast<StubScreen*>(running()) != nullptr; }, 3.0f));
        EXPECT_EQ(dynamic_cast<StubScreen*>(running())->screen, static_cast<int>(Screen::LessonList));
        EXPECT_NE(std::find(bridge.calls.begin(), bridge.calls.end(), "info " + global->text(kTextTryAgain)),
                  bridge.calls.end());
        EXPECT_FALSE(global->lessonPlayerActive);
        EXPECT_TRUE(std::filesystem::exists(lessonFolder + "data.plist")) << "the lesson's files stay";
    }
}

TEST_F(LessonPlayerTest, ADownloadedLessonReplaysItsClosingAnimationBeforeTheEnd)
{
    // The site's lesson, unpacked, with the closing step given the code
    // slide of its second step.
    Global* global = Global::getInstance();
    const std::string lessonFolder = unpackFromSite({2, 1, 1});
    ASSERT_FALSE(lessonFolder.empty());
    gx::FileUtils* files = gx::FileUtils::getInstance();
    gx::ValueMap data = files->getValueMapFromFile(lessonFolder + "data.plist");
    gx::ValueVector& animations = data["animation"].asValueVector();
    const int steps = global->courseModel().stepCount(2, 1, 1);
    ASSERT_GE(animations.size(), static_cast<size_t>(steps));
    gx::ValueMap closing = animations[1].asValueMap();
    closing["aniType"] = gx::Value("slideAndCursor");
    closing["count"] = gx::Value(1);
    animations[static_cast<size_t>(steps - 1)] = gx::Value(closing);
    files->purgeCachedEntries();
    ASSERT_TRUE(files->writeValueMapToFile(data, lessonFolder + "data.plist"));

    useWatchMode();
    LessonPlayer* p = start({2, 1, 1});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(runUntil([p] { return p->currentStep() == p->stepCount(); }, 120.0f, kLongFrame));
    EXPECT_FALSE(global->lessonEndShown) << "the closing animation plays first";
    EXPECT_TRUE(musicStops.empty());
    run(2.5f);
    EXPECT_FALSE(global->lessonEndShown);
    ASSERT_TRUE(runUntil([global] { return global->lessonEndShown; }, 10.0f));
    EXPECT_EQ(stored("swiftui_readTimes_Menu1lesson1"), 1);
    EXPECT_EQ(sounds.count("end.wav"), 1);
}

// Every step of the site's lessons that moves one image through points or
// fades a drag image in along a stroke: unpacked as a download leaves it,
// the image is a frame of the loaded sheets, the moving one ends on its last
// point, and the fading one grows opaque with the finger and completes the
// step at the stroke's end.
TEST_F(LessonPlayerTest, SiteLessonsMoveTheirImagesAndFadeTheirDragImagesIn)
{
    Global* global = Global::getInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    int checked = 0;
    for (int course = 2; course <= 5; ++course) {
        for (int chapter = 1; chapter <= 10; ++chapter) {
            for (int lesson = 1; lesson <= global->courseModel().lessonCount(course, chapter); ++lesson) {
                const std::string name = CourseModel::packageName(course, chapter, lesson);
                if (!std::filesystem::exists(std::string(GX_SITE_DIR) + "/" + name + ".zip"))
                    continue;  // the model's extra lesson
                const std::string lessonFolder = unpackFromSite({course, chapter, lesson});
                ASSERT_FALSE(lessonFolder.empty()) << name;
                const gx::ValueMap data = files->getValueMapFromFile(lessonFolder + "data.plist");
                ASSERT_TRUE(data.count("animation")) << name;
                const gx::ValueVector& animations = data.at("animation").asValueVector();
                for (size_t i = 0; i < animations.size(); ++i) {
                    const StepAnimation a(animations[i].asValueMap());
                    const std::string kind = a.text("aniType");
                    if (kind != "moveInOneSequence" && kind != "dragOpacity")
                        continue;
                    const int step = static_cast<int>(i) + 1;
                    SCOPED_TRACE(name + " step " + std::to_string(step));
                    LessonPlayer* p = start({course, chapter, lesson});
                    ASSERT_NE(p, nullptr);
                    if (step > 1)
                        p->showStepAt(step);
                    ASSERT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(a.text("imgPrefix")), nullptr);
                    if (kind == "moveInOneSequence") {
                        const std::vector<std::string> points = a.list("aniToLocations");
                        ASSERT_FALSE(points.empty());
                        run(0.5f + 1.0f * static_cast<float>(points.size()) + 0.3f);
                        const gx::Node* image = p->contentLayer()->getChildByTag(10001);
                        ASSERT_NE(image, nullptr);
                        EXPECT_TRUE(image->isVisible());
                        const gx::Vec2 last = global->scaleToScreen(gx::pointFromString(points.back()));
                        EXPECT_NEAR(image->getPositionX(), last.x, 0.5f);
                        EXPECT_NEAR(image->getPositionY(), last.y, 0.5f);
                    } else {
                        ASSERT_TRUE(waitForInput());
                        const gx::Node* image = p->contentLayer()->getChildByTag(LessonPlayer::kDragImageTag);
                        ASSERT_NE(image, nullptr);
                        EXPECT_TRUE(image->isVisible());
                        EXPECT_EQ(image->getOpacity(), 0);
                        const std::vector<std::string> place = location(step);
                        ASSERT_EQ(place.size(), 2u);
                        const gx::Vec2 from = onScreen(gx::pointFromString(place[0]));
                        const gx::Vec2 to = onScreen(gx::pointFromString(place[1]));
                        begin(from);
                        for (int m = 1; m <= 5; ++m) {
                            move(from + (to - from) * (static_cast<float>(m) / 10.0f));
                            tick();
                        }
                        EXPECT_GT(image->getOpacity(), 60);
                        EXPECT_LT(image->getOpacity(), 200) << "half way, half faded in";
                        for (int m = 6; m <= 10; ++m) {
                            move(from + (to - from) * (static_cast<float>(m) / 10.0f));
                            tick();
                        }
                        end(to);
                        run(0.7f);
                        EXPECT_EQ(p->currentStep(), step + 1);
                    }
                    ++checked;
                }
            }
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "no lesson of the site moves an image or fades a drag image in";
}

// The site's Swift lessons move pictures over their screenshots: the debug
// area slides up (moveInMask), values fly from the code into the console one
// after another (moveSequence). Each picture of the step's data shows, starts
// where the data says and ends where it says.
TEST_F(LessonPlayerTest, DownloadedMovingAnimationsPlayFromTheirPackage)
{
    const struct {
        LessonRef lesson;
        int step;
        const char* kind;
    } cases[] = {
        {{3, 1, 1}, 8, "moveInMask"},
        {{3, 3, 2}, 7, "moveSequence"},
    };
    Global* global = Global::getInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string lessonFolder = unpackFromSite(c.lesson);
        ASSERT_FALSE(lessonFolder.empty());
        const gx::ValueMap data = files->getValueMapFromFile(lessonFolder + "data.plist");
        const gx::ValueMap& a = data.at("animation").asValueVector().at(static_cast<size_t>(c.step - 1)).asValueMap();
        ASSERT_EQ(a.at("aniType").asString(), c.kind);
        // The pictures with their start and end points.
        std::vector<std::string> images;
        std::vector<gx::Vec2> from;
        std::vector<gx::Vec2> to;
        if (a.count("aniImages")) {
            for (const gx::Value& v : a.at("aniImages").asValueVector())
                images.push_back(v.asString());
            for (const gx::Value& v : a.at("aniFromLocations").asValueVector())
                from.push_back(gx::pointFromString(v.asString()));
            for (const gx::Value& v : a.at("aniToLocations").asValueVector())
                to.push_back(gx::pointFromString(v.asString()));
        } else {
            images.push_back(a.at("image").asString());
            from.push_back(gx::pointFromString(a.at("move_from").asString()));
            to.push_back(gx::pointFromString(a.at("move_to").asString()));
        }
        ASSERT_EQ(from.size(), images.size());
        ASSERT_EQ(to.size(), images.size());

        LessonPlayer* p = start(c.lesson);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->downloaded());
        p->showStepAt(c.step);
        const auto picture = [p](size_t i) {
            return dynamic_cast<gx::Sprite*>(p->contentLayer()->getChildByTag(10001 + static_cast<int>(i)));
        };
        ASSERT_TRUE(runUntil([&] { return picture(images.size() - 1) != nullptr; }, 5.0f));
        for (size_t i = 0; i < images.size(); ++i) {
            gx::Sprite* s = picture(i);
            ASSERT_NE(s, nullptr) << images[i];
            EXPECT_EQ(s->getSpriteFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(images[i]));
            EXPECT_NEAR(s->getPosition().x, global->scaleToScreen(from[i]).x, 1.0f) << images[i];
            EXPECT_NEAR(s->getPosition().y, global->scaleToScreen(from[i]).y, 1.0f) << images[i];
        }
        run(LessonPlayer::interactionDelay(StepAnimation(a), true) + 1.0f);
        for (size_t i = 0; i < images.size(); ++i) {
            gx::Sprite* s = picture(i);
            ASSERT_NE(s, nullptr) << images[i];
            EXPECT_TRUE(s->isVisible()) << images[i];
            EXPECT_NEAR(s->getPosition().x, global->scaleToScreen(to[i]).x, 1.0f) << images[i];
            EXPECT_NEAR(s->getPosition().y, global->scaleToScreen(to[i]).y, 1.0f) << images[i];
        }
    }
}

// Lessons of the site whose steps load image files from the lesson folder
// while they play: a frame drag whose exit frames follow the drop, and
// terminal output stepped in over its screenshot. Each plays to its end in
// both modes with every file found; the step after the drop takes no input
// before its exit frames have played.
TEST_F(LessonPlayerTest, SiteLessonsWithFileFramesPlayToTheirEnd)
{
    const LessonRef lessons[] = {{5, 3, 2}, {5, 3, 1}, {5, 2, 1}};
    Global* global = Global::getInstance();
    for (int watch = 0; watch <= 1; ++watch) {
        SCOPED_TRACE(watch ? "watch mode" : "interactive");
        if (watch)
            useWatchMode();
        for (const LessonRef& lesson : lessons) {
            SCOPED_TRACE(lesson.chapter * 10 + lesson.lesson);
            global->course = lesson.course;
            global->chapter = lesson.chapter;
            global->lesson = lesson.lesson;
            const std::string name = global->tutorialResourceName();
            ZipExtractor zip;
            ASSERT_TRUE(zip.open(std::string(GX_SITE_DIR) + "/" + name + ".zip")) << name;
            ASSERT_TRUE(zip.extractAll(Global::lessonFolder(name)));
            gxtest::LogCapture log;
            LessonPlayer* p = start(lesson);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(p->downloaded());
            // Watch mode stops at the end strip, before it goes on to the
            // next lesson by itself.
            if (watch) {
                ASSERT_TRUE(runUntil([] { return Global::getInstance()->lessonEndShown; }, 300.0f, kLongFrame))
                    << "stopped at step " << (player() ? player()->currentStep() : 0);
                global->lessonEndShown = false;
            } else {
                ASSERT_TRUE(playToEnd());
                run(3.0f);
            }
            for (const std::string& line : log.lines())
                EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
            EXPECT_FALSE(log.contains("StepAnimationEngine"));
        }
    }
}

// ---- memory ------------------------------------------------------------------------------------

TEST_F(LessonPlayerTest, AfterManyStepChangesTheTextureCacheHoldsOnlyTheCurrentStep)
{
    LessonPlayer* p = start(builtInSteps().at(Input::Tap).lesson);
    ASSERT_NE(p, nullptr);
    gx::TextureCache* cache = director->getTextureCache();
    for (int pass = 0; pass < 3; ++pass) {
        for (int step = 1; step < p->stepCount(); ++step) {
            p->showStepAt(pass == 1 ? p->stepCount() - step : step);
            run(0.1f);
            for (const std::string& path : otherScreenshots(p, p->currentStep()))
                EXPECT_EQ(cache->getTextureForKey(path), nullptr) << path << " at step " << p->currentStep();
        }
    }
    ASSERT_TRUE(playToEnd());
    for (const std::string& path : otherScreenshots(p, p->stepCount()))
        EXPECT_EQ(cache->getTextureForKey(path), nullptr) << path << " after the end";
}

// A player that leaves takes its lesson's pictures out of the texture cache
// (its last screenshots and its own frame sheet): lesson after lesson, the
// cache does not grow.
TEST_F(LessonPlayerTest, ALessonsPicturesLeaveTheTextureCacheWithItsPlayer)
{
    LessonPlayer* p = start(builtInSteps().at(Input::Tap).lesson);
    ASSERT_NE(p, nullptr);
    run(0.1f);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    gx::TextureCache* cache = director->getTextureCache();
    std::vector<std::string> pictures = {files->fullPathForFilename(p->lessonData()->backImage(p->currentStep()))};
    ASSERT_NE(cache->getTextureForKey(pictures.front()), nullptr);
    // The lesson's frame sheet, when it has loaded it.
    const std::string sheet = p->lessonData()->frameSheetImage();
    if (!sheet.empty() && cache->getTextureForKey(files->fullPathForFilename(sheet)))
        pictures.push_back(files->fullPathForFilename(sheet));
    director->replaceScene(gx::Scene::create());
    tick();
    tick();
    drain();
    for (const std::string& path : pictures)
        EXPECT_EQ(cache->getTextureForKey(path), nullptr) << path;
}

// A step animation that shows an image of its own over the step's
// screenshot (the simulator's screen) takes both out of the texture cache
// when the next step shows, and its player takes everything it loaded when it
// leaves: lesson after lesson the cache holds what one lesson left, the
// player's sheets for the next one.
TEST_F(LessonPlayerTest, PicturesAStepAnimationShowsLeaveTheTextureCache)
{
    const Found simulator = simulatorStep();
    ASSERT_GT(simulator.step, 0) << "the package has no built-in step that runs an app in the simulator";
    gx::TextureCache* cache = director->getTextureCache();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const auto leave = [this] {
        director->replaceScene(gx::Scene::create());
        tick();
        tick();
        drain();
    };
    // Another lesson, left: what the cache keeps between lessons.
    ASSERT_NE(start(builtInSteps().at(Input::Tap).lesson), nullptr);
    run(0.1f);
    leave();
    const std::set<std::string> between = cachedKeys(cache);

    LessonPlayer* p = start(simulator.lesson);
    ASSERT_NE(p, nullptr);
    p->showStepAt(simulator.step);
    const std::string screenshot = files->fullPathForFilename(p->lessonData()->backImage(simulator.step));
    const std::string screen =
        files->fullPathForFilename(p->lessonData()->animation(simulator.step).text("moniqiBackScreen"));
    ASSERT_FALSE(screen.empty());
    const auto screenShown = [&] {
        const auto* back = dynamic_cast<const gx::Sprite*>(p->contentLayer()->getChildByTag(LessonPlayer::kScreenshotTag));
        return back && back->getTexture() && back->getTexture() == cache->getTextureForKey(screen);
    };
    ASSERT_TRUE(runUntil(screenShown, 8.0f)) << "the simulator's screen never shows";
    ASSERT_NE(cache->getTextureForKey(screenshot), nullptr);

    p->showStepAt(simulator.step + 1);
    run(0.1f);
    for (const std::string& path : otherScreenshots(p, p->currentStep()))
        EXPECT_EQ(cache->getTextureForKey(path), nullptr) << path << " after the simulator's step";
    EXPECT_EQ(cache->getTextureForKey(screen), nullptr) << "the simulator's screen after its step";

    // Left while the simulator shows.
    p->showStepAt(simulator.step);
    ASSERT_TRUE(runUntil(screenShown, 8.0f));
    const std::string sharedSheet = files->fullPathForFilename(p->lessonData()->sharedSheetImage());
    leave();
    for (const std::string& key : cachedKeys(cache)) {
        if (key != sharedSheet) {
            EXPECT_TRUE(between.count(key)) << key << " stays after its lesson\n" << cache->getCachedTextureInfo();
        }
    }
}

// ---- layout ------------------------------------------------------------------------------------

// A screen of each design width.
const struct {
    float w, h;
} kScreens[] = {{1334, 750},  {1792, 828},  {2208, 1242}, {2436, 1125}, {2532, 1170},
                {2688, 1242}, {2048, 1536}, {2224, 1668}, {2266, 1488}, {2388, 1668}};

TEST_F(LessonPlayerTest, ThePanelWorksOnEveryDesignWidth)
{
    Global* global = Global::getInstance();
    const Found where = builtInSteps().at(Input::Tap);
    for (const auto& screen : kScreens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.w)));
        openScreen(screen.w, screen.h);
        LessonPlayer* p = start(where.lesson);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitForInput());
        EXPECT_EQ(p->layout().width, static_cast<int>(screen.w));
        run(0.7f);
        tap(centreOf(p->getChildByTag(LessonPlayer::kShowPanelTag)));
        run(0.3f);
        ASSERT_EQ(global->panelOpen, 1);
        const int mode = global->statusPlay;
        tap(centreOf(p->panelLayer()->getChildByTag(LessonPlayer::kModeHandTag)));
        EXPECT_EQ(global->statusPlay, 1 - mode) << "the mode button answers where it is drawn";
        tap(centreOf(p->panelLayer()->getChildByTag(LessonPlayer::kModeHandTag)));
        EXPECT_EQ(global->statusPlay, mode);
        tap(gx::Vec2(screen.w / 2, screen.h / 3));
        EXPECT_EQ(global->panelOpen, 0);
        // The step still completes at this size.
        ASSERT_TRUE(waitForInput());
        perform();
        EXPECT_EQ(p->currentStep(), where.step + 1);
    }
}

// The stars, bar and key caps (up or pressed) the player shows on its
// content layer, by tag, at their places.
std::map<int, gx::Vec2> shownMarkers(LessonPlayer* p)
{
    std::vector<int> tags;
    for (int tag = LessonPlayer::kFirstStarTag; tag <= LessonPlayer::kBarTag; ++tag)
        tags.push_back(tag);
    for (int i = 0; i < LessonPlayer::kKeyButtons; ++i) {
        tags.push_back(LessonPlayer::kKeyTag + i);
        tags.push_back(LessonPlayer::kPressedKeyTag + i);
    }
    std::map<int, gx::Vec2> shown;
    for (const int tag : tags)
        if (const gx::Node* node = p->contentLayer()->getChildByTag(tag))
            if (node->isVisible())
                shown[tag] = node->getPosition();
    return shown;
}

// The markers the step shows by the players' rule, by tag, at their places.
std::map<int, gx::Vec2> ruledMarkers(LessonPlayer* p, int step)
{
    const Global* global = Global::getInstance();
    const TipScreen screen = TipScreen::of(global->course, global->chapter, global->lesson, false,
                                           gx::Director::getInstance()->getVisibleSize());
    const LessonData& data = *p->lessonData();
    std::map<int, gx::Vec2> ruled;
    for (const StepMarker& m : stepMarkers(screen, {data.locations(), data.animations(), data.widths()}, step))
        ruled[m.tag] = m.point;
    return ruled;
}

// A learner touches what the step shows where it is drawn: on every screen,
// whatever the content layer's place, each kind of step takes its input on
// its drawn star, bar, stars or key caps; every double tap of the package
// does so on the tablets, whose content layer stands higher.
TEST_F(LessonPlayerTest, EveryKindOfStepTakesItsInputWhereItsTargetIsDrawn)
{
    const std::map<Input, std::vector<Found>> steps = builtInStepsByInput();
    std::vector<std::pair<Input, Found>> played;
    for (Input input : {Input::Tap, Input::Long, Input::Double, Input::Keys, Input::Drag}) {
        ASSERT_TRUE(steps.count(input)) << "the package has no built-in step asking for a " << name(input);
        played.emplace_back(input, steps.at(input).front());
    }
    for (const auto& screen : kScreens) {
        openScreen(screen.w, screen.h);
        std::vector<std::pair<Input, Found>> cases = played;
        if (Global::screenClassFor(gx::Size(screen.w, screen.h)) == Global::kTablet)
            for (const Found& where : steps.at(Input::Double))
                cases.emplace_back(Input::Double, where);
        for (const auto& c : cases) {
            const Found& where = c.second;
            SCOPED_TRACE(std::to_string(static_cast<int>(screen.w)) + " " + name(c.first) + " lesson " +
                         std::to_string(where.lesson.chapter) + "." + std::to_string(where.lesson.lesson) + " step " +
                         std::to_string(where.step));
            LessonPlayer* p = startAt(where);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->currentStep(), where.step);
            EXPECT_EQ(shownMarkers(p), ruledMarkers(p, where.step)) << "the player draws the step's markers by the rule";
            perform();
            EXPECT_EQ(p->currentStep(), where.step + 1);
        }
    }
}

// A modifier pressed in one step stays down through the next: a learner
// playing such a lesson sees the held caps pressed, under the next step's
// own caps, and up no longer once no step before holds one. What is drawn
// at every step is what the marker rule gives, on a phone and on a tablet
// (whose caps stand further apart).
TEST_F(LessonPlayerTest, HeldModifiersStayPressedAsTheMarkerRuleShowsThem)
{
    const std::string tap = "{300,300}";
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> steps;
        std::vector<int> held;  // the pressed caps each step shows
    } cases[] = {
        {"keys while shift is held", {{"shift"}, {"command", "k"}, {tap}}, {0, 1, 0}},
        {"a key while shift and alt are held", {{"shift", "alt"}, {"k"}, {tap}}, {0, 2, 0}},
        {"two held steps, then a tap", {{"shift", "alt"}, {"ctrl"}, {tap}, {tap}}, {0, 2, 2, 0}},
        {"a tap while ctrl is held", {{"ctrl"}, {tap}, {tap}}, {0, 1, 0}},
    };
    for (const auto& screen : {gx::Size(1334, 750), gx::Size(2224, 1668)}) {
        openScreen(screen.width, screen.height);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(screen.width)) + " " + c.what);
            useFixtureLesson(c.steps);
            LessonPlayer* p = start({1, 1, 1});
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(location(2), c.steps[1]);
            for (int step = 1; step <= static_cast<int>(c.steps.size()); ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                ASSERT_TRUE(waitForInput());
                ASSERT_EQ(p->currentStep(), step);
                const std::map<int, gx::Vec2> ruled = ruledMarkers(p, step);
                const auto pressed = std::count_if(ruled.begin(), ruled.end(), [](const auto& marker) {
                    return marker.first >= LessonPlayer::kPressedKeyTag &&
                           marker.first < LessonPlayer::kPressedKeyTag + LessonPlayer::kKeyButtons;
                });
                EXPECT_EQ(pressed, c.held[static_cast<size_t>(step - 1)]);
                EXPECT_EQ(shownMarkers(p), ruled) << "the player draws the held caps by the rule";
                perform();
                EXPECT_EQ(p->currentStep(), step + 1);
            }
        }
    }
}

// The show-panel button steps aside from a step's target where the target
// is drawn: on a wide phone the content layer stands to the right, on a
// tablet higher up, where a target at the top of the screenshot lies under
// the button. It moves by 90 units (scaled) away from the target, or not at
// all when the target lies that far from it.
TEST_F(LessonPlayerTest, TheShowPanelButtonStepsAsideFromTheTargetWhereItIsDrawn)
{
    const struct {
        gx::Size screen;
        const char* target;  // design units
        int away;            // -1 to the left, 1 to the right, 0 not at all
    } cases[] = {
        {{2388, 1668}, "{1130,745}", -1},
        {{2388, 1668}, "{1110,745}", 1},
        {{2388, 1668}, "{1125,620}", 0},
        {{2266, 1488}, "{1130,748}", -1},
        {{1792, 828}, "{1130,700}", -1},
        {{1792, 828}, "{1030,700}", 0},
        {{1334, 750}, "{1130,700}", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.screen.width)) + " " + c.target);
        openScreen(c.screen.width, c.screen.height);
        useFixtureLesson({{"{300,300}"}, {c.target}});
        LessonPlayer* p = start({1, 1, 1});
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(location(2), std::vector<std::string>{c.target});
        ASSERT_TRUE(waitForInput());
        // The button has risen into its place.
        run(1.0f);
        const gx::Node* button = p->getChildByTag(LessonPlayer::kShowPanelTag);
        ASSERT_NE(button, nullptr);
        const gx::Vec2 before = button->getPosition();
        perform();
        ASSERT_EQ(p->currentStep(), 2);
        ASSERT_TRUE(waitForInput());
        run(0.5f);
        const float by = static_cast<float>(static_cast<int>(90.0f * Global::designScaleFor(c.screen).x));
        EXPECT_NEAR(button->getPositionX(), before.x + static_cast<float>(c.away) * by, 0.01f);
        EXPECT_NEAR(button->getPositionY(), before.y, 0.01f);
    }
}

// On a tablet, whose content layer stands higher than the screen's foot, a
// drag's frames follow the finger between its stars where they are drawn:
// the frame shown is the share of the way the finger has come.
TEST_F(LessonPlayerTest, ADragsFramesFollowTheFingerWhereItsStarsAreDrawn)
{
    Found where;
    const std::map<Input, std::vector<Found>> steps = builtInStepsByInput();
    ASSERT_TRUE(steps.count(Input::Drag));
    for (const Found& drag : steps.at(Input::Drag)) {
        const gx::ValueMap data = gx::FileUtils::getInstance()->getValueMapFromFile(
            gx::StringUtils::format("data_m%dl%d.plist", drag.lesson.chapter, drag.lesson.lesson));
        const gx::ValueVector& animations = data.at("animation").asValueVector();
        const gx::ValueVector& locations = data.at("location").asValueVector();
        const gx::ValueMap& a = animations[static_cast<size_t>(drag.step - 1)].asValueMap();
        if (a.count("aniType") && a.at("aniType").asString() == "dragFrame" &&
            locations[static_cast<size_t>(drag.step - 1)].asValueVector().size() == 2) {
            where = drag;
            break;
        }
    }
    ASSERT_GT(where.step, 0) << "the package has no built-in drag of frames between two stars";
    openScreen(2224, 1668);
    LessonPlayer* p = startAt(where);
    ASSERT_NE(p, nullptr);
    const int frames = p->lessonData()->animation(where.step).count("frameCount");
    ASSERT_GT(frames, 2);
    gx::Vec2 from, to;
    ASSERT_TRUE(pressDragStart(&from, &to)) << "the drag's stars are drawn";
    for (const float way : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}) {
        SCOPED_TRACE(way);
        const gx::Vec2 at = from + (to - from) * way;
        move(at);
        tick();
        const float d1 = at.distance(from);
        const float d2 = at.distance(to);
        EXPECT_EQ(StepAnimationEngine::getInstance()->dragFrameShown,
                  std::min(frames, static_cast<int>(d1 / (d1 + d2) * static_cast<float>(frames)) + 1));
    }
    move(to);
    tick();
    end(to);
    EXPECT_EQ(p->currentStep(), where.step + 1);
}

// The tip-fit check of the resources measures every explanation in the
// bubble's table: both players must lay their tip out by that table, in the
// label's box centred on its point, shrinking to fit it, and the button's
// background drawn at the table's size.
TEST_F(LessonPlayerTest, BothPlayersLayTheirTipOutByTheBubblesTable)
{
    ASSERT_FALSE(unpackFromSite({2, 1, 1}).empty());
    const LessonRef lessons[] = {builtInSteps().at(Input::Tap).lesson, {2, 1, 1}};
    for (const auto& screen : kScreens) {
        openScreen(screen.w, screen.h);
        const TipBubbleRow& row = tipBubbleFor(screen.w);
        for (const LessonRef& lesson : lessons) {
            SCOPED_TRACE(std::to_string(static_cast<int>(screen.w)) + " course " + std::to_string(lesson.course));
            LessonPlayer* p = start(lesson);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->downloaded(), lesson.course == 2);
            ASSERT_TRUE(waitForInput());
            run(0.7f);
            gx::Node* bubble = p->contentLayer()->getChildByTag(LessonPlayer::kTipBubbleTag);
            ASSERT_NE(bubble, nullptr);
            auto* label = dynamic_cast<gx::Label*>(bubble->getChildByTag(LessonPlayer::kTipLabelTag));
            gx::Node* button = bubble->getChildByTag(LessonPlayer::kTipButtonBgTag);
            ASSERT_NE(label, nullptr);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(bubble->isVisible() && label->isVisible()) << "the first step shows its tip";

            EXPECT_EQ(label->getSystemFontSize(), row.fontFor(p->downloaded()));
            EXPECT_EQ(label->getDimensions().width, row.boxWidth);
            EXPECT_EQ(label->getDimensions().height, row.boxHeight);
            // With the button the player fits the text above it itself.
            EXPECT_EQ(label->getOverflow(),
                      button->isVisible() ? gx::Label::Overflow::NONE : gx::Label::Overflow::SHRINK);
            EXPECT_EQ(label->getAnchorPoint(), gx::Vec2(0, 0.5f));
            EXPECT_EQ(label->getHorizontalAlignment(), gx::TextHAlignment::LEFT);
            EXPECT_EQ(label->getVerticalAlignment(), gx::TextVAlignment::CENTER);
            const gx::Vec2 at = label->getPosition();
            const bool ofTheTable =
                std::any_of(std::begin(row.label), std::end(row.label),
                            [at](const float(&place)[2]) { return at == gx::Vec2(place[0], place[1]); });
            EXPECT_TRUE(ofTheTable) << at.x << ", " << at.y;

            EXPECT_EQ(button->getAnchorPoint(), gx::Vec2::ZERO);
            EXPECT_EQ(button->getPosition(), at + gx::Vec2(row.buttonBackground[0], row.buttonBackground[1]));
            EXPECT_EQ(button->getContentSize(), gx::Size(row.art.buttonWidth, row.art.buttonHeight))
                << "the button is drawn at the table's size";
        }
    }
}

// A step renders its tip's text with its screenshot, before its first
// frame: when the bubble shows in the middle of the step, with the tip
// button or without, no text is rendered or uploaded again.
TEST_F(LessonPlayerTest, AStepsTipTextIsRenderedBeforeItsFirstFrameOnly)
{
    // The first built-in steps after a lesson's first that explain (with
    // the tip button, played by hand) and that point at a target.
    Found withButton;
    Found pointing;
    forEachBuiltInLesson([&](const LessonRef& lesson, const gx::ValueMap& data, int steps) {
        const auto it = data.find("animation");
        if (it == data.end() || it->second.getType() != gx::Value::Type::VECTOR)
            return false;
        const gx::ValueVector& animations = it->second.asValueVector();
        for (int step = 2; step < steps && static_cast<size_t>(step) <= animations.size(); ++step) {
            const gx::Value& entry = animations[static_cast<size_t>(step - 1)];
            if (entry.getType() != gx::Value::Type::MAP)
                continue;
            Found& kind = StepAnimation(entry.asValueMap()).flag("isTip") ? withButton : pointing;
            if (kind.step == 0)
                kind = Found{lesson, step};
        }
        return withButton.step != 0 && pointing.step != 0;
    });
    ASSERT_NE(withButton.step, 0) << "no built-in step explains with the tip button";
    ASSERT_NE(pointing.step, 0);
    for (const Found* where : {&withButton, &pointing}) {
        SCOPED_TRACE("chapter " + std::to_string(where->lesson.chapter) + " lesson " +
                     std::to_string(where->lesson.lesson) + " step " + std::to_string(where->step));
        LessonPlayer* p = start(where->lesson);
        ASSERT_NE(p, nullptr);
        p->showStepAt(where->step);
        tick();  // the step's first frame
        const unsigned long long before = gx::device_detail::textBitmapsDrawn();
        ASSERT_TRUE(waitForInput());
        run(0.7f);
        gx::Node* bubble = p->contentLayer()->getChildByTag(LessonPlayer::kTipBubbleTag);
        ASSERT_NE(bubble, nullptr);
        gx::Node* label = bubble->getChildByTag(LessonPlayer::kTipLabelTag);
        gx::Node* button = bubble->getChildByTag(LessonPlayer::kTipButtonBgTag);
        ASSERT_TRUE(label && button);
        ASSERT_TRUE(bubble->isVisible() && label->isVisible()) << "the step shows its tip";
        EXPECT_EQ(button->isVisible(), where == &withButton);
        EXPECT_EQ(gx::device_detail::textBitmapsDrawn() - before, 0u) << "text rendered after the first frame";
    }
}

// A long explanation, as long as the bubble is made for, in the bubble the
// player built: drawn into a texture with and without its text, every pixel
// of the text lies on the drawn bubble, none in the first or last row of the
// label's box (the text was not cut to it), none on the button, and the
// label's box ends on the screen.
TEST_F(LessonPlayerTest, ALongExplanationIsDrawnWhollyInsideItsBubble)
{
    const std::string german =
        "Int(input) gibt ein Int? zurück, also eine ganze Zahl oder nil. Nicht jede Zeichenkette ist eine Zahl: "
        "Aus „zwölf“ oder einer leeren Eingabe kann Swift keine Zahl machen, deshalb ist das Ergebnis optional. "
        "Entpacke es mit if let, bevor du damit rechnest, sonst meldet der Compiler sofort einen Fehler.";
    const std::string english =
        "Int(input) returns an Int?: an integer or nil. Not every string is a number, so Swift cannot always turn "
        "the text into an integer and the result is optional. Unwrap it with if let before you calculate, or the "
        "compiler reports an error.";
    const struct {
        float w, h;
        gx::Vec2 target;  // lesson units
        bool button;
        const std::string& text;
        const char* image;
    } cases[] = {
        {1334, 750, {300, 500}, false, german, "tip.png"},
        {1334, 750, {1300, 500}, false, german, "tip3.png"},
        {1334, 750, {470, 300}, true, english, "tip4.png"},
        {1792, 828, {300, 200}, false, german, "tip2.png"},
        {2436, 1125, {1300, 200}, false, german, "tip4.png"},
        // The table puts targets this far right on the bubble that lies
        // right of them: it moves left to stay on the screen.
        {2208, 1242, {920, 600}, false, german, "tip.png"},
    };
    Global* global = Global::getInstance();
    const LessonRef lesson = builtInSteps().at(Input::Tap).lesson;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.w)) + " " + c.image);
        openScreen(c.w, c.h);
        LessonPlayer* p = start(lesson);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitForInput());
        gx::Node* layer = p->contentLayer();
        auto* bubble = dynamic_cast<gx::Sprite*>(layer->getChildByTag(LessonPlayer::kTipBubbleTag));
        ASSERT_NE(bubble, nullptr);
        auto* label = dynamic_cast<gx::Label*>(bubble->getChildByTag(LessonPlayer::kTipLabelTag));
        gx::Node* button = bubble->getChildByTag(LessonPlayer::kTipButtonBgTag);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(button, nullptr);

        const gx::ValueVector tips = {gx::Value(c.text)};
        gx::Vec2 target = global->scaleToScreen(c.target);
        const TipScreen screen = TipScreen::of(global->course, global->chapter, global->lesson, false, {c.w, c.h});
        StepTip::show(*global, layer, screen, tips, 1, &target, c.button, false, c.button ? 4 : 0, {},
                      p->layout().tipFont);
        run(0.7f);
        ASSERT_TRUE(bubble->isVisible());
        ASSERT_EQ(button->isVisible(), c.button);
        EXPECT_EQ(bubble->getSpriteFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.image));

        // The bubble drawn alone at one pixel a unit, over the whole width,
        // with its text and without, in one frame.
        const int w = static_cast<int>(c.w);
        const int h = static_cast<int>(c.h);
        gx::Vector<gx::RenderTexture*> textures;
        for (const bool shown : {true, false}) {
            gx::RenderTexture* texture = gx::RenderTexture::create(w, h, gx::Texture2D::PixelFormat::RGBA8888);
            ASSERT_NE(texture, nullptr);
            textures.pushBack(texture);
            label->setVisible(shown);
            texture->beginCaptureWithClear(0, 0, 0, 0);
            bubble->visit();
            texture->endCapture();
        }
        tick();
        label->setVisible(true);
        const std::vector<gxtest::Pixel> withText = readTexels(textures.at(0)->getTexture());
        const std::vector<gxtest::Pixel> without = readTexels(textures.at(1)->getTexture());

        const gx::Vec2 origin = bubble->getPosition() + label->getPosition();
        const gx::Size box = label->getContentSize();
        const float boxTop = origin.y + box.height / 2;
        const float boxBottom = origin.y - box.height / 2;
        const gx::Rect buttonRect(bubble->getPosition() + button->getPosition(), button->getContentSize());
        EXPECT_LE(layer->getPositionX() + origin.x + box.width, c.w) << "the text ends on the screen";
        long text = 0;
        long outside = 0;
        long cut = 0;
        long onButton = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (gxtest::near(withText[i], without[i], 8))
                    continue;
                ++text;
                if (without[i].a < 250)
                    ++outside;
                if (y + 1 >= boxTop || y <= boxBottom)
                    ++cut;
                if (c.button && buttonRect.containsPoint(gx::Vec2(x + 0.5f, y + 0.5f)))
                    ++onButton;
            }
        }
        EXPECT_GT(text, 3000) << "the text is drawn";
        EXPECT_EQ(outside, 0) << "text off the bubble";
        EXPECT_EQ(cut, 0) << "text on the box's first or last row";
        EXPECT_EQ(onButton, 0) << "text on the button";
    }
}

// The rectangle of a node of the content layer on the scene.
gx::Rect sceneRect(const gx::Node* node)
{
    const gx::Rect box = node->getBoundingBox();
    return gx::Rect(node->getParent()->convertToWorldSpace(box.origin), box.size);
}

// The part of the scene the player's black bars leave uncovered.
gx::Rect uncoveredRoom(const LessonPlayer* p, gx::Size visible)
{
    std::vector<gx::Rect> bars;
    for (const gx::Node* child : p->getChildren()) {
        const auto* bar = dynamic_cast<const gx::LayerColor*>(child);
        if (bar && child->getTag() != LessonPlayer::kDimmerTag && bar->getDisplayedOpacity() > 0)
            bars.emplace_back(child->getPosition(), child->getContentSize());
    }
    return screenLessBars(visible, bars);
}

// Played by hand, tips aimed at the toolbar's activity view and at the
// code's first line stand inside the screen and clear of its bars, with
// their text and their button, on a phone and on a tablet; a tip with room
// where its image's offset puts it stands exactly there.
TEST_F(LessonPlayerTest, EveryTipStandsInsideTheScreen)
{
    const LessonRef fixIssues{1, 3, 3};          // built in; step 9: the toolbar's activity view
    const LessonRef packageManifest{5, 1, 2};    // downloaded; step 3: code line 1, step 11: the toolbar
    const struct {
        float w, h;
        LessonRef lesson;
        int step;
        bool moves;
    } cases[] = {
        {1334, 750, fixIssues, 9, true},        {2048, 1536, fixIssues, 9, true},
        {1334, 750, packageManifest, 11, true}, {2048, 1536, packageManifest, 11, true},
        {1792, 828, packageManifest, 3, true},  {2048, 1536, packageManifest, 3, true},
        {1334, 750, fixIssues, 8, false},       {2048, 1536, packageManifest, 6, false},
    };
    Global* global = Global::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.w)) + " lesson " + std::to_string(c.lesson.chapter) + "." +
                     std::to_string(c.lesson.lesson) + " step " + std::to_string(c.step));
        openScreen(c.w, c.h);
        if (c.lesson.course != 1) {
            ASSERT_FALSE(unpackFromSite(c.lesson).empty());
        }
        LessonPlayer* p = startAt({c.lesson, c.step});
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->currentStep(), c.step);
        run(0.7f);  // the bubble has risen
        const gx::Node* bubble = p->contentLayer()->getChildByTag(LessonPlayer::kTipBubbleTag);
        ASSERT_TRUE(bubble && bubble->isVisible());
        const gx::Node* label = bubble->getChildByTag(LessonPlayer::kTipLabelTag);
        const gx::Node* button = bubble->getChildByTag(LessonPlayer::kTipButtonBgTag);
        ASSERT_TRUE(label && button);

        const gx::Rect room = uncoveredRoom(p, gx::Size(c.w, c.h));
        EXPECT_TRUE(liesInside(sceneRect(bubble), room)) << rectText(sceneRect(bubble)) << " in " << rectText(room);
        EXPECT_TRUE(liesInside(sceneRect(label), room)) << rectText(sceneRect(label)) << " in " << rectText(room);
        if (button->isVisible()) {
            EXPECT_TRUE(liesInside(sceneRect(button), room)) << rectText(sceneRect(button)) << " in " << rectText(room);
        }

        // Where the image's offset alone puts it, risen.
        const TipScreen screen =
            TipScreen::of(global->course, global->chapter, global->lesson, c.lesson.course != 1, {c.w, c.h});
        const LessonData& data = *p->lessonData();
        TipRequest request;
        ASSERT_TRUE(tipRequestFor(screen, {data.locations(), data.animations(), data.widths()}, c.step, &request));
        EXPECT_EQ(button->isVisible(), request.isTip) << "a step that only explains carries the button";
        const gx::Vec2 target = adjustedTipTarget(screen.course, request.isTip, request.anchor);
        const TipChoice choice =
            chooseTipImage(c.w, screen.course, target, request.keyStep, request.placement, screen.scale);
        const gx::Vec2 offsetOnly(std::trunc(target.x) - choice.offset.x,
                                  std::trunc(target.y) - choice.offset.y + kTipRise);
        if (c.moves)
            EXPECT_NE(bubble->getPosition(), offsetOnly) << "the offset alone puts it off the screen";
        else
            EXPECT_EQ(bubble->getPosition(), offsetOnly);
    }
}

// xcode/modifiers played by hand at 1792 x 828: at every step the bubble,
// drawn as the player placed it, leaves the point of every star, bar and
// key cap the step shows in sight, and the step moves on when done. Step 8
// asks to drag "Foreground Style" onto the .frame line: its bubble, where
// its image's offset puts it, would lie over the drop star; it leaves the
// whole star in sight.
TEST_F(LessonPlayerTest, NoTipHidesWhatItsStepAsksFor)
{
    const int w = 1792;
    const int h = 828;
    openScreen(w, h);
    LessonPlayer* p = start(LessonRef{1, 4, 3});
    ASSERT_NE(p, nullptr);
    gx::Node* layer = p->contentLayer();
    int checked = 0;
    const auto beforeStep = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        run(0.7f);  // the bubble has risen
        gx::Node* bubble = layer->getChildByTag(LessonPlayer::kTipBubbleTag);
        if (!bubble || !bubble->isVisible())
            return;
        // The bubble drawn alone where the player put it, one texel a unit
        // of the content layer.
        const std::vector<gxtest::Pixel> drawn = drawnToTexture(bubble, w, h);
        ASSERT_EQ(drawn.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
        const auto alphaAt = [&](float x, float y) {
            const int tx = static_cast<int>(x);
            const int ty = static_cast<int>(y);
            return tx < 0 || ty < 0 || tx >= w || ty >= h ? 0 : drawn[static_cast<size_t>(ty * w + tx)].a;
        };
        std::vector<int> tags;
        for (int tag = LessonPlayer::kFirstStarTag; tag <= LessonPlayer::kBarTag; ++tag)
            tags.push_back(tag);
        for (int i = 0; i < LessonPlayer::kKeyButtons; ++i)
            tags.push_back(LessonPlayer::kKeyTag + i);
        for (const int tag : tags) {
            const gx::Node* target = layer->getChildByTag(tag);
            if (!target || !target->isVisible())
                continue;
            EXPECT_LT(alphaAt(target->getPositionX(), target->getPositionY()), 128)
                << "the bubble lies over the target " << tag << " at " << target->getPositionX() << ","
                << target->getPositionY();
            ++checked;
        }
        if (step != 8)
            return;
        const gx::Node* drop = layer->getChildByTag(LessonPlayer::kFirstStarTag + 1);
        ASSERT_TRUE(drop && drop->isVisible());
        const gx::Rect star = drop->getBoundingBox();
        int covered = 0;
        for (float y = star.getMinY(); y < star.getMaxY(); ++y)
            for (float x = star.getMinX(); x < star.getMaxX(); ++x)
                covered += alphaAt(x, y) >= 128 ? 1 : 0;
        EXPECT_EQ(covered, 0) << "texels of the bubble over the drop star";
    };
    ASSERT_TRUE(playToEnd(beforeStep));
    EXPECT_GE(checked, 6) << "every step that asks for a tap or a drag showed its star";
}

}  // namespace player_test
}  // namespace playertest
