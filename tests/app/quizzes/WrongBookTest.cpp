// The wrong-answer book: its questions in bank order, answers revealed
// against the answer credits (50 on first use), kept revealed across a
// restart of the store, removal and paging, and the empty book.
#include "QuizFixture.h"

#include "core/Global.h"
#include "host/Preferences.h"
#include "quizzes/SceanCuoTi.h"
#include "quizzes/SceanShuaTi.h"
#include "support/FileWrites.h"
#include "text/Label.h"

namespace quiztest {
namespace wrong_book_test {

// Tags of the page's nodes. Tag 1 is the way back, and the option labels follow the question:
// option n has tag 11 + n, so "2. B " is read at 13 and "4. D " at 15.
constexpr int kAnswer = 2;
constexpr int kRemove = 3;
constexpr int kNext = 4;
constexpr int kQuestion = 11;
constexpr int kMessage = 20;
const gx::Color3B kRight(41, 147, 98);

class WrongBookTest : public QuizTest {
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the bank and the screen are built on it.
        if (HasFatalFailure())
            return;
        useLanguage("en");
        writeBank("en", {single("One", "1", {}), single("Two", "2", {}), single("Three", "3", {}),
                         multiple("Four", "1,4", {}), trueFalse("Five", "2", {})});
        loadBank();
        openScreen(1334, 750);
        Global* global = Global::getInstance();
        // Added out of order on purpose: the 2, 4, 5 expected later cannot come from the order of
        // adding.
        for (int n : {5, 2, 4})
            global->addToWrongBook(n);
    }
    SceanCuoTi* open()
    {
        auto* book = SceanCuoTi::create();
        show(book);
        wait(1.2f);
        return book;
    }
    // at(0) throws when the button has no text, which fails the test instead of reading past an
    // empty vector.
    std::string answerTitle() { return textsUnder(node(kAnswer)).at(0); }
    void spendAllCredits()
    {
        Global* global = Global::getInstance();
        // Ends only because each use lowers the count, from the 50 of a first use down to 0.
        while (global->answerViewCredits() > 0)
            global->useAnswerViewCredit();
    }
};

TEST_F(WrongBookTest, RevealingSpendsOneCreditOnceAndLastsAcrossARestart)
{
    SceanCuoTi* book = open();
    std::vector<int> numbers;
    for (const gx::Value& n : book->numbers())
        numbers.push_back(n.asInt());
    EXPECT_EQ(numbers, (std::vector<int>{2, 4, 5}));
    // [1/3] is the place in the book, not in the bank, where this question is number 2.
    EXPECT_EQ(textOf(kQuestion), "[1/3] Two [" + text(kTextOneAnswer) + "]：");
    EXPECT_EQ(textOf(12), "1. A ");
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + " [50]");
    EXPECT_EQ(node(kAnswer)->getOpacity(), 255);
    EXPECT_EQ(textsUnder(node(kRemove)), (std::vector<std::string>{text(kTextRemoveQuestion)}));
    EXPECT_EQ(textsUnder(node(kNext)), (std::vector<std::string>{text(kTextNextQuestion)}));

    {
        // The credit and the revealed flag go out in one write.
        gxtest::FileWrites writes(host::Preferences::standardPath());
        tapTag(kAnswer);
        EXPECT_EQ(writes.count(), 1);
    }
    Global* global = Global::getInstance();
    EXPECT_EQ(global->answerViewCredits(), 49);
    // The title is compared to the letter: a page opens with a space before the bracket, a reveal
    // rewrites it without one.
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + "[49]");
    EXPECT_EQ(textOf(13), "√ 2. B ");
    EXPECT_TRUE(gx::Color3B(label(13)->getTextColor()) == kRight);
    EXPECT_EQ(textOf(12), "1. A ");
    // A second tap on a revealed question must cost nothing, so the count stays at 49.
    tapTag(kAnswer);
    EXPECT_EQ(global->answerViewCredits(), 49);
    EXPECT_EQ(textOf(13), "√ 2. B ");
    // Only the way back clicks.
    EXPECT_TRUE(sounds.effects.empty());

    restartStore();
    open();
    EXPECT_EQ(global->answerViewCredits(), 49);
    // No tap came before this: the mark can only come from the stored flag. The button is dim for
    // this question alone and back at 255 on the next one.
    EXPECT_EQ(textOf(13), "√ 2. B ");
    EXPECT_EQ(node(kAnswer)->getOpacity(), 50);
    tapTag(kNext);
    EXPECT_EQ(textOf(kQuestion), "[2/3] Four [" + text(kTextSeveralAnswers) + "]：");
    EXPECT_EQ(textOf(12), "1. A ");
    EXPECT_EQ(node(kAnswer)->getOpacity(), 255);
    tapTag(kAnswer);
    EXPECT_EQ(textOf(12), "√ 1. A ");
    EXPECT_EQ(textOf(15), "√ 4. D ");
    EXPECT_EQ(textOf(13), "2. B ");
}

TEST_F(WrongBookTest, WithoutCreditsTheAnswerButtonIsDimAndSaysSo)
{
    // Spent before the page opens, so that the dim button and the [0] are there from the start.
    spendAllCredits();
    open();
    EXPECT_EQ(node(kAnswer)->getOpacity(), 50);
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + " [0]");
    tapTag(kAnswer);
    EXPECT_EQ(textOf(kMessage), text(kTextNoAnswerCredits));
    // The text is set at once but fades in: still invisible right after the tap, full after 0.65
    // s.
    EXPECT_EQ(label(kMessage)->getOpacity(), 0);
    run(0.65f);
    EXPECT_EQ(label(kMessage)->getOpacity(), 255);
    EXPECT_EQ(textOf(13), "2. B ");
    EXPECT_EQ(Global::getInstance()->answerViewCredits(), 0);
    // Paging clears the message, so it does not stand beside another question.
    tapTag(kNext);
    EXPECT_EQ(textOf(kMessage), "");
}

TEST_F(WrongBookTest, RemovingShowsTheNextQuestionAndTheLastRemovalEmptiesTheBook)
{
    Global* global = Global::getInstance();
    SceanCuoTi* book = open();
    tapTag(kRemove);
    EXPECT_FALSE(global->isInWrongBook(2));
    // The position counts from 1 and stays, while the questions behind the removed one move up:
    // Four, once second of three, is now first of two.
    EXPECT_EQ(book->current(), 1);
    EXPECT_EQ(textOf(kQuestion), "[1/2] Four [" + text(kTextSeveralAnswers) + "]：");
    tapTag(kNext);
    EXPECT_EQ(textOf(kQuestion), "[2/2] Five [" + text(kTextOneAnswer) + "]：");
    // A true or false question fills only labels 12 and 13, so the third must lose the text of the
    // question before.
    EXPECT_EQ(textOf(14), "");
    tapTag(kNext);
    EXPECT_EQ(book->current(), 1);
    tapTag(kNext);
    tapTag(kRemove);  // the last position: back to the first
    EXPECT_EQ(book->current(), 1);
    EXPECT_EQ(textOf(kQuestion), "[1/1] Four [" + text(kTextSeveralAnswers) + "]：");

    // Read before the removal, which moves the button away; the later tap at this spot must find
    // nothing.
    const gx::Vec2 removeAt = node(kRemove)->getPosition() + gx::Vec2(20, 20);
    tapTag(kRemove);
    EXPECT_FALSE(global->isInWrongBook(4));
    EXPECT_EQ(textOf(kQuestion), text(kTextEmptyWrongBook));
    // The emptied page keeps its nodes and parks them off the screen, whereas a page opened on an
    // empty book has no answer button at all.
    for (int tag : {kAnswer, kRemove, kNext, 12, 13})
        EXPECT_EQ(node(tag)->getPosition(), gx::Vec2(-1000, -1000)) << tag;
    EXPECT_EQ(label(12)->getOpacity(), 0);
    tap(removeAt);
    EXPECT_EQ(running(), book);
    tapTag(1);
    settle();
    EXPECT_NE(runningAs<SceanShuaTi>(), nullptr);
    EXPECT_EQ(sounds.effects, (std::vector<std::string>{"click.mp3"}));

    // The next visit: an empty book from the start, with only the way back.
    book = open();
    EXPECT_EQ(textOf(kQuestion), text(kTextEmptyWrongBook));
    EXPECT_EQ(node(kAnswer), nullptr);
    EXPECT_TRUE(book->numbers().empty());
}

}  // namespace wrong_book_test
}  // namespace quiztest
