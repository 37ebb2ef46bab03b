// The result page: the grade table, the ring filling to the percentage (read
// back from the frame), the percentage line, fireworks 2.5 s after a result
// of 90 % or more and none when the page was left before, and where its
// buttons lead.
#include "QuizFixture.h"

#include <cmath>

#include "core/Global.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "quizzes/SceanShuaTi.h"
#include "quizzes/SceanShuaTiResult.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace quiztest {
namespace result_page_test {

TEST(ResultGradeTest, GradeTextsByPercent)
{
    const struct {
        int percent, text;
    } cases[] = {{0, 29}, {49, 29}, {50, 30}, {59, 30}, {60, 31}, {79, 31}, {80, 32}, {100, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(SceanShuaTiResult::gradeText(c.percent), c.text) << c.percent;
}

class ResultPageTest : public QuizTest {
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        if (HasFatalFailure())
            return;
        useLanguage("en");
        openScreen(1334, 750);
    }
    SceanShuaTiResult* open(int percent, int mode)
    {
        auto* page = SceanShuaTiResult::create(percent, mode);
        show(page);
        return page;
    }
    template <class T>
    static T* childOf(gx::Node* scene)
    {
        for (gx::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        }
        return nullptr;
    }
    // Whether the ring shows blue at the angle (degrees clockwise from
    // twelve o'clock) somewhere across its stroke.
    bool blueAt(const gx::Node* ring, float degrees)
    {
        const gx::Size size = ring->getContentSize();
        const gx::Vec2 c = ring->getPosition();
        const float radians = degrees * 3.14159265f / 180.0f;
        for (float share = 0.40f; share <= 0.50f; share += 0.01f) {
            const float r = share * size.width;
            const gxtest::Pixel p = pixelAt(c.x + r * std::sin(radians), c.y + r * std::cos(radians));
            if (p.b > p.r + 100)
                return true;
        }
        return false;
    }
};

TEST_F(ResultPageTest, SeventyPercentFillsTheRingToSeventyWithItsGradeAndLine)
{
    SceanShuaTiResult* page = open(70, SceanShuaTiResult::kPractice);
    auto* ring = childOf<gx::ProgressTimer>(page);
    ASSERT_NE(ring, nullptr);
    EXPECT_NEAR(ring->getPositionX(), 667, 0.01);
    EXPECT_NEAR(ring->getPositionY(), 450, 0.01);
    run(0.5f);
    EXPECT_EQ(ring->getPercentage(), 0);
    run(2.2f);
    EXPECT_FLOAT_EQ(ring->getPercentage(), 70);

    const std::vector<std::string> texts = textsUnder(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), text(kTextGradeHigh)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), text(kTextRightShare) + "：70%"), texts.end());
    EXPECT_EQ(textsUnder(node(1)), (std::vector<std::string>{text(kTextBackToQuizMenu)}));
    EXPECT_EQ(textsUnder(node(2)), (std::vector<std::string>{text(kTextNextRound)}));
    for (gx::Label* label : labelsUnder(page))
        EXPECT_EQ(label->getDisplayedOpacity(), 255) << label->getString();

    // The frame: blue from twelve o'clock clockwise to 70 % (252 degrees),
    // the grey ring beyond.
    for (float degrees : {20.0f, 90.0f, 180.0f, 240.0f})
        EXPECT_TRUE(blueAt(ring, degrees)) << degrees;
    for (float degrees : {265.0f, 300.0f, 340.0f})
        EXPECT_FALSE(blueAt(ring, degrees)) << degrees;
    run(1.0f);
    EXPECT_EQ(childOf<gx::ParticleSystemQuad>(page), nullptr);
}

TEST_F(ResultPageTest, NoAnswersShowAnEmptyRing)
{
    SceanShuaTiResult* page = open(0, SceanShuaTiResult::kPractice);
    run(3.0f);
    auto* ring = childOf<gx::ProgressTimer>(page);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getPercentage(), 0);
    for (float degrees : {20.0f, 90.0f, 180.0f, 300.0f})
        EXPECT_FALSE(blueAt(ring, degrees)) << degrees;
    const std::vector<std::string> texts = textsUnder(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), text(kTextGradeLow)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), text(kTextRightShare) + "：0%"), texts.end());
}

TEST_F(ResultPageTest, FireworksStartAfterTwoAndAHalfSecondsUnlessThePageWasLeft)
{
    SceanShuaTiResult* page = open(90, SceanShuaTiResult::kRandomQuiz);
    run(2.3f);
    EXPECT_EQ(childOf<gx::ParticleSystemQuad>(page), nullptr);
    run(0.3f);
    auto* fireworks = childOf<gx::ParticleSystemQuad>(page);
    ASSERT_NE(fireworks, nullptr);
    EXPECT_NEAR(fireworks->getPositionX(), 667, 0.01);
    EXPECT_NEAR(fireworks->getPositionY(), 495, 0.01);
    EXPECT_FLOAT_EQ(fireworks->getScale(), 3);

    page = open(95, SceanShuaTiResult::kPractice);
    page->retain();
    // Left during the cross-fade's last tenth of a second before the start:
    // the page still runs while it fades out.
    run(2.35f);
    tapTag(1);
    run(0.2f);
    EXPECT_EQ(running(), nullptr);
    run(1.0f);
    EXPECT_EQ(childOf<gx::ParticleSystemQuad>(page), nullptr);
    page->release();
    EXPECT_NE(runningAs<SceanShuaTi>(), nullptr);
    EXPECT_EQ(sounds.effects, (std::vector<std::string>{"click.mp3"}));
}

TEST_F(ResultPageTest, ContinueStartsTheNextRoundOrANewRandomQuiz)
{
    gx::ValueVector questions;
    for (int i = 1; i <= 15; ++i)
        questions.push_back(single("Q" + std::to_string(i), "1", {category(7)}));
    writeBank("en", questions);
    loadBank();
    Global* global = Global::getInstance();
    global->quizCategory = 7;
    global->quizCategoryName = category(7);
    global->setCurrentPracticeQuestion(7, 11);

    open(50, SceanShuaTiResult::kPractice);
    run(1.0f);
    tapTag(2);
    run(0.4f);
    // The practice round comes through a 0.5 s cross-fade.
    EXPECT_EQ(running(), nullptr);
    settle();
    auto* practice = runningAs<SceanDaTi>();
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ(textOf(11).rfind("[11/15] Q11", 0), 0u) << textOf(11);

    open(50, SceanShuaTiResult::kRandomQuiz);
    run(1.0f);
    tapTag(2);
    settle();
    auto* quiz = runningAs<SceanDaTiSuiJi>();
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->questions().size(), 10u);
}

using ResultLayoutTest = QuizTest;

// The grade centred on the ring's middle in a box 1.2 times the back
// button's frame wide and as high, kept on one line and shrunk to the box;
// the percentage line hanging from the same point (from 0.58 H at 2048) in a
// box of the frame's size, its text centred on the box's bottom edge. In
// every language, with the widest line (100 %) and the longest grade of
// German, Arabic and Japanese (below 50 %): each text inside its box, the percentage on
// one line and below the grade.
TEST_F(ResultLayoutTest, GradeAndPercentageStandInTheirBoxesOneAboveTheOther)
{
    struct Case {
        std::string language;
        float width, height;
        int percent;
    };
    std::vector<Case> cases;
    for (const char* language : {"cn", "en", "fr", "de", "es", "ar", "ja"}) {
        cases.push_back({language, 1334, 750, 100});
        cases.push_back({language, 2048, 1536, 100});
    }
    for (const char* language : {"de", "ar", "ja"}) {
        cases.push_back({language, 1334, 750, 0});
        cases.push_back({language, 2048, 1536, 0});
    }
    // The other sizes of the hd sheet, in the languages of the longest lines.
    for (const char* language : {"de", "ar", "fr"}) {
        cases.push_back({language, 1792, 828, 100});
        cases.push_back({language, 2436, 1125, 100});
        cases.push_back({language, 2224, 1668, 100});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + " " + std::to_string(static_cast<int>(c.width)) + " " + std::to_string(c.percent) +
                     "%");
        useLanguage(c.language);
        openScreen(c.width, c.height);
        SceanShuaTiResult* page = SceanShuaTiResult::create(c.percent, SceanShuaTiResult::kPractice);
        show(page);
        wait(1.2f);
        gx::Label* grade = nullptr;
        gx::Label* rate = nullptr;
        for (gx::Label* label : labelsUnder(page)) {
            if (label->getString() == text(SceanShuaTiResult::gradeText(c.percent)))
                grade = label;
            else if (label->getString() == text(kTextRightShare) + "：" + std::to_string(c.percent) + "%")
                rate = label;
        }
        ASSERT_NE(grade, nullptr);
        ASSERT_NE(rate, nullptr);
        const gx::Size frame = spriteFrame("buttonBgSmall.png")->getRect().size;
        const float m = static_cast<float>(static_cast<int>(c.width / 2));
        EXPECT_EQ(grade->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
        EXPECT_EQ(grade->getPosition(), gx::Vec2(m, 0.6f * c.height));
        EXPECT_EQ(grade->getDimensions(), gx::Size(1.2f * frame.width, frame.height));
        EXPECT_EQ(grade->getHorizontalAlignment(), gx::TextHAlignment::CENTER);
        EXPECT_EQ(grade->getVerticalAlignment(), gx::TextVAlignment::CENTER);
        EXPECT_EQ(grade->getOverflow(), gx::Label::Overflow::SHRINK);
        EXPECT_FALSE(grade->isWrapEnabled());
        EXPECT_EQ(rate->getAnchorPoint(), gx::Vec2(0.5f, 1));
        EXPECT_EQ(rate->getPosition(), gx::Vec2(m, (c.width == 2048 ? 0.58f : 0.6f) * c.height));
        EXPECT_EQ(rate->getDimensions(), frame);
        EXPECT_EQ(rate->getHorizontalAlignment(), gx::TextHAlignment::CENTER);
        EXPECT_EQ(rate->getVerticalAlignment(), gx::TextVAlignment::BOTTOM);
        EXPECT_EQ(rate->getOverflow(), gx::Label::Overflow::NONE);

        const InkBox gradeInk = inkOf(grade);
        const InkBox rateInk = inkOf(rate);
        // Each inside its box, to a surface pixel (a few design units).
        const float pixelX = c.width / kSurface;
        const float pixelY = c.height / kSurface;
        for (const auto& [label, ink] : {std::make_pair(grade, gradeInk), std::make_pair(rate, rateInk)}) {
            SCOPED_TRACE(label->getString());
            ASSERT_FALSE(ink.empty());
            const gx::Rect box = label->getBoundingBox();
            EXPECT_GE(ink.left, box.getMinX() - pixelX);
            EXPECT_LE(ink.right, box.getMaxX() + pixelX);
            EXPECT_GE(ink.bottom, box.getMinY() - pixelY);
            EXPECT_LE(ink.top, box.getMaxY() + pixelY);
        }
        // One line: less high than two lines of its size.
        EXPECT_LT(rateInk.height(), 1.2f * rate->getSystemFontSize());
        // The percentage line below the grade.
        EXPECT_LT(rateInk.top, gradeInk.bottom);
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

}  // namespace result_page_test
}  // namespace quiztest
