// The screens' layouts where they are more than a table row: the rows
// scaled by width / 1024 that serve 1024 and 2048, the practice row of the
// 2532 screen, and what every language but Chinese changes.
#include <gtest/gtest.h>

#include "quizzes/QuestionScreen.h"
#include "quizzes/SceanCuoTi.h"
#include "quizzes/SceanMianShiTi.h"
#include "quizzes/SceanShuaTi.h"
#include "quizzes/SceanShuaTiResult.h"

namespace layout_test {

using Variant = QuestionScreen::Variant;

TEST(QuizLayoutTest, QuestionScreensByWidthVariantAndLanguage)
{
    // At 1024 and 2048 the positions are multiples of width / 1024: 684, 516 and 106 become 1368,
    // 1032 and 212. Outside Chinese the options' height is multiplied by 0.9 and the buttons' by
    // 0.8, so at width 1334 516 gives 464.4 and 106 gives 84.8, while questionY stays. At 2532 the
    // variant matters too: practice puts the question and options higher than the random quiz.
    const struct {
        float width;
        const char* language;
        Variant variant;
        int questionFont, textFont, boxWidth, boxHeight;
        float questionY, optionsY, buttonsY, scale;
    } cases[] = {
        {1334, "cn", Variant::Practice, 28, 26, 1060, 68, 684, 516, 106, 1},
        {1334, "en", Variant::Practice, 25, 23, 1080, 81, 684, 464.4f, 84.8f, 1},
        {2532, "cn", Variant::Practice, 48, 42, 1860, 136, 1060, 820, 120, 2},
        {2532, "cn", Variant::RandomQuiz, 48, 42, 1860, 136, 1020, 760, 120, 2},
        {2048, "cn", Variant::RandomQuiz, 48, 40, 1560, 136, 1368, 1032, 212, 2},
        {1024, "cn", Variant::Practice, 24, 20, 780, 68, 684, 516, 106, 1},
        {2048, "ja", Variant::Practice, 43, 41, 1580, 163, 1368, 928.8f, 169.6f, 2},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the same checks run for every row.
        SCOPED_TRACE(std::to_string(c.width) + " " + c.language);
        const QuestionScreenLayout l = QuestionScreen::layoutFor(c.width, c.language, c.variant);
        EXPECT_EQ(l.questionFontSize, c.questionFont);
        EXPECT_EQ(l.textFontSize, c.textFont);
        EXPECT_EQ(l.boxWidth, c.boxWidth);
        EXPECT_EQ(l.boxHeight, c.boxHeight);
        EXPECT_FLOAT_EQ(l.questionY, c.questionY);
        // Values multiplied by a language's factor may be off by float rounding, so a small
        // tolerance is used here.
        EXPECT_NEAR(l.optionsY, c.optionsY, 1e-3);
        EXPECT_NEAR(l.buttonsY, c.buttonsY, 1e-3);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
    }
    // The wrong-answer book has rows of its own.
    const WrongBookLayout book = SceanCuoTi::layoutFor(2208, "cn");
    EXPECT_EQ(book.optionGap, 150);
    EXPECT_FLOAT_EQ(book.optionsY, 832);
    // The question screen's row for the same width and language has 48, so the two tables can't be
    // swapped.
    EXPECT_EQ(SceanCuoTi::layoutFor(2048, "cn").questionFontSize, 52);
}

TEST(QuizLayoutTest, MenuNamesShrinkByLanguage)
{
    // Only the name font depends on the language. The expected sizes fit a factor with the
    // fraction dropped: French at 1334 gives 28 * 0.8 = 22.4, so 22, and German 28 * 0.9 = 25.2,
    // so 25. The count font, gap and grid height stay the same for one width.
    const struct {
        float width;
        const char* language;
        int nameFont, countFont, gap;
        float gridY;
    } cases[] = {
        {1334, "cn", 28, 22, 40, 600}, {1334, "fr", 22, 22, 40, 600}, {1334, "de", 25, 22, 40, 600},
        {2048, "cn", 46, 36, 60, 1200}, {2048, "es", 36, 36, 60, 1200}, {2688, "ja", 38, 38, 105, 1020},
        {2048, "ar", 41, 36, 60, 1200}, {1792, "en", 34, 32, 16, 670},  {2208, "fr", 34, 35, 70, 1020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.language);
        const QuizMenuLayout l = SceanShuaTi::layoutFor(c.width, c.language);
        EXPECT_EQ(l.nameFontSize, c.nameFont);
        EXPECT_EQ(l.countFontSize, c.countFont);
        EXPECT_EQ(l.buttonGap, c.gap);
        EXPECT_FLOAT_EQ(l.gridY, c.gridY);
    }
}

TEST(QuizLayoutTest, ResultAndInterviewRows)
{
    const ResultLayout tablet = SceanShuaTiResult::layoutFor(2048, "cn");
    EXPECT_EQ(tablet.gradeFontSize, 156);
    EXPECT_EQ(tablet.textFontSize, 44);
    EXPECT_FLOAT_EQ(tablet.scale, 2);
    EXPECT_FLOAT_EQ(tablet.buttonsYShare, 0.22f);
    EXPECT_FLOAT_EQ(tablet.percentYShare, 0.58f);
    // At the same width the grade drops from 156 in Chinese to 100 in English.
    EXPECT_EQ(SceanShuaTiResult::layoutFor(2048, "en").gradeFontSize, 100);
    const ResultLayout narrow = SceanShuaTiResult::layoutFor(1792, "de");
    EXPECT_EQ(narrow.gradeFontSize, 90);
    // The offset follows the width: 0.015 * 1792 = 26.88.
    EXPECT_FLOAT_EQ(narrow.buttonOffset, 26.88f);
    EXPECT_FLOAT_EQ(narrow.buttonsYShare, 0.08f);
    EXPECT_FLOAT_EQ(SceanShuaTiResult::layoutFor(1334, "cn").buttonOffset, 0.015f * 1334);

    // The interview layout takes no language, so the width alone picks its row.
    EXPECT_EQ(SceanMianShiTi::layoutFor(2208).boxHeight, 640);
    EXPECT_FLOAT_EQ(SceanMianShiTi::layoutFor(2208).questionY, 1128);
    EXPECT_EQ(SceanMianShiTi::layoutFor(2048).boxWidth, 1640);
    // The box is no fixed share of the width: 780 of 960 is 0.8125, 910 of 1136 about 0.801. Each
    // width therefore needs its own check.
    EXPECT_EQ(SceanMianShiTi::layoutFor(960).boxWidth, 780);
    EXPECT_EQ(SceanMianShiTi::layoutFor(1136).boxWidth, 910);
}

}  // namespace layout_test
