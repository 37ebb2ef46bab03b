// The tip-fit check on a small lesson: explanations of the length the bubble
// is made for pass at every width in both players (texts the bubble of old,
// five lines of a 320-unit label, refused), longer ones are named with where
// they are and how far they are over, a step with the bubble's button leaves
// the text the room above the button, and the texts the bubble never shows
// (the closing screen, the speech hints) are left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/resource-check/TipFitCheck.h"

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
// About 300 characters, long German words among them.
const std::string kGerman =
    "Int(input) gibt ein Int? zurück, also eine ganze Zahl oder nil. Nicht jede Zeichenkette ist eine Zahl: Aus "
    "„zwölf“ oder einer leeren Eingabe kann Swift keine Zahl machen, deshalb ist das Ergebnis optional. Entpacke es "
    "mit if let, bevor du damit rechnest, sonst meldet der Compiler sofort einen Fehler.";
// 150 Chinese characters and signs.
const std::string kChinese =
    "Int(input) 返回的是 Int?，也就是整数或者 nil。并不是每个字符串都是数字：像“十二”或者空的输入，Swift "
    "无法把它们转换成整数，所以转换可能失败，结果就是可选值。在用它计算之前，先用 if let 解包，否则编译器会立刻报错"
    "。这样写出来的代码更安全，也更容易读懂。点击下一步继续。";
// About 230 characters, for a step with the button.
const std::string kButtonText =
    "Int(input) returns an Int?: an integer or nil. Not every string is a number, so Swift cannot always turn the "
    "text into an integer and the result is optional. Unwrap it with if let before you calculate, or the compiler "
    "reports an error.";
const std::string kTooLong = kGerman + " " + kGerman.substr(0, 120);

std::vector<std::string> problems(const Lesson& lesson, bool downloaded = false)
{
    return rescheck::tipFitProblems("lessons/demo.lesson", "course 2 chapter 1 lesson 1", lesson, downloaded);
}

TEST(TipFitCheck, TextsOfTheBubblesBudgetPassAtEveryWidthInBothPlayers)
{
    // Each of these needs far more than the five lines of old.
    ASSERT_GE(kGerman.size(), 300u);
    ASSERT_GE(kButtonText.size(), 230u);
    Lesson lesson;
    lesson.steps.push_back(step(Target::Kind::Tap, kGerman, 10));
    lesson.steps.back().tip[0] = kChinese;
    lesson.steps.back().tip[6] = kChinese;  // Japanese takes the same room
    lesson.steps.push_back(step(Target::Kind::TipButton, kButtonText, 20));
    lesson.steps.push_back(step(Target::Kind::TipButton, kShort, 30));
    lesson.steps.push_back(step(Target::Kind::Keys, "按 ⌘R 运行应用，⌘. 停止运行。", 40));
    for (bool downloaded : {false, true})
        EXPECT_TRUE(problems(lesson, downloaded).empty()) << ::testing::PrintToString(problems(lesson, downloaded));
}

TEST(TipFitCheck, NamesTheTextsOverTheBudget)
{
    Lesson lesson;
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 10));
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 20));
    lesson.steps.back().tip[3] = kTooLong;  // German
    // A text that fits the bubble but not the room above its button.
    lesson.steps.push_back(step(Target::Kind::TipButton, kShort, 30));
    lesson.steps.back().tip[1] = kGerman;  // English
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 40));
    lesson.steps.back().tip[0] = repeated(kChinese, 2);

    const std::vector<std::string> lines = problems(lesson);
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("lessons/demo.lesson:20: course 2 chapter 1 lesson 1 step 2 (de): the tip does not "
                             "fit its bubble at design width 1334, 1792, 2208, ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" lines at the smallest font size 17, "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("room for 150"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("lessons/demo.lesson:30: course 2 chapter 1 lesson 1 step 3 (en): the tip does not "
                             "fit its bubble at design width 1334",
                             0),
              0u)
        << lines[1];
    EXPECT_NE(lines[1].find("room for 119 above the button"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("lessons/demo.lesson:40: course 2 chapter 1 lesson 1 step 4 (cn): ", 0), 0u) << lines[2];
}

TEST(TipFitCheck, LeavesOutWhatTheBubbleNeverShows)
{
    Lesson lesson;
    // The Chinese text's speech hints are not shown.
    lesson.steps.push_back(step(Target::Kind::Tap, kShort, 10));
    lesson.steps.back().tip[0] = "点击运行按钮。||" + repeated("运行,yun2 xing2|", 60);
    // The closing screen shows no bubble.
    Step closing = step(Target::Kind::Tap, kTooLong, 20);
    closing.closing = true;
    closing.hasTarget = false;
    lesson.steps.push_back(closing);
    EXPECT_TRUE(problems(lesson).empty()) << ::testing::PrintToString(problems(lesson));
}

}  // namespace tip_fit_check_test
