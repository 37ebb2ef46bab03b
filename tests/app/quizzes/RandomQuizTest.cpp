// The random quiz: ten distinct questions of the whole bank, numbered
// [n/10], scored like practice and ended on the result page; a bank with
// fewer than ten questions gives a shorter quiz and never hangs; each answer
// saved in one write.
#include "QuizFixture.h"

#include <set>

#include "core/Global.h"
#include "host/Preferences.h"
#include "support/FileWrites.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "quizzes/SceanShuaTiResult.h"
#include "text/Label.h"

namespace quiztest {
namespace random_quiz_test {

class RandomQuizTest : public QuizTest {
protected:
    // Random numbers in turn from the list, then counting up.
    void randomNumbers(std::vector<std::uint32_t> values)
    {
        auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, size_t>>(std::move(values), 0);
        Global::getInstance()->setRandomSource([state] {
            const size_t at = state->second++;
            return at < state->first.size() ? state->first[at] : static_cast<std::uint32_t>(at);
        });
    }
    SceanDaTiSuiJi* open()
    {
        auto* scene = SceanDaTiSuiJi::create();
        show(scene);
        wait(1.2f);
        return scene;
    }
};

TEST_F(RandomQuizTest, TenDistinctQuestionsOfTheWholeBankTheLastOneIncluded)
{
    useLanguage("en");
    gx::ValueVector questions;
    for (int i = 1; i <= 14; ++i)
        questions.push_back(single("Q" + std::to_string(i), "1", i % 2 ? std::vector<std::string>{} : std::vector<std::string>{category(2)}));
    writeBank("en", questions);
    loadBank();
    openScreen(1334, 750);
    // 13 (the last), a repeat, 14 % 14 = 0, another repeat, ...
    randomNumbers({13, 27, 14, 0, 3, 5, 17, 7, 8, 9, 10, 11});
    SceanDaTiSuiJi* quiz = open();
    std::vector<int> numbers;
    for (const gx::Value& n : quiz->numbers())
        numbers.push_back(n.asInt());
    EXPECT_EQ(numbers, (std::vector<int>{14, 1, 4, 6, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), 10u);
    EXPECT_EQ(textsUnder(node(3)), (std::vector<std::string>{"Share"}));
    EXPECT_EQ(textOf(20), text(kTextCorrect) + ": 0     " + text(kTextIncorrect) + ": 0");
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(textOf(11).rfind("[" + std::to_string(n) + "/10] Q" + std::to_string(numbers[size_t(n - 1)]) + " [", 0), 0u)
            << textOf(11);
        // The book and the score of an answer go out in one write.
        gxtest::FileWrites writes(host::Preferences::standardPath());
        tapNode(label(n == 3 ? 13 : 12));
        tapTag(2);
        EXPECT_EQ(writes.count(), 1) << n;
    }
    EXPECT_TRUE(Global::getInstance()->isInWrongBook(4));
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 90);
    EXPECT_EQ(result->mode(), SceanShuaTiResult::kRandomQuiz);
}

TEST_F(RandomQuizTest, TenRightAnswersFourOfSeveralOptionsScoreSeventy)
{
    useLanguage("en");
    gx::ValueVector questions;
    for (int i = 1; i <= 10; ++i)
        questions.push_back(i <= 4 ? multiple("M", "2,4", {}) : single("S", "3", {}));
    writeBank("en", questions);
    loadBank();
    openScreen(1334, 750);
    randomNumbers({});
    open();
    Global* global = Global::getInstance();
    const int score = global->totalScore();
    for (int n = 1; n <= 10; ++n) {
        if (n <= 4) {
            tapNode(label(13));
            tapNode(label(15));
        } else {
            tapNode(label(14));
        }
        tapTag(2);
    }
    EXPECT_EQ(global->totalScore(), score + 70);
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 100);
}

TEST_F(RandomQuizTest, ASmallBankGivesAShorterQuizAndAnEmptyOneTheResultAtOnce)
{
    useLanguage("en");
    writeBank("en", {single("A", "1", {}), single("B", "1", {}), single("C", "1", {})});
    loadBank();
    openScreen(1334, 750);
    // Only repeats would follow a full draw: the draw stops at the bank's size.
    randomNumbers({0, 0, 0, 1, 1, 2});
    SceanDaTiSuiJi* quiz = open();
    EXPECT_EQ(quiz->questions().size(), 3u);
    EXPECT_EQ(textOf(11).rfind("[1/3] A [", 0), 0u) << textOf(11);

    Global::getInstance()->questionBank.clear();
    show(SceanDaTiSuiJi::create());
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 0);
}

}  // namespace random_quiz_test
}  // namespace quiztest
