// The tip-fit check on a small lesson: explanations that fit the bubble pass,
// one too long for it, one that runs into the bubble's button, and the texts
// the bubble never shows (the closing screen, the speech hints) are left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TipFitCheck.h"

namespace tip_fit_check_test {

using lessonkit::Lesson;
using lessonkit::Step;
using lessonkit::Target;

Step step(Target::Kind kind, const std::string& text, int line)
{
    Step s;
    s.line = line;
    s.hasTarget = true;
    s.target.kind = kind;
    s.hasTip = true;
    s.tip.fill(text);
    return s;
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string kShort = "Click the Run button.";
// Three lines at 1334 wide, the last one reaching the bubble's right end,
// where the button stands.
const std::string kThreeFullLines = repeated("Xcode builds apps. ", 4);
const std::string kLong = repeated("The canvas shows the preview of the view you write. ", 8);

std::vector<std::string> problems(const Lesson& lesson, bool downloaded = false)
{
    return rescheck::tipFitProblems("lessons/demo.lesson", "course 2 chapter 1 lesson 1", lesson, downloaded);
}

TEST(TipFitCheck, NamesTheTextsThatDoNotFitTheBubble)
{
    Lesson lesson;
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 10));
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 20));
    lesson.steps.back().tip[1] = kLong;  // English
    lesson.steps.push_back(step(Target::Kind::Tap, kThreeFullLines, 30));
    lesson.steps.push_back(step(Target::Kind::TipButton, kShort, 40));
    lesson.steps.push_back(step(Target::Kind::TipButton, kShort, 50));
    lesson.steps.back().tip[3] = kThreeFullLines;  // German
    // The Chinese text's speech hints are not shown.
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 60));
    lesson.steps.back().tip[0] = "点击运行按钮。||" + repeated("运行,yun2 xing2|", 40);
    // The closing screen shows no bubble.
    Step closing = step(Target::Kind::Tap, kLong, 70);
    closing.closing = true;
    closing.hasTarget = false;
    lesson.steps.push_back(closing);

    const std::vector<std::string> lines = problems(lesson);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("lessons/demo.lesson:20: course 2 chapter 1 lesson 1 step 2 (en): the tip does not "
                             "fit its bubble at design width 1334, 1792, 2208, ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" lines, "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("lessons/demo.lesson:50: course 2 chapter 1 lesson 1 step 5 (de): the tip runs into "
                             "the bubble's button at design width 1334",
                             0),
              0u)
        << lines[1];
}

TEST(TipFitCheck, TextsThatFitPassAtEveryWidthInBothPlayers)
{
    Lesson lesson;
    lesson.steps.push_back(step(Target::Kind::Tap, kThreeFullLines, 10));
    lesson.steps.push_back(step(Target::Kind::TipButton, kShort, 20));
    lesson.steps.push_back(step(Target::Kind::Keys, "按 ⌘R 运行应用，⌘. 停止运行。", 30));
    for (bool downloaded : {false, true})
        EXPECT_TRUE(problems(lesson, downloaded).empty()) << ::testing::PrintToString(problems(lesson, downloaded));
}

}  // namespace tip_fit_check_test
