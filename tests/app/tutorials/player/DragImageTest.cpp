// A drag step that shows its drag image as it begins: the image is what the
// learner sees move (its step's screen often leaves the dragged thing out),
// so while the finger drags it the image is drawn, on the phone and on the
// tablet, in the package's lessons and the site's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "core/CourseModel.h"
#include "core/Global.h"
#include "core/ZipExtractor.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "scene/Layer.h"
#include "support/GLTestContext.h"
#include "tutorials/steps/StepAnimation.h"

namespace playertest {
namespace drag_image_test {

struct ShownDrag {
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

// Every step of the package and the site that drags its drag image from one
// star to another and shows the image as it begins ("dragOpacity" fades its
// image in with the finger and is played elsewhere).
std::vector<ShownDrag> shownDrags()
{
    std::vector<ShownDrag> found;
    const CourseModel& model = Global::getInstance()->courseModel();
    for (int course = 1; course <= CourseModel::kCourseCount; ++course)
        for (int chapter = 1; chapter <= CourseModel::kCommonChapters + 1; ++chapter)
            for (int lesson = 1; lesson <= model.lessonCount(course, chapter); ++lesson) {
                const LessonRef ref{course, chapter, lesson};
                const gx::ValueMap data = stepData(ref);
                if (!data.count("animation") || !data.count("location"))
                    continue;
                const gx::ValueVector& animations = data.at("animation").asValueVector();
                const gx::ValueVector& locations = data.at("location").asValueVector();
                for (size_t i = 0; i < animations.size() && i < locations.size(); ++i) {
                    if (animations[i].getType() != gx::Value::Type::MAP)
                        continue;
                    const StepAnimation a(animations[i].asValueMap());
                    const std::string kind = a.text("aniType");
                    if (kind.find("drag") != std::string::npos && kind != "dragOpacity" &&
                        !a.text("dragImage").empty() && a.flag("dragImageVisible") &&
                        locations[i].asValueVector().size() == 2)
                        found.push_back(ShownDrag{ref, static_cast<int>(i) + 1});
                }
            }
    return found;
}

class DragImageTest : public PlayerTest {
protected:
    // The frame as drawn on the test surface.
    static std::vector<gxtest::Pixel> drawnFrame() { return gxtest::GLTestContext::readRect(0, 0, kSurface, kSurface); }
};

TEST_F(DragImageTest, AShownDragImageIsDrawnWhileTheLearnerDragsIt)
{
    const std::vector<ShownDrag> drags = shownDrags();
    ASSERT_FALSE(drags.empty()) << "no drag of the package or the site shows its drag image";
    for (const gx::Size size : {gx::Size(1334, 750), gx::Size(2224, 1668)}) {
        openScreen(size.width, size.height);
        for (const ShownDrag& drag : drags) {
            SCOPED_TRACE(gx::StringUtils::format("%.0f x %.0f, lesson %d:%d:%d step %d", size.width, size.height,
                                                 drag.lesson.course, drag.lesson.chapter, drag.lesson.lesson,
                                                 drag.step));
            LessonPlayer* p = start(drag.lesson);
            ASSERT_NE(p, nullptr);
            if (drag.step > 1)
                p->showStepAt(drag.step);
            ASSERT_TRUE(waitForInput());
            gx::Node* image = p->contentLayer()->getChildByTag(LessonPlayer::kDragImageTag);
            ASSERT_NE(image, nullptr);
            gx::Vec2 from, to;
            ASSERT_TRUE(pressDragStart(&from, &to)) << "the drag's stars are drawn";
            // Where the image lies over a picture of the same (a row slid
            // under its mask over an empty row), the frame is the same
            // without it; along the way it shows.
            int drawn = 0;
            for (const float way : {0.3f, 0.6f, 0.9f}) {
                SCOPED_TRACE(way);
                move(from + (to - from) * way);
                tick();
                EXPECT_TRUE(image->isVisible());
                EXPECT_GT(static_cast<int>(image->getOpacity()), 0);
                const std::vector<gxtest::Pixel> shown = drawnFrame();
                image->setVisible(false);
                frame(0);
                const std::vector<gxtest::Pixel> hidden = drawnFrame();
                image->setVisible(true);
                frame(0);
                drawn += shown != hidden;
            }
            EXPECT_GT(drawn, 0) << "the drag image draws nothing on the frames of the drag";
            move(to);
            tick();
            end(to);
            EXPECT_TRUE(runUntil([p, &drag] { return p->currentStep() == drag.step + 1; }, 5.0f))
                << "the drag completes its step";
        }
    }
}

}  // namespace drag_image_test
}  // namespace playertest
