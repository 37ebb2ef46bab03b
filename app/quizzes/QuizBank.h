// The question banks of the quizzes, without GL. One property list per
// interface language: "quiz.plist" for Chinese, "quiz-<code>.plist" for the
// others. Its "quiz" array holds every practice question (`QuizQuestion`,
// a dictionary of strings and string arrays) in bank order; the Chinese file
// also holds the three interview sets "mianShiTi1" to "mianShiTi3"
// (`InterviewQuestion`: "question" and "answer").
//
// A question is known everywhere by its number: its 1-based position in the
// "quiz" array (the saved wrong-answer book and revealed answers use it).
// A question belongs to every practice category whose name (kTextQuizCategory1
// to 10 in the bank's language) equals one of its "tags" byte for byte.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/Value.h"

// What a question asks for, derived from its right numbers and options.
enum QuestionKind : int {
    kTrueFalse = 0,       // one right number, the third option absent
    kSingleChoice = 1,    // one right number otherwise
    kMultipleChoice = 2,  // any other count of right numbers (also none)
};

// The reading of one question (a `QuizQuestion` dictionary). A key the
// dictionary lacks reads as empty, an option the "answers" array lacks as an
// absent option.
class QuizQuestion {
public:
    static constexpr int kOptionCount = 4;

    static std::string text(const gx::ValueMap& question);
    // The text of option `number` (1 to 4), "0" when the option does not
    // exist for this question.
    static std::string option(const gx::ValueMap& question, int number);
    // An option whose text is exactly "0" does not exist: it is shown empty
    // and can never be selected.
    static bool hasOption(const gx::ValueMap& question, int number);
    // The right option numbers: "right" split at "," (empty pieces dropped),
    // each piece read as a number.
    static std::vector<int> rightNumbers(const gx::ValueMap& question);
    static QuestionKind kind(const gx::ValueMap& question);
    // The interface text that names the kind: 21 (one answer) for true/false
    // and single choice, 20 (several answers) for multiple choice.
    static int kindText(QuestionKind kind);
    // Points for a right answer: 5 with fewer than two right numbers, else 10.
    static int points(const gx::ValueMap& question);
    // Right when as many options are selected as there are right numbers and
    // every selected option (1 to 4) is one of them.
    static bool isRightAnswer(const gx::ValueMap& question, const std::vector<int>& selected);
    // The question carries the tag `name` (possibly several times): how often.
    static int tagCount(const gx::ValueMap& question, const std::string& name);
};

class QuizBank {
public:
    static constexpr int kCategoryCount = 10;
    static constexpr int kInterviewSetCount = 3;
    // The interface language whose bank holds the interview sets.
    static constexpr const char* kInterviewLanguage = "cn";

    // The bank file of an interface language.
    static std::string fileName(const std::string& language);
    // The bank in `file`, found through the search paths. A file that is
    // missing, unreadable or without a "quiz" array gives a bank without
    // questions (one log line naming the file and what is wrong); a missing
    // interview set reads as an empty one.
    static QuizBank load(const std::string& file);

    QuizBank() = default;
    explicit QuizBank(gx::ValueMap root);

    // The practice questions, in bank order.
    const gx::ValueVector& questions() const;
    // Interview set 1, 2 or 3 ("mianShiTi1" to "mianShiTi3"); any other
    // number reads set 3.
    const gx::ValueVector& interviewSet(int set) const;

    // The category names of a language: kTextQuizCategory1 to 10.
    static std::array<std::string, kCategoryCount> categoryNames(const std::string& language);
    // The number of questions per category: every tag equal to a category's
    // name adds one to its count (a question with two category tags counts
    // in both, a tag repeated counts twice, other tags are ignored).
    static std::array<int, kCategoryCount> categoryCounts(const gx::ValueVector& questions,
                                                          const std::array<std::string, kCategoryCount>& names);

    // The entries of the quiz menu, in order: the ten category names, in
    // the Chinese interface the three interview sets, then the wrong-answer
    // book (kTextWrongBookButton) and the random quiz (kTextRandomQuizButton).
    static gx::ValueVector menuEntries(const std::string& language);
    // The counts the menu shows: the questions per category and, in the
    // Chinese interface, the sizes of the three interview sets.
    gx::ValueVector menuCounts(const std::string& language) const;

    // The question numbers (1-based) of the questions carrying the tag
    // `name`, in bank order; a question tagged twice appears twice.
    static std::vector<int> numbersTagged(const gx::ValueVector& questions, const std::string& name);

private:
    gx::ValueMap _root;
};
