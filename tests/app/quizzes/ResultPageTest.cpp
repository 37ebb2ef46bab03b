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

TEST_F(ResultLayoutTest, GradeAndPercentageStayOneWholeLineEachOneAboveTheOther)
{
    const struct {
        const char* language;
        float width, height;
    } cases[] = {{"de", 1334, 750},  {"de", 2048, 1536}, {"ja", 1334, 750},  {"ja", 2048, 1536}, {"ar", 1334, 750},
                 {"ar", 2048, 1536}, {"de", 1792, 828},  {"es", 2436, 1125}, {"cn", 2048, 1536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(static_cast<int>(c.width)));
        useLanguage(c.language);
        openScreen(c.width, c.height);
        SceanShuaTiResult* page = SceanShuaTiResult::create(0, SceanShuaTiResult::kPractice);
        show(page);
        run(1.2f);
        gx::Label* grade = nullptr;
        gx::Label* rate = nullptr;
        for (gx::Label* label : labelsUnder(page)) {
            if (label->getString() == text(kTextGradeLow))
                grade = label;
            else if (label->getString() == text(kTextRightShare) + "：0%")
                rate = label;
        }
        ASSERT_NE(grade, nullptr);
        ASSERT_NE(rate, nullptr);
        const InkBox gradeInk = inkOf(grade);
        const InkBox rateInk = inkOf(rate);
        // Each inside its box, to a surface pixel (a few design units), and
        // less high than its box: one line, not two cut by the box.
        const float pixel = c.height / kSurface;
        for (const auto& [label, ink] : {std::make_pair(grade, gradeInk), std::make_pair(rate, rateInk)}) {
            SCOPED_TRACE(label->getString());
            ASSERT_FALSE(ink.empty());
            const gx::Rect box = label->getBoundingBox();
            EXPECT_GE(ink.left, box.getMinX() - c.width / kSurface);
            EXPECT_LE(ink.right, box.getMaxX() + c.width / kSurface);
            EXPECT_GE(ink.bottom, box.getMinY() - pixel);
            EXPECT_LE(ink.top, box.getMaxY() + pixel);
            EXPECT_LE(ink.height(), box.size.height - pixel);
        }
        // The percentage line below the grade.
        EXPECT_LT(rateInk.top, gradeInk.bottom);
    }
}

}  // namespace result_page_test
}  // namespace quiztest
