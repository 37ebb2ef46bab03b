/*
 * Turns a property list of quiz questions into typed answers. Loading keeps the root dictionary in
 * the bank, and the accessors hand out references into it, so those references are good only while
 * the bank lives. The per-question functions hold no state: they take one dictionary and read its
 * keys through two tolerant lookups, and kind, points and correctness all derive from the same
 * parsed list of right numbers. Category tags link the questions to the menu, whose entries and
 * counts are built separately and must keep the same order.
 */
#include "quizzes/QuizBank.h"

#include <algorithm>

#include "core/Global.h"
#include "core/LocalizedTextTable.h"
#include "foundation/Log.h"
#include "platform/FileUtils.h"

namespace {

// The same text serves as the result for a number out of range, so hasOption covers both cases
// with one comparison.
const char* const kAbsentOption = "0";
const char* const kQuestionsKey = "quiz";
// The interview sets' names on the Chinese menu (not interface texts).
const char* const kInterviewSetNames[QuizBank::kInterviewSetCount] = {"面试题一", "面试题二", "面试题三"};

// The entry `key` of a dictionary when it is an array; else the empty one.
const gx::ValueVector& arrayAt(const gx::ValueMap& map, const std::string& key)
{
    // Static because a reference is returned: the empty vector must outlive the call.
    static const gx::ValueVector empty;
    const auto found = map.find(key);
    // The type is tested before the conversion, so a key that holds a string, say, reads as an
    // empty array.
    if (found == map.end() || found->second.getType() != gx::Value::Type::VECTOR)
        return empty;
    return found->second.asValueVector();
}

// Unlike arrayAt this makes no type test: whatever the key holds goes through asString.
std::string stringAt(const gx::ValueMap& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second.asString();
}

bool isChinese(const std::string& language)
{
    return language == QuizBank::kInterviewLanguage;
}

}  // namespace

// ---- one question ------------------------------------------------------------------

std::string QuizQuestion::text(const gx::ValueMap& question)
{
    return stringAt(question, "question");
}

std::string QuizQuestion::option(const gx::ValueMap& question, int number)
{
    const gx::ValueVector& answers = arrayAt(question, "answers");
    // Zero needs the lower bound of its own: it would pass the size test and then index at minus
    // one. With three answers, number 4 passes the kOptionCount test but fails the size test and
    // gives "0".
    if (number < 1 || number > kOptionCount || static_cast<size_t>(number) > answers.size())
        return kAbsentOption;
    return answers[static_cast<size_t>(number - 1)].asString();
}

bool QuizQuestion::hasOption(const gx::ValueMap& question, int number)
{
    return option(question, number) != kAbsentOption;
}

// The numbers are not checked against 1 to 4 here; a caller that uses them as option numbers has
// to do that, as markRightOptions does.
std::vector<int> QuizQuestion::rightNumbers(const gx::ValueMap& question)
{
    gx::ValueVector pieces;
    Global::splitString(stringAt(question, "right"), ",", pieces);
    std::vector<int> numbers;
    numbers.reserve(pieces.size());
    for (const gx::Value& piece : pieces)
        numbers.push_back(piece.asInt());
    return numbers;
}

// "1,3" gives two right numbers and so multiple choice. "2" gives one, and the third option then
// decides: with two answers it is absent and the question is true/false, with three real ones it
// is single choice.
QuestionKind QuizQuestion::kind(const gx::ValueMap& question)
{
    if (rightNumbers(question).size() != 1)
        return kMultipleChoice;
    return option(question, 3) == kAbsentOption ? kTrueFalse : kSingleChoice;
}

int QuizQuestion::kindText(QuestionKind kind)
{
    return kind == kMultipleChoice ? kTextSeveralAnswers : kTextOneAnswer;
}

// The count is compared with two rather than one, so a question without right numbers is worth 5
// although kind puts it with multiple choice.
int QuizQuestion::points(const gx::ValueMap& question)
{
    return rightNumbers(question).size() < 2 ? 5 : 10;
}

// Equal sizes plus membership stand in for set equality, so order does not matter: {3, 1} matches
// "1,3" and {1, 2} does not. The selection must hold no number twice, because repeats are not
// looked for.
bool QuizQuestion::isRightAnswer(const gx::ValueMap& question, const std::vector<int>& selected)
{
    const std::vector<int> right = rightNumbers(question);
    if (selected.size() != right.size())
        return false;
    return std::all_of(selected.begin(), selected.end(),
                       [&](int option) { return std::find(right.begin(), right.end(), option) != right.end(); });
}

int QuizQuestion::tagCount(const gx::ValueMap& question, const std::string& name)
{
    const gx::ValueVector& tags = arrayAt(question, "tags");
    return static_cast<int>(
        std::count_if(tags.begin(), tags.end(), [&](const gx::Value& tag) { return tag.asString() == name; }));
}

// ---- the bank ----------------------------------------------------------------------

std::string QuizBank::fileName(const std::string& language)
{
    return isChinese(language) ? "quiz.plist" : "quiz-" + language + ".plist";
}

// Returns a bank in every case, so callers need no failure path: without a usable array
// questions() is simply empty.
QuizBank QuizBank::load(const std::string& file)
{
    gx::ValueMap root = gx::FileUtils::getInstance()->getValueMapFromFile(file);
    // A missing or unreadable file was reported by the reader.
    if (!root.empty()) {
        const auto found = root.find(kQuestionsKey);
        // The same test as in arrayAt, so this line is logged for just those non-empty files whose
        // questions would read as missing.
        if (found == root.end() || found->second.getType() != gx::Value::Type::VECTOR)
            gx::log("QuizBank: %s: no \"%s\" array of questions", file.c_str(), kQuestionsKey);
    }
    return QuizBank(std::move(root));
}

QuizBank::QuizBank(gx::ValueMap root) : _root(std::move(root)) {}

const gx::ValueVector& QuizBank::questions() const
{
    return arrayAt(_root, kQuestionsKey);
}

const gx::ValueVector& QuizBank::interviewSet(int set) const
{
    const char* key = set == 2 ? "mianShiTi2" : set == 1 ? "mianShiTi1" : "mianShiTi3";
    return arrayAt(_root, key);
}

// Relies on the ten text ids being consecutive: c = 0 reads kTextQuizCategory1 and c = 9 the
// tenth.
std::array<std::string, QuizBank::kCategoryCount> QuizBank::categoryNames(const std::string& language)
{
    std::array<std::string, kCategoryCount> names;
    for (int c = 0; c < kCategoryCount; ++c)
        names[size_t(c)] = LocalizedTextTable::text(kTextQuizCategory1 + c, language);
    return names;
}

std::array<int, QuizBank::kCategoryCount> QuizBank::categoryCounts(
    const gx::ValueVector& questions, const std::array<std::string, kCategoryCount>& names)
{
    // The braces set the counts to zero, which the additions below start from.
    std::array<int, kCategoryCount> counts{};
    for (const gx::Value& question : questions) {
        if (question.getType() != gx::Value::Type::MAP)
            continue;
        for (int c = 0; c < kCategoryCount; ++c)
            counts[size_t(c)] += QuizQuestion::tagCount(question.asValueMap(), names[size_t(c)]);
    }
    return counts;
}

// The order is shared with menuCounts: count i belongs to entry i. The Chinese menu has 10 + 3 + 2
// = 15 entries and 13 counts, the others 12 and 10; the last two entries have no count there.
gx::ValueVector QuizBank::menuEntries(const std::string& language)
{
    gx::ValueVector entries;
    for (const std::string& name : categoryNames(language))
        entries.emplace_back(name);
    if (isChinese(language)) {
        for (const char* name : kInterviewSetNames)
            entries.emplace_back(name);
    }
    entries.emplace_back(LocalizedTextTable::text(kTextWrongBookButton, language));
    entries.emplace_back(LocalizedTextTable::text(kTextRandomQuizButton, language));
    return entries;
}

gx::ValueVector QuizBank::menuCounts(const std::string& language) const
{
    gx::ValueVector counts;
    for (int count : categoryCounts(questions(), categoryNames(language)))
        counts.emplace_back(count);
    if (isChinese(language)) {
        // Sets run from 1, in the order of kInterviewSetNames, so each size lands beside its name.
        for (int set = 1; set <= kInterviewSetCount; ++set)
            counts.emplace_back(static_cast<int>(interviewSet(set).size()));
    }
    return counts;
}

std::vector<int> QuizBank::numbersTagged(const gx::ValueVector& all, const std::string& name)
{
    std::vector<int> numbers;
    // The index also advances over entries that are no dictionaries, which keeps each number equal
    // to the position in the array. A question at index 4 with the tag twice gives 5, 5, so the
    // result is as long as the count categoryCounts finds for that name.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].getType() != gx::Value::Type::MAP)
            continue;
        for (int n = QuizQuestion::tagCount(all[i].asValueMap(), name); n > 0; --n)
            numbers.push_back(static_cast<int>(i) + 1);
    }
    return numbers;
}
