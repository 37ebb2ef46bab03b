// What the learner drags, at every drag step of the package and the site and
// at every design size: drawn once (the step's screen leaves out what its
// drag image shows moving) and in sight along the whole drag, not under the
// tip bubble. "In sight" is measured on the frames as drawn: of the pixels
// the dragged thing draws, the share that the bubble covers, at a quarter,
// half and three quarters of a slow drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "core/CourseModel.h"
#include "core/Global.h"
#include "core/ZipExtractor.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "scene/Camera.h"
#include "scene/Layer.h"
#include "support/GLTestContext.h"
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
        const Frame blank = drawn();
        for (gx::Node* node : nodes)
            node->setVisible(std::find(hidden.begin(), hidden.end(), node) != hidden.end());
        hideAllBut(content, nodes);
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
    // between the frame as drawn and the frame with `node` hidden.
    size_t changedBy(gx::Node* node, const Pixels& pixels, int tolerance = 0)
    {
        const Frame with = drawn();
        node->setVisible(false);
        const Frame without = drawn();
        node->setVisible(true);
        size_t changed = 0;
        for (size_t i : pixels)
            changed += !gxtest::near(with[i], without[i], tolerance);
        return changed;
    }

    // The finger moves from `from` to `to` as a slow hand moves it: ten
    // units a frame.
    void slide(gx::Vec2 from, gx::Vec2 to)
    {
        const int moves = std::max(1, static_cast<int>(from.distance(to) / 10.0f));
        for (int m = 1; m <= moves; ++m) {
            move(from + (to - from) * (static_cast<float>(m) / static_cast<float>(moves)));
            tick();
        }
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
};

TEST_F(DragImageTest, WhatTheLearnerDragsIsDrawnOnceAndStaysInSightAlongTheDrag)
{
    const std::vector<DragStep> drags = dragSteps();
    ASSERT_FALSE(drags.empty()) << "the package and the site have no drag step";
    for (const auto& size : kSizes) {
        openScreen(size[0], size[1]);
        for (const DragStep& drag : drags) {
            SCOPED_TRACE(gx::StringUtils::format("%.0f x %.0f, lesson %d:%d:%d step %d", size[0], size[1],
                                                 drag.lesson.course, drag.lesson.chapter, drag.lesson.lesson,
                                                 drag.step));
            LessonPlayer* p = start(drag.lesson);
            ASSERT_NE(p, nullptr);
            if (drag.step > 1)
                p->showStepAt(drag.step);
            ASSERT_TRUE(waitForInput());
            gx::Node* content = p->contentLayer();
            gx::Node* bubble = content->getChildByTag(LessonPlayer::kTipBubbleTag);
            ASSERT_NE(bubble, nullptr);
            // A drag image shown as the step begins stands for the thing
            // itself: the screen beneath it does not draw the same picture
            // (a crop of the screen around the thing differs from it at
            // least where the thing is left out).
            const std::vector<gx::Node*> shownAtStart = dragShown();
            if (!shownAtStart.empty()) {
                const Pixels image = drawnAlone(shownAtStart);
                // What the player draws over the lesson's screen is not
                // looked at here: the bubble, the hand and the stars.
                std::vector<gx::Node*> over = {bubble, content->getChildByTag(LessonPlayer::kHandTag)};
                for (int tag = LessonPlayer::kFirstStarTag; tag <= LessonPlayer::kBarTag; ++tag)
                    over.push_back(content->getChildByTag(tag));
                std::vector<bool> wasVisible;
                for (gx::Node* node : over) {
                    wasVisible.push_back(node && node->isVisible());
                    if (node)
                        node->setVisible(false);
                }
                size_t changed = 0;
                for (gx::Node* node : shownAtStart)
                    changed += changedBy(node, image, 16);
                for (size_t i = 0; i < over.size(); ++i)
                    if (over[i])
                        over[i]->setVisible(wasVisible[i]);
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
                const size_t covered = bubble->isVisible() ? changedBy(bubble, thing) : 0;
                EXPECT_LE(covered * 10, thing.size())
                    << "the tip bubble covers " << covered << " of the " << thing.size()
                    << " pixels of what the learner drags";
            }
            slide(at, to);
            end(to);
            EXPECT_TRUE(runUntil([p, &drag] { return p->currentStep() == drag.step + 1; }, 5.0f))
                << "the drag completes its step";
        }
    }
}

}  // namespace drag_image_test
}  // namespace playertest
