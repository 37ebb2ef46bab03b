// The curriculum check: chapters short of lessons, a curriculum short of
// lessons, and kinds of animation, target, key and drag no lesson uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/resource-check/CurriculumCheck.h"

namespace curriculum_check_test {

using lessonkit::Animation;
using lessonkit::CourseOutline;
using lessonkit::Lesson;
using lessonkit::Step;
using lessonkit::Target;

// One course of the given chapters, each with its number of lessons.
CourseOutline course(const std::vector<int>& lessonsPerChapter)
{
    CourseOutline c;
    c.number = 1;
    c.file = "course1.outline";
    // Runs on across chapters so that lesson names stay unique: counts {2, 1} give lesson1 and
    // lesson2, then lesson3.
    int n = 0;
    for (size_t i = 0; i < lessonsPerChapter.size(); ++i) {
        lessonkit::Chapter chapter;
        // Chapters are numbered from 1, as the expected messages name them.
        chapter.number = int(i + 1);
        for (int l = 0; l < lessonsPerChapter[i]; ++l)
            chapter.lessons.push_back({"lesson" + std::to_string(++n), {}, 0});
        c.chapters.push_back(chapter);
    }
    return c;
}

// Builds a step that always has a target. An empty animation name leaves hasAnimation unset, so
// such a step adds only its target and keys to what the lesson uses.
Step step(Target::Kind kind, const std::string& animation = "", std::vector<std::string> keys = {})
{
    Step s;
    s.hasTarget = true;
    s.target.kind = kind;
    s.target.keys = std::move(keys);
    if (!animation.empty()) {
        s.hasAnimation = true;
        s.animation.kind = animation;
    }
    return s;
}

// A lesson that uses everything the curriculum must use.
Lesson everything()
{
    Lesson l;
    // Order matters here: a case below changes step 4, which is "rotate". These 28 kinds take
    // steps 0 to 27, and the four forms after them take 28 to 31.
    for (const char* kind : {"frameAppend", "frameBlink", "framePng", "framePng2", "rotate", "fadeOut",
                             "fadeInOut", "moveInMask", "moveAndScale", "playAudio", "playBackgroundMusic",
                             "codeCursor", "resumeCanvas", "resumeLivePreview", "runAndStop", "moveSequence",
                             "fadeInAndRotation", "moveInOneSequence", "fadeInSequence", "m1l8_ani1", "progressBar",
                             "dragFrame", "dragFreeInMask", "dragFrameLimit", "dragFree", "dragFreeMask", "dragOpacity",
                             "dragScale"})
        l.steps.push_back(step(Target::Kind::Tap, kind));
    // The builder's forms stand for frame, fadeIn, moniqi and slideAndCursor.
    for (const char* form : {"reveal", "highlight", "run", "type"})
        l.steps.push_back(step(Target::Kind::Tap, form));
    // This is step 32, which the modifier case below reaches by its index. Steps added above this
    // line would shift it.
    l.steps.push_back(step(Target::Kind::Keys, "", {"command", "shift", "alt", "ctrl", "r"}));
    for (Target::Kind k : {Target::Kind::Double, Target::Kind::Long, Target::Kind::Stroke, Target::Kind::TipButton})
        l.steps.push_back(step(k));
    // Must stay the last step, since the exit frames case clears the entries of steps.back(). Its
    // stroke target and dragFrame animation are both used by earlier steps too, so clearing the
    // entries takes away the exit frames and nothing else.
    Step exit = step(Target::Kind::Stroke, "dragFrame");
    exit.animation.entries.push_back({"type", "99", 0});
    l.steps.push_back(exit);
    return l;
}

// Looks for a part of a message, so a test can name just the words that matter to it.
bool has(const std::vector<std::string>& problems, const std::string& text)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST(CurriculumCheckTest, ACompleteCurriculumPasses)
{
    const Lesson l = everything();
    // Ten chapters of ten lessons make exactly the 100 the curriculum needs, so this also checks
    // that the limit itself is enough.
    EXPECT_EQ(rescheck::curriculumProblems({course(std::vector<int>(10, 10))}, {&l}),
              std::vector<std::string>());
}

TEST(CurriculumCheckTest, ChaptersAndTheWholeShortOfLessonsAreNamed)
{
    const Lesson l = everything();
    // Chapter 1 has exactly the two lessons a chapter needs and must not be named. Chapters 2 and
    // 3 fall short, and the total is 2 + 1 + 0 + 3 = 6.
    const auto problems = rescheck::curriculumProblems({course({2, 1, 0, 3})}, {&l});
    EXPECT_TRUE(has(problems, "course1.outline: chapter 2 has 1 lessons, it needs 2"));
    EXPECT_TRUE(has(problems, "course1.outline: chapter 3 has 0 lessons"));
    EXPECT_FALSE(has(problems, "chapter 1 "));
    EXPECT_TRUE(has(problems, "the courses hold 6 lessons, the curriculum needs 100"));
}

TEST(CurriculumCheckTest, EachThingNoLessonUsesIsNamed)
{
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one takes a
        // single thing out of the lesson, and where it puts another in its place, that one is
        // already used elsewhere.
        void (*remove)(Lesson&);
        const char* problem;
    } cases[] = {
        {"a kind", [](Lesson& l) { l.steps[4].animation.kind = "frameAppend"; }, "animation kind \"rotate\""},
        {"a form's kind",
         [](Lesson& l) {
             // The lesson has no step named fadeIn; the highlight form counts for it. Switching
             // that step's animation off must therefore report "fadeIn", not "highlight".
             for (Step& s : l.steps)
                 if (s.animation.kind == "highlight")
                     s.hasAnimation = false;
         },
         "animation kind \"fadeIn\""},
        {"a drag mode",
         [](Lesson& l) {
             // dragFree has a step of its own already, so renaming the step loses dragScale
             // without adding anything new.
             for (Step& s : l.steps)
                 if (s.animation.kind == "dragScale")
                     s.animation.kind = "dragFree";
         },
         "drag mode \"dragScale\""},
        {"a target kind",
         [](Lesson& l) {
             // Tap is the target of the animation steps, so only the long target disappears.
             for (Step& s : l.steps)
                 if (s.target.kind == Target::Kind::Long)
                     s.target.kind = Target::Kind::Tap;
         },
         "a \"long\" target"},
        {"a modifier", [](Lesson& l) { l.steps[32].target.keys = {"command", "shift", "alt", "r"}; }, "modifier key \"ctrl\""},
        {"the exit frames", [](Lesson& l) { l.steps.back().animation.entries.clear(); }, "exit frames"},
    };
    for (const auto& c : cases) {
        // Each case spoils its own copy of the full lesson, so removals don't add up.
        Lesson l = everything();
        // Guards the fixed index 32 used by the modifier case: 28 kinds and 4 forms come before
        // the keys step. If steps are added, this stops the test before a case changes the wrong
        // one.
        ASSERT_EQ(l.steps[32].target.kind, Target::Kind::Keys);
        c.remove(l);
        // The course is large enough to raise no problem about lesson counts, so the one problem
        // expected below can only come from what was removed.
        const auto problems = rescheck::curriculumProblems({course(std::vector<int>(10, 10))}, {&l});
        // Exactly one problem shows that the removal was noticed and that nothing else was
        // reported with it.
        EXPECT_EQ(problems.size(), 1u) << c.what;
        EXPECT_TRUE(has(problems, c.problem)) << c.what;
    }
}

}  // namespace curriculum_check_test
