// What the learner drags, at every drag step of the package and the site and
// at every design size: drawn once (the step's screen leaves out what its
// drag image shows moving) and in sight along the whole drag, not under the
// tip bubble nor under the demonstration hand. "In sight" is measured on
// the frames as drawn: of the pixels the dragged thing draws, the share that
// the bubble and the hand cover, at a quarter, half and three quarters of a
// slow drag. A screen that shrinks under the finger, or grows from its icon
// as the app runs, shows only itself.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "core/CourseModel.h"
#include "core/Global.h"
#include "core/ZipExtractor.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/Camera.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "support/PngEncode.h"
#include "tutorials/steps/StepAnimation.h"

namespace playertest {
namespace drag_image_test {

struct DragStep {
    LessonRef lesson;
    int step = 0;
};

// The lesson's step data: the package's for a built-in lesson; for the
// others the site's package, unpacked where a download puts it. Empty when
// the site has no package for it.
gx::ValueMap stepData(const LessonRef& lesson)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    if (!Global::lessonNeedsDownload(lesson.course, lesson.chapter, lesson.lesson))
        return files->getValueMapFromFile(gx::StringUtils::format("data_m%dl%d.plist", lesson.chapter, lesson.lesson));
    const std::string name = CourseModel::packageName(lesson.course, lesson.chapter, lesson.lesson);
    const std::string zipPath = std::string(GX_SITE_DIR) + "/" + name + ".zip";
    if (!std::filesystem::exists(zipPath))
        return {};
    const std::string folder = Global::lessonFolder(name);
    ZipExtractor zip;
    EXPECT_TRUE(zip.open(zipPath) && zip.extractAll(folder)) << name << ": " << zip.error();
    return files->getValueMapFromFile(folder + "data.plist");
}

// Every drag step of the package and the site.
std::vector<DragStep> dragSteps()
{
    std::vector<DragStep> found;
    const CourseModel& model = Global::getInstance()->courseModel();
    for (int course = 1; course <= CourseModel::kCourseCount; ++course)
        for (int chapter = 1; chapter <= CourseModel::kCommonChapters + 1; ++chapter)
            for (int lesson = 1; lesson <= model.lessonCount(course, chapter); ++lesson) {
                const LessonRef ref{course, chapter, lesson};
                const gx::ValueMap data = stepData(ref);
                if (!data.count("animation"))
                    continue;
                const gx::ValueVector& animations = data.at("animation").asValueVector();
                // The last entry is the closing screen.
                for (size_t i = 0; i + 1 < animations.size(); ++i) {
                    if (animations[i].getType() != gx::Value::Type::MAP)
                        continue;
                    const StepAnimation a(animations[i].asValueMap());
                    if (a.text("aniType").find("drag") != std::string::npos || a.flag("hasDragFree") ||
                        a.flag("hasDragFrame"))
                        found.push_back(DragStep{ref, static_cast<int>(i) + 1});
                }
            }
    return found;
}

// The design sizes the application lays out.
constexpr float kSizes[][2] = {{1334, 750},  {1792, 828},  {2208, 1242}, {2436, 1125}, {2532, 1170},
                               {2688, 1242}, {2048, 1536}, {2224, 1668}, {2266, 1488}, {2388, 1668}};

using Frame = std::vector<gxtest::Pixel>;
// Indices of pixels of a frame.
using Pixels = std::vector<size_t>;

class DragImageTest : public PlayerTest {
protected:
    Frame blank;  // the cleared frame, once drawn

    Frame drawn()
    {
        frame(0);
        return gxtest::GLTestContext::readRect(0, 0, kSurface, kSurface);
    }

    // The pixels `nodes` (children of the content layer) draw with nothing
    // else on the screen.
    Pixels drawnAlone(const std::vector<gx::Node*>& nodes)
    {
        std::vector<gx::Node*> hidden;
        const auto hideAllBut = [&hidden](gx::Node* parent, const std::vector<gx::Node*>& keep) {
            for (gx::Node* child : parent->getChildren())
                if (child->isVisible() && !dynamic_cast<gx::Camera*>(child) &&
                    std::find(keep.begin(), keep.end(), child) == keep.end()) {
                    child->setVisible(false);
                    hidden.push_back(child);
                }
        };
        gx::Node* content = player()->contentLayer();
        hideAllBut(running(), {content});
        hideAllBut(content, {});
        if (blank.empty())
            blank = drawn();
        // Then those of `nodes` that were shown.
        for (gx::Node* node : nodes)
            if (std::find(hidden.begin(), hidden.end(), node) != hidden.end())
                node->setVisible(true);
        const Frame alone = drawn();
        for (gx::Node* node : hidden)
            node->setVisible(true);
        Pixels pixels;
        for (size_t i = 0; i < alone.size(); ++i)
            if (alone[i] != blank[i])
                pixels.push_back(i);
        return pixels;
    }

    // Of `pixels`, how many differ (by more than `tolerance` in a channel)
    // between the frame as drawn and the frame with `nodes` hidden.
    size_t changedBy(const std::vector<gx::Node*>& nodes, const Pixels& pixels, int tolerance = 0)
    {
        const Frame with = drawn();
        std::vector<gx::Node*> hidden;
        for (gx::Node* node : nodes)
            if (node && node->isVisible()) {
                node->setVisible(false);
                hidden.push_back(node);
            }
        const Frame without = drawn();
        for (gx::Node* node : hidden)
            node->setVisible(true);
        size_t changed = 0;
        for (size_t i : pixels)
            changed += !gxtest::near(with[i], without[i], tolerance);
        return changed;
    }

    // The finger moves from `from` to `to` as a slow hand moves it: in
    // steps of ten units, fifty units a frame.
    void slide(gx::Vec2 from, gx::Vec2 to)
    {
        const int moves = std::max(1, static_cast<int>(from.distance(to) / 10.0f));
        for (int m = 1; m <= moves; ++m) {
            move(from + (to - from) * (static_cast<float>(m) / static_cast<float>(moves)));
            if (m % 5 == 0 || m == moves)
                tick();
        }
    }

    // The player at `drag`'s step once the step takes input and its
    // explanation has come in; null, with a failure, when it does not get
    // there. A downloaded lesson is unpacked where a download puts it.
    LessonPlayer* atDragStep(const DragStep& drag)
    {
        if (stepData(drag.lesson).empty()) {
            ADD_FAILURE() << "the lesson has no step data";
            return nullptr;
        }
        LessonPlayer* p = start(drag.lesson);
        if (!p) {
            ADD_FAILURE() << "the player does not start";
            return nullptr;
        }
        if (drag.step > 1)
            p->showStepAt(drag.step);
        gx::Node* bubble = p->contentLayer()->getChildByTag(LessonPlayer::kTipBubbleTag);
        if (!waitForInput() || !bubble ||
            !runUntil([bubble] { return bubble->getNumberOfRunningActions() == 0; }, 5.0f)) {
            ADD_FAILURE() << "the step does not wait for its drag with its explanation shown";
            return nullptr;
        }
        return p;
    }

    // The nodes that show the drag now: the drag image and the spare sprite
    // of image-file frames, those shown.
    std::vector<gx::Node*> dragShown() const
    {
        std::vector<gx::Node*> nodes;
        for (int tag : {LessonPlayer::kDragImageTag, LessonPlayer::kSpareTag}) {
            gx::Node* node = player()->contentLayer()->getChildByTag(tag);
            if (node && node->isVisible() && node->getOpacity() > 0)
                nodes.push_back(node);
        }
        return nodes;
    }

    // Xcode, Run in the Simulator, at `step` on a screen of `w` x `h`.
    LessonPlayer* runInTheSimulatorAt(int step, int w, int h)
    {
        openScreen(static_cast<float>(w), static_cast<float>(h));
        LessonPlayer* p = start(LessonRef{1, 1, 3});
        if (p)
            p->showStepAt(step);
        return p;
    }
};

// Design sizes where the lesson's pictures are drawn scaled: the tablet's
// and a phone's.
constexpr std::array<int, 2> kScaledSizes[] = {{2224, 1668}, {2436, 1125}};

// The tablet's and the phone's design sizes, where the simulated device is
// drawn bigger and smaller than its pictures.
const std::array<int, 2> kTabletAndPhone[] = {{2224, 1668}, {1334, 750}};

TEST_F(DragImageTest, WhatTheLearnerDragsIsDrawnOnceAndStaysInSightAlongTheDrag)
{
    const std::vector<DragStep> drags = dragSteps();
    ASSERT_FALSE(drags.empty()) << "the package and the site have no drag step";
    for (const auto& size : kSizes) {
        openScreen(size[0], size[1]);
        LessonPlayer* p = nullptr;
        const DragStep* previous = nullptr;
        for (const DragStep& drag : drags) {
            SCOPED_TRACE(gx::StringUtils::format("%.0f x %.0f, lesson %d:%d:%d step %d", size[0], size[1],
                                                 drag.lesson.course, drag.lesson.chapter, drag.lesson.lesson,
                                                 drag.step));
            // A lesson with two drags plays both in one player.
            const bool sameLesson = previous && p == player() && previous->lesson.course == drag.lesson.course &&
                                    previous->lesson.chapter == drag.lesson.chapter &&
                                    previous->lesson.lesson == drag.lesson.lesson;
            previous = &drag;
            if (!sameLesson)
                p = start(drag.lesson);
            ASSERT_NE(p, nullptr);
            if (drag.step > 1)
                p->showStepAt(drag.step);
            ASSERT_TRUE(waitForInput());
            gx::Node* content = p->contentLayer();
            // What the player draws to explain the step: the tip bubble
            // and the hand that shows the drag's way.
            const std::vector<gx::Node*> explaining = {content->getChildByTag(LessonPlayer::kTipBubbleTag),
                                                       content->getChildByTag(LessonPlayer::kHandTag)};
            ASSERT_NE(explaining[0], nullptr);
            ASSERT_NE(explaining[1], nullptr);
            // A drag image shown as the step begins stands for the thing
            // itself: the screen beneath it does not draw the same picture
            // (a crop of the screen around the thing differs from it at
            // least where the thing is left out).
            const std::vector<gx::Node*> shownAtStart = dragShown();
            if (!shownAtStart.empty()) {
                const Pixels image = drawnAlone(shownAtStart);
                // What the player draws over the lesson's screen is not
                // looked at here: the bubble, the hand and the stars.
                std::vector<gx::Node*> over = explaining;
                for (int tag = LessonPlayer::kFirstStarTag; tag <= LessonPlayer::kBarTag; ++tag)
                    over.push_back(content->getChildByTag(tag));
                std::vector<gx::Node*> hidden;
                for (gx::Node* node : over)
                    if (node && node->isVisible()) {
                        node->setVisible(false);
                        hidden.push_back(node);
                    }
                const size_t changed = changedBy(shownAtStart, image, 16);
                for (gx::Node* node : hidden)
                    node->setVisible(true);
                EXPECT_GE(changed * 50, image.size())
                    << "the step's screen draws what the drag image shows: it stands twice once the finger moves ("
                    << changed << " of " << image.size() << " pixels differ without the image)";
            }
            // Where a drag moves nothing of its own, what the learner drags
            // is the screen's, where the drag starts (its star blinks: its
            // pixels at full opacity).
            gx::Node* star = content->getChildByTag(LessonPlayer::kFirstStarTag);
            ASSERT_NE(star, nullptr);
            const uint8_t blink = star->getOpacity();
            star->setOpacity(255);
            const Pixels start = drawnAlone({star});
            star->setOpacity(blink);
            gx::Vec2 from, to;
            ASSERT_TRUE(pressDragStart(&from, &to)) << "the drag's stars are drawn";

            gx::Vec2 at = from;
            for (const float way : {0.25f, 0.5f, 0.75f}) {
                SCOPED_TRACE(gx::StringUtils::format("at %.0f %% of the drag", way * 100));
                const gx::Vec2 next = from + (to - from) * way;
                slide(at, next);
                at = next;
                const std::vector<gx::Node*> shown = dragShown();
                const Pixels thing = shown.empty() ? start : drawnAlone(shown);
                ASSERT_FALSE(thing.empty()) << "nothing shows what the learner drags";
                const size_t covered = changedBy(explaining, thing);
                EXPECT_LE(covered * 10, thing.size())
                    << "the tip bubble and the hand cover " << covered << " of the " << thing.size()
                    << " pixels of what the learner drags";
            }
            slide(at, to);
            end(to);
            EXPECT_TRUE(runUntil([p, &drag] { return p->currentStep() == drag.step + 1; }, 5.0f))
                << "the drag completes its step";
        }
    }
}

// Writes a frame drawn at one pixel a unit (rows bottom-up) as a PNG file,
// to look at.
void writePicture(const Frame& frame, int w, int h, const std::string& path)
{
    std::vector<uint8_t> rgb;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const gxtest::Pixel& p = frame[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    const std::vector<uint8_t> png = gxtest::encodePng(w, h, PNG_COLOR_TYPE_RGB, rgb);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// After a failure, writes the frame (drawn at one pixel a unit) to `path`
// to look at, and names it.
void keepOnFailure(const Frame& frame, int w, int h, const std::string& path)
{
    if (!::testing::Test::HasFailure())
        return;
    writePicture(frame, w, h, path);
    ADD_FAILURE() << "the frame is " << path;
}

// The simulated device's screen as a sprite draws it on a scene drawn at
// one pixel a unit (rows bottom-up, `width` pixels a row): where its
// corners' cut and its island lie. The device's screen is 306 units wide,
// its corners of 42; its island, 92 x 27, lies 11 below its top, in its
// middle.
struct PlacedScreen {
    gx::Vec2 low, high;  // lower left and upper right corners
    int width = 0;

    PlacedScreen(gx::Vec2 lowerLeft, gx::Vec2 upperRight, int frameWidth)
        : low(lowerLeft), high(upperRight), width(frameWidth)
    {
    }
    // Where a sprite of the screen at its own size lies.
    PlacedScreen(gx::Node* sprite, int frameWidth) : width(frameWidth)
    {
        const gx::Rect box = sprite->getBoundingBox();
        low = sprite->getParent()->convertToWorldSpace(box.origin);
        high = sprite->getParent()->convertToWorldSpace(box.origin + gx::Vec2(box.size.width, box.size.height));
    }
    float unit() const { return (high.x - low.x) / 306.0f; }
    gx::Vec2 island() const { return {(low.x + high.x) / 2, high.y - 24.5f * unit()}; }
    // Just outside the island's upper left rounded corner, within its
    // rectangle.
    gx::Vec2 besideIsland() const { return {low.x + 108.5f * unit(), high.y - 12.5f * unit()}; }
    size_t at(gx::Vec2 point) const
    {
        return static_cast<size_t>(std::lround(point.y)) * static_cast<size_t>(width) +
               static_cast<size_t>(std::lround(point.x));
    }
    // Well inside each corner's cut, what lies beneath shows: the pixels
    // of `with` there are those of `without`.
    void expectCornersShowWhatLiesBeneath(const Frame& with, const Frame& without) const
    {
        const float in = 42.0f * unit() * 0.15f;
        for (const float x : {low.x + in, high.x - in})
            for (const float y : {low.y + in, high.y - in}) {
                const size_t i = at(gx::Vec2(x, y));
                EXPECT_TRUE(gxtest::near(with[i], without[i], 8))
                    << "at (" << x << ", " << y << ") the screen shows " << with[i] << " over " << without[i];
            }
    }
};

bool dark(const gxtest::Pixel& c)
{
    return c.r < 40 && c.g < 40 && c.b < 40;
}

bool light(const gxtest::Pixel& c)
{
    return c.r > 215 && c.g > 215 && c.b > 215;
}

// The app's screen swiped up to the Home Screen shrinks as the screen alone:
// where its rounded corners are, the Home Screen beneath shows, not the
// device's black edge that lay around them, and where its island would be,
// the app's screen shows. The device's own island stays over it where it
// is, before the swipe as along it.
TEST_F(DragImageTest, AScreenSwipedHomeShrinksWithItsRoundedCornersAlone)
{
    for (const auto& size : kTabletAndPhone) {
        const int w = size[0];
        const int h = size[1];
        SCOPED_TRACE(gx::StringUtils::format("%d x %d", w, h));
        // Back to the Home Screen.
        LessonPlayer* p = runInTheSimulatorAt(5, w, h);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitForInput());
        gx::Node* image = p->contentLayer()->getChildByTag(LessonPlayer::kDragImageTag);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(image->isVisible());
        const auto keep = [&](const Frame& frame, const char* name) {
            keepOnFailure(frame, w, h, folder + gx::StringUtils::format("/swipe-home-%s-%dx%d.png", name, w, h));
        };

        // Before the swipe the app's screen lies whole over the device's,
        // the island over it.
        const PlacedScreen whole(image, w);
        const gx::Vec2 island = whole.island();
        const Frame before = drawnToTexture(running(), w, h);
        ASSERT_EQ(before.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
        EXPECT_TRUE(dark(before[whole.at(island)])) << "before the swipe the island shows " << before[whole.at(island)];
        const gx::Vec2 beside = whole.besideIsland();
        EXPECT_TRUE(light(before[whole.at(beside)])) << "beside the island shows " << before[whole.at(beside)];
        keep(before, "before");

        gx::Vec2 from, to;
        ASSERT_TRUE(pressDragStart(&from, &to));
        const gx::Vec2 half = from + (to - from) * 0.5f;
        slide(from, half);
        ASSERT_TRUE(image->isVisible());

        // Drawn at one pixel a design unit, so that the corners' few pixels
        // are there to look at.
        const Frame with = drawnToTexture(running(), w, h);
        image->setVisible(false);
        const Frame without = drawnToTexture(running(), w, h);
        image->setVisible(true);
        ASSERT_EQ(with.size(), before.size());
        ASSERT_EQ(without.size(), with.size());

        // The shrunk screen: where its corners are cut, the Home Screen.
        const PlacedScreen shrunk(image, w);
        ASSERT_GT(42.0f * shrunk.unit(), 10.0f);
        shrunk.expectCornersShowWhatLiesBeneath(with, without);
        // Its bottom edge stays under the finger, the app's screen drawn
        // to it.
        EXPECT_NEAR(shrunk.low.y, half.y, 1.0f) << "the finger holds the bottom edge";
        const size_t bottom = shrunk.at(gx::Vec2((shrunk.low.x + shrunk.high.x) / 2, shrunk.low.y + 2));
        EXPECT_FALSE(gxtest::near(with[bottom], without[bottom], 8)) << "the shrunk screen is drawn";
        // One island: the device's where it was, the shrunk screen's own
        // white where an island would lie over it.
        EXPECT_TRUE(dark(with[whole.at(island)])) << "the device's island shows " << with[whole.at(island)];
        EXPECT_TRUE(gxtest::near(with[whole.at(island)], without[whole.at(island)], 8));
        EXPECT_TRUE(light(with[shrunk.at(shrunk.island())]))
            << "the shrunk screen shows " << with[shrunk.at(shrunk.island())] << " where an island would lie over it";
        keep(with, "half");
        end(half);
    }
}

// The app's screen opening from its icon as the app runs grows as the
// screen alone too: half grown, its corners show the Home Screen beneath and
// it carries no island; grown whole over the device's screen, the device's
// island lies over it, and nothing of the picture's rectangle around it.
TEST_F(DragImageTest, AnAppOpeningFromItsIconGrowsAsItsScreenAlone)
{
    for (const auto& size : kTabletAndPhone) {
        const int w = size[0];
        const int h = size[1];
        SCOPED_TRACE(gx::StringUtils::format("%d x %d", w, h));
        // The build and the run.
        LessonPlayer* p = runInTheSimulatorAt(4, w, h);
        ASSERT_NE(p, nullptr);
        gx::SpriteFrame* app =
            gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(p->lessonData()->animation(4).text("moniqiScreen"));
        ASSERT_NE(app, nullptr) << "the app's screen is not a frame of the lesson's sheets";
        gx::Sprite* screen = nullptr;
        const auto opening = [&] {
            for (gx::Node* child : p->contentLayer()->getChildren()) {
                auto* sprite = dynamic_cast<gx::Sprite*>(child);
                if (sprite && sprite->isVisible() && sprite->isFrameDisplayed(app))
                    screen = sprite;
            }
            return screen != nullptr;
        };
        ASSERT_TRUE(runUntil(opening, 10.0f)) << "the app's screen never opens";
        const auto keep = [&](const Frame& frame, const char* name) {
            keepOnFailure(frame, w, h, folder + gx::StringUtils::format("/app-opens-%s-%dx%d.png", name, w, h));
        };

        // Half way: the screen grows for 0.3 s, about its middle.
        tick(0.15f);
        ASSERT_GT(screen->getNumberOfRunningActions(), 0u);
        const gx::Vec2 middle = screen->getParent()->convertToWorldSpace(screen->getPosition());
        const float halfScale = screen->getScaleY();
        const Frame with = drawnToTexture(running(), w, h);
        screen->setVisible(false);
        const Frame without = drawnToTexture(running(), w, h);
        screen->setVisible(true);
        ASSERT_EQ(with.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
        ASSERT_EQ(without.size(), with.size());
        ASSERT_TRUE(runUntil([&] { return screen->getNumberOfRunningActions() == 0; }, 5.0f));
        const Frame grown = drawnToTexture(running(), w, h);
        ASSERT_EQ(grown.size(), with.size());

        // Grown whole, it is the device's screen: 306 x 664 design units,
        // from 514 to 820 across and 43 to 707 up.
        Global* global = Global::getInstance();
        const auto onScene = [&](float x, float y) {
            return p->contentLayer()->convertToWorldSpace(global->scaleToScreen(gx::Vec2(x, y)));
        };
        const PlacedScreen whole(onScene(514, 43), onScene(820, 707), w);
        EXPECT_TRUE(dark(grown[whole.at(whole.island())])) << "the island shows " << grown[whole.at(whole.island())];
        EXPECT_TRUE(light(grown[whole.at(whole.besideIsland())]))
            << "beside the island shows " << grown[whole.at(whole.besideIsland())];
        // Half grown, the same about its middle.
        const float share = halfScale / screen->getScaleY();
        ASSERT_LT(share, 0.9f);
        const gx::Vec2 reach = (whole.high - whole.low) * (share / 2);
        const PlacedScreen growing(middle - reach, middle + reach, w);
        ASSERT_GT(42.0f * growing.unit(), 10.0f);
        growing.expectCornersShowWhatLiesBeneath(with, without);
        EXPECT_TRUE(light(with[growing.at(growing.island())]))
            << "the growing screen shows " << with[growing.at(growing.island())] << " where an island would lie";
        keep(with, "half");
        keep(grown, "whole");
    }
}

// A drag let go short of its end completes nothing: the explanation and the
// hand that shows the way come back for the next try.
TEST_F(DragImageTest, ADragLetGoShortOfItsEndBringsTheExplanationBack)
{
    // Xcode's Library: "Button" dragged into the code.
    LessonPlayer* p = atDragStep(DragStep{{1, 4, 1}, 2});
    ASSERT_NE(p, nullptr);
    gx::Node* content = p->contentLayer();
    gx::Node* bubble = content->getChildByTag(LessonPlayer::kTipBubbleTag);
    gx::Node* hand = content->getChildByTag(LessonPlayer::kHandTag);
    ASSERT_TRUE(bubble && hand);
    const gx::Vec2 shownAt = bubble->getPosition();
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_GT(hand->getNumberOfRunningActions(), 0) << "the hand shows the drag's way";

    gx::Vec2 from, to;
    ASSERT_TRUE(pressDragStart(&from, &to));
    const gx::Vec2 half = from + (to - from) * 0.5f;
    slide(from, half);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_FALSE(hand->isVisible());
    EXPECT_EQ(hand->getNumberOfRunningActions(), 0);

    end(half);
    tick();
    EXPECT_EQ(p->currentStep(), 2);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->getPosition(), shownAt);
    gx::Node* label = bubble->getChildByTag(LessonPlayer::kTipLabelTag);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(runUntil([bubble, label] { return bubble->getOpacity() == 255 && label->getOpacity() == 255; }, 5.0f))
        << "the explanation fades back in";
    EXPECT_GT(hand->getNumberOfRunningActions(), 0) << "the hand shows the way again";
}

// What a drag step shows before the finger takes it, and again once a drag
// is let go without effect: the drag image (its frame, place, size and
// opacity), the spare sprite of image-file frames, the markers and the
// explanation bubble.
std::string dragStepState(gx::Node* content)
{
    std::string state;
    const auto* image = dynamic_cast<const gx::Sprite*>(content->getChildByTag(LessonPlayer::kDragImageTag));
    if (image) {
        const gx::Rect& rect = image->getTextureRect();
        state += gx::StringUtils::format(
            "image %s at (%.1f, %.1f) anchor (%.2f, %.2f) scale (%.3f, %.3f) opacity %d frame %u (%.0f, %.0f, %.0f, "
            "%.0f); ",
            image->isVisible() ? "shown" : "hidden", image->getPositionX(), image->getPositionY(),
            image->getAnchorPoint().x, image->getAnchorPoint().y, image->getScaleX(), image->getScaleY(),
            image->getOpacity(), image->getTexture() ? image->getTexture()->getName() : 0u, rect.origin.x,
            rect.origin.y, rect.size.width, rect.size.height);
    }
    const gx::Node* spare = content->getChildByTag(LessonPlayer::kSpareTag);
    state += spare && spare->isVisible() ? "spare shown; markers" : "spare hidden; markers";
    for (int tag = LessonPlayer::kFirstStarTag; tag <= LessonPlayer::kBarTag; ++tag) {
        const gx::Node* marker = content->getChildByTag(tag);
        if (marker && marker->isVisible())
            state += " " + std::to_string(tag);
    }
    const gx::Node* bubble = content->getChildByTag(LessonPlayer::kTipBubbleTag);
    if (bubble && bubble->isVisible())
        state += gx::StringUtils::format("; bubble at (%.1f, %.1f)", bubble->getPositionX(), bubble->getPositionY());
    return state;
}

// A drag let go on the show-panel button opens the panel and completes
// nothing: the step comes back under the panel as before the drag.
TEST_F(DragImageTest, ADragLetGoOnThePanelButtonComesBackUnderThePanel)
{
    Global* global = Global::getInstance();
    LessonPlayer* p = atDragStep(DragStep{{1, 4, 1}, 2});
    ASSERT_NE(p, nullptr);
    gx::Node* content = p->contentLayer();
    gx::Node* hand = content->getChildByTag(LessonPlayer::kHandTag);
    ASSERT_NE(hand, nullptr);
    const std::string before = dragStepState(content);

    gx::Vec2 from, to;
    ASSERT_TRUE(pressDragStart(&from, &to));
    const gx::Vec2 half = from + (to - from) * 0.5f;
    const gx::Vec2 button = centreOf(p->getChildByTag(LessonPlayer::kShowPanelTag));
    slide(from, half);
    slide(half, button);
    end(button);
    tick();
    EXPECT_EQ(global->panelOpen, 1);
    EXPECT_EQ(p->currentStep(), 2);
    EXPECT_EQ(dragStepState(content), before);

    run(0.5f);
    tap(gx::Vec2(width / 2, height / 3));
    ASSERT_TRUE(runUntil([global] { return global->panelOpen == 0; }, 2.0f));
    EXPECT_GT(hand->getNumberOfRunningActions(), 0) << "the hand shows the way again";
    tap(gx::Vec2(40, 40));
    run(1.0f);
    EXPECT_EQ(p->currentStep(), 2);
    EXPECT_EQ(dragStepState(content), before);
}

// A drag lifted short of its end, or taken back by the host in the middle
// or at its end (the window lost the focus): the step is left as it was
// before the touch, and only a drag to the end completes it.
TEST_F(DragImageTest, ADragLetGoOrTakenBackLeavesTheStepAsBeforeIt)
{
    const struct {
        const char* name;
        DragStep drag;
        // Half way is short of the last star; the switch's two stars lie
        // within one finger's reach, so half way already passes both.
        bool shortAtHalf;
    } cases[] = {
        {"frames of the lesson's sheet (Library)", {{1, 4, 1}, 2}, true},
        {"frames of a downloaded lesson (a slider in the preview)", {{2, 6, 1}, 3}, true},
        {"an image kept in its bounds (the Dynamic Type slider)", {{1, 4, 2}, 5}, true},
        {"an image dragged freely (a switch)", {{4, 8, 2}, 5}, false},
        {"an image that shrinks (the Simulator's app to the Home Screen)", {{1, 1, 3}, 5}, true},
        {"an image that fades in (a selection in the code)", {{3, 5, 2}, 2}, true},
    };
    const struct {
        const char* name;
        float way;
        bool takenBack;
    } ways[] = {
        {"lifted at half", 0.5f, false},
        {"taken back at half", 0.5f, true},
        {"taken back at the end", 1.0f, true},
    };
    // Where nothing of any of these steps is drawn.
    const gx::Vec2 empty(40, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LessonPlayer* p = atDragStep(c.drag);
        ASSERT_NE(p, nullptr);
        gx::Node* content = p->contentLayer();
        gx::Node* bubble = content->getChildByTag(LessonPlayer::kTipBubbleTag);
        gx::Node* hand = content->getChildByTag(LessonPlayer::kHandTag);
        ASSERT_TRUE(bubble && hand);
        const std::string before = dragStepState(content);
        ASSERT_NE(before.find("bubble"), std::string::npos) << before;
        ASSERT_GT(hand->getNumberOfRunningActions(), 0) << "the hand shows the drag's way";

        for (const auto& w : ways) {
            SCOPED_TRACE(w.name);
            if (!w.takenBack && !c.shortAtHalf)
                continue;
            gx::Vec2 from, to;
            ASSERT_TRUE(pressDragStart(&from, &to));
            const gx::Vec2 at = from + (to - from) * w.way;
            slide(from, at);
            ASSERT_NE(dragStepState(content), before) << "the drag is under way";
            if (w.takenBack)
                cancel(at);
            else
                end(at);
            tick();
            EXPECT_EQ(p->currentStep(), c.drag.step);
            EXPECT_EQ(dragStepState(content), before);
            EXPECT_GT(hand->getNumberOfRunningActions(), 0) << "the hand shows the way again";
            EXPECT_TRUE(runUntil([bubble] { return bubble->getOpacity() == 255; }, 5.0f))
                << "the explanation fades back in";

            // A tap on an empty place completes nothing and changes nothing.
            tap(empty);
            run(1.0f);
            EXPECT_EQ(p->currentStep(), c.drag.step);
            EXPECT_EQ(dragStepState(content), before);
        }

        // The step still takes its drag.
        gx::Vec2 from, to;
        ASSERT_TRUE(pressDragStart(&from, &to));
        slide(from, to);
        end(to);
        EXPECT_TRUE(runUntil([p, &c] { return p->currentStep() == c.drag.step + 1; }, 5.0f))
            << "the drag completes its step";
    }
}

// After a let-go, a lift short of its end, a touch the host takes back or a
// tap beside the drag, every drag step is drawn as before the touch, pixel
// for pixel, at one pixel a design unit, on sizes where the lesson's
// pictures are drawn scaled (a picture's filtering shows there, that of
// whatever shares its texture included). No time passes between the frames
// compared, so that only what the touch left can differ; the explanation
// and the hand, which come back fading in, are left out of both.
TEST_F(DragImageTest, ADragLetGoIsDrawnAsBeforeTheTouchAtScaledSizes)
{
    const std::vector<DragStep> drags = dragSteps();
    ASSERT_FALSE(drags.empty()) << "the package and the site have no drag step";
    for (const auto& size : kScaledSizes) {
        const int w = size[0];
        const int h = size[1];
        openScreen(static_cast<float>(w), static_cast<float>(h));
        for (const DragStep& drag : drags) {
            const std::string where = gx::StringUtils::format("%dx%d-%d-%d-%d-step%d", w, h, drag.lesson.course,
                                                              drag.lesson.chapter, drag.lesson.lesson, drag.step);
            SCOPED_TRACE(where);
            LessonPlayer* p = atDragStep(drag);
            ASSERT_NE(p, nullptr);
            gx::Node* content = p->contentLayer();
            const std::vector<gx::Node*> explaining = {content->getChildByTag(LessonPlayer::kTipBubbleTag),
                                                       content->getChildByTag(LessonPlayer::kHandTag)};
            const auto screen = [&] {
                std::vector<bool> shown;
                for (gx::Node* node : explaining) {
                    shown.push_back(node && node->isVisible());
                    if (node)
                        node->setVisible(false);
                }
                const Frame drawn = drawnToTexture(running(), w, h);
                for (size_t i = 0; i < explaining.size(); ++i)
                    if (explaining[i])
                        explaining[i]->setVisible(shown[i]);
                return drawn;
            };
            const Frame before = screen();
            ASSERT_EQ(before.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
            enum class Way { TappedElsewhere, TakenBack, Lifted };
            // The tap first, before any drag of the player; the lift last:
            // it may complete the step.
            const struct {
                const char* name;
                Way way;
            } ways[] = {{"a tap where nothing is drawn", Way::TappedElsewhere},
                        {"taken back at half", Way::TakenBack},
                        {"lifted at half", Way::Lifted}};
            for (const auto& way : ways) {
                SCOPED_TRACE(way.name);
                const gx::Vec2 from = drawnMarker(LessonPlayer::kFirstStarTag, gx::Vec2(-1, -1));
                const gx::Vec2 to = drawnMarker(LessonPlayer::kFirstStarTag + 1, gx::Vec2(-1, -1));
                ASSERT_TRUE(from.x >= 0 && to.x >= 0) << "the drag's stars are drawn";
                const gx::Vec2 half = from + (to - from) * 0.5f;
                if (way.way == Way::TappedElsewhere) {
                    tap(gx::Vec2(40, 40));
                } else {
                    begin(from);
                    for (int m = 0; m <= 10; ++m)
                        move(from + (half - from) * (static_cast<float>(m) / 10.0f));
                    if (way.way == Way::TakenBack)
                        cancel(half);
                    else
                        end(half);
                }
                if (p->currentStep() != drag.step) {
                    // Both stars within the finger's reach at half: the
                    // lift completes the step; there is no let-go to see.
                    ASSERT_EQ(way.way, Way::Lifted);
                    continue;
                }
                const Frame after = screen();
                ASSERT_EQ(after.size(), before.size());
                size_t differ = 0;
                for (size_t i = 0; i < before.size(); ++i)
                    differ += after[i] != before[i];
                const std::string frames =
                    folder + "/let-go-" + where + "-" + std::to_string(static_cast<int>(way.way));
                if (differ != 0) {
                    writePicture(before, w, h, frames + "-before.png");
                    writePicture(after, w, h, frames + "-after.png");
                }
                EXPECT_EQ(differ, 0u) << "pixels drawn otherwise than before the touch (the frames: " << frames
                                      << "-before.png, -after.png)";
            }
        }
    }
}

}  // namespace drag_image_test
}  // namespace playertest
