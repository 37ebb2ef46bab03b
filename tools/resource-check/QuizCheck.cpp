// The question banks' checks. "quiz": every language's bank is in the
// package, each question has four options, right numbers that name existing
// options and tags that are category names of its language; every category
// has enough questions, every bank agrees with the English one (question ids,
// order, right numbers, options left out, categories), the Chinese bank has
// its three interview sets, and numbers that text 0 states are the bank's
// size. "quiz-fit": every question and option fits its box on the question
// screens, as the application's text renderer draws it.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/TextIds.h"
#include "host/PropertyList.h"
#include "host/TextRenderer.h"
#include "tools/quiz/QuizSource.h"
#include "tools/resource-check/Check.h"
#include "tools/texts/TextSource.h"

namespace {

using host::PlistNode;

// Counted per language and by tag: a question tagged with two categories counts towards both.
constexpr int kMinimumPerCategory = 20;
constexpr int kMinimumPerBank = 250;
// An option left out keeps its place in the array under this text, so the right numbers still
// match positions: in "A", "B", "0", "0" only 1 and 2 can be right.
const char* const kNoOption = "0";

using rescheck::inQuotes;

// The texts of one language the checks need.
struct LanguageTexts {
    // In the order of the category texts, so an index here means the same category in every
    // language.
    std::array<std::string, quiz::kCategoryCount> categories;
    std::string oneAnswer;
    std::string severalAnswers;
    std::string title;  // text 0
};

// Reads the interface texts; false (and one problem) when they cannot give
// the category names.
bool readTexts(const rescheck::Inputs& in, std::vector<LanguageTexts>& out, rescheck::Problems& problems)
{
    std::vector<texts::Problem> found;
    const texts::Source source = texts::readFile(in.sources + "/texts/interface.txt", found);
    if (!found.empty()) {
        problems.add("quiz: the category names cannot be read, texts/interface.txt has problems");
        return false;
    }
    // The text ids are used below as plain indexes into `source.texts`, so a different count would
    // shift the names or read past the end.
    if (source.texts.size() != static_cast<size_t>(kTextCount)) {
        problems.add("quiz: texts/interface.txt has " + std::to_string(source.texts.size()) +
                     " texts, the application knows " + std::to_string(kTextCount));
        return false;
    }
    for (int l = 0; l < kLanguageCount; ++l) {
        // The language number picks the translation, the text id picks the text.
        auto text = [&](int n) { return source.texts[size_t(n)].translations[size_t(l)].text; };
        LanguageTexts t;
        for (int c = 0; c < quiz::kCategoryCount; ++c)
            t.categories[size_t(c)] = text(kTextQuizCategory1 + c);
        t.oneAnswer = text(kTextOneAnswer);
        t.severalAnswers = text(kTextSeveralAnswers);
        t.title = text(kTextQuizTitle);
        // Pushed in language order: callers look up `names[l]` with the same index they use for
        // `kLanguageCodes`.
        out.push_back(t);
    }
    return true;
}

// Reads a bank file of the package; null (and one problem) when it is
// missing or is not a property list whose root is a dictionary with "quiz".
bool readBankFile(const rescheck::Inputs& in, const std::string& file, PlistNode* root, rescheck::Problems& problems)
{
    std::ifstream stream(in.package + "/" + file, std::ios::binary);
    if (!stream) {
        problems.add(file + ": is missing from the package");
        return false;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    const std::string data = bytes.str();
    std::string error;
    if (!host::parsePropertyList(data.data(), data.size(), root, &error)) {
        problems.add(file + ": " + error);
        return false;
    }
    const PlistNode* questions = root->find("quiz");
    // Callers rely on this test: after a true result they use `find("quiz")` without checking it
    // for null.
    if (root->kind != PlistNode::Kind::Dictionary || !questions || questions->kind != PlistNode::Kind::Array) {
        problems.add(file + ": has no \"quiz\" array");
        return false;
    }
    return true;
}

// What the agreement of the languages compares, per question.
struct Shape {
    // Sorting lets "3,1" in one language agree with "1,3" in another.
    std::vector<int> right;        // sorted
    std::array<bool, quiz::kOptionCount> absent{};
    // Category numbers counted from 1, not names, since the names differ between languages and
    // could not be compared.
    std::set<int> categories;
    // Stays false after any problem in the question, which keeps `checkAgreement` from reporting
    // the same question a second time.
    bool known = false;            // the question is well formed
};

// The shapes come from the package's bank file and the ids from the sources. The two are matched
// by position, so the ids are dropped when the counts differ.
struct Bank {
    std::string language;
    std::string file;
    std::vector<Shape> shapes;
    std::vector<std::string> ids;  // from the sources
};

// "question 12 [grammar-012]" for messages.
std::string questionLabel(const Bank& bank, size_t index)
{
    // Index 11 is shown as question 12. Without an id for the index the bracketed part is left
    // out.
    std::string label = bank.file + ": question " + std::to_string(index + 1);
    if (index < bank.ids.size())
        label += " [" + bank.ids[index] + "]";
    return label + ": ";
}

// Reads the right numbers as the application does: the text split at ",",
// empty pieces dropped, each piece a number.
bool rightNumbers(const std::string& right, std::vector<int>* numbers, std::string* bad)
{
    // "1,,3" gives 1 and 3, and an empty text gives no numbers but still succeeds, so callers must
    // test for an empty result. On failure `numbers` keeps the pieces before the bad one.
    std::istringstream pieces(right);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        if (piece.empty())
            continue;
        // Two digits at most, so `atoi` cannot overflow. A value such as 12 passes here and is
        // left to the caller's range test; a piece with a space, such as " 2", fails.
        if (piece.size() > 2 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            *bad = piece;
            return false;
        }
        numbers->push_back(std::atoi(piece.c_str()));
    }
    return true;
}

// Checks each question on its own and appends one shape for it to `bank.shapes`, which
// `checkTitle` and `checkAgreement` read later. A problem does not end the checks of a question,
// so several faults in it are reported in one run.
void checkQuestions(const PlistNode& questions, const LanguageTexts& names, Bank& bank, rescheck::Problems& problems)
{
    std::array<int, quiz::kCategoryCount> counts{};
    for (size_t i = 0; i < questions.children.size(); ++i) {
        const PlistNode& q = questions.children[i];
        const std::string label = questionLabel(bank, i);
        Shape shape;
        bool ok = true;
        // Each message also marks the question as not well formed, through `ok`.
        auto problem = [&](const std::string& message) {
            problems.add(label + message);
            ok = false;
        };
        if (q.kind != PlistNode::Kind::Dictionary) {
            problem("is not a dictionary");
            // An empty shape still takes the question's place; without it the later questions
            // would be compared with the wrong ones of the reference bank.
            bank.shapes.push_back(shape);
            continue;
        }
        const std::string* question = rescheck::stringEntry(q, "question");
        if (!question || question->empty())
            problem("has no question text");
        const PlistNode* answers = q.find("answers");
        // Both the count and the kinds must hold before the options are read by index below. When
        // they do not, `absent` stays all false.
        const bool fourOptions = answers && answers->kind == PlistNode::Kind::Array &&
                                 answers->children.size() == quiz::kOptionCount &&
                                 std::all_of(answers->children.begin(), answers->children.end(),
                                             [](const PlistNode& a) { return a.kind == PlistNode::Kind::String; });
        if (!fourOptions)
            problem("\"answers\" is not an array of exactly four texts");
        else
            for (int o = 0; o < quiz::kOptionCount; ++o)
                shape.absent[size_t(o)] = answers->children[size_t(o)].text == kNoOption;

        const std::string* right = rescheck::stringEntry(q, "right");
        std::string bad;
        if (!right) {
            problem("has no \"right\" text");
        } else if (!rightNumbers(*right, &shape.right, &bad)) {
            // Only the first bad piece is named, because the parser stops there.
            problem("the right answer " + inQuotes(bad) + " is not a number");
        } else if (shape.right.empty()) {
            problem("\"right\" names no option");
        } else {
            // A set of the numbers met so far finds repeats: "2,2" gives one problem, at the
            // second 2.
            std::set<int> seen;
            for (int n : shape.right) {
                // The range test comes first because the next one uses `n - 1` as an index: 0 or 5
                // would fall outside the four options.
                if (n < 1 || n > quiz::kOptionCount)
                    problem("the right number " + std::to_string(n) + " is out of range (1 to 4)");
                else if (fourOptions && shape.absent[size_t(n - 1)])
                    problem("the right number " + std::to_string(n) + " points at an option written \"0\", which does not exist");
                else if (!seen.insert(n).second)
                    problem("the right number " + std::to_string(n) + " is given twice");
            }
            std::sort(shape.right.begin(), shape.right.end());
        }

        const PlistNode* tags = q.find("tags");
        if (!tags || tags->kind != PlistNode::Kind::Array || tags->children.empty()) {
            problem("has no tags");
        } else {
            for (const PlistNode& tag : tags->children) {
                // The position of the matching name is the category's index, so a tag must equal
                // the name exactly, in the bank's own language.
                const auto it = std::find(names.categories.begin(), names.categories.end(), tag.text);
                if (tag.kind != PlistNode::Kind::String || it == names.categories.end()) {
                    problem("the tag " + inQuotes(tag.text) + " is not a category name of " + bank.language +
                            " (texts 2 to 11)");
                    continue;
                }
                const int category = int(it - names.categories.begin());
                // Counted even when another part of the question is wrong, so one bad answer does
                // not also make its category look too small.
                ++counts[size_t(category)];
                shape.categories.insert(category + 1);
            }
        }
        // Taken last, after every test that may have cleared `ok`.
        shape.known = ok;
        bank.shapes.push_back(shape);
    }
    for (int c = 0; c < quiz::kCategoryCount; ++c) {
        // A category that no tag names has the count 0 and is reported here too.
        if (counts[size_t(c)] < kMinimumPerCategory)
            problems.add(bank.file + ": the category " + inQuotes(names.categories[size_t(c)]) + " has " +
                         std::to_string(counts[size_t(c)]) + " questions, fewer than " +
                         std::to_string(kMinimumPerCategory));
    }
    if (questions.children.size() < size_t(kMinimumPerBank))
        problems.add(bank.file + ": has " + std::to_string(questions.children.size()) + " questions, fewer than " +
                     std::to_string(kMinimumPerBank));
}

// Each set is looked up by its own key, "mianShiTi1" onwards, and a missing set does not keep the
// next ones from being checked.
void checkInterviews(const PlistNode& root, const std::string& file, rescheck::Problems& problems)
{
    for (int set = 1; set <= quiz::kInterviewSetCount; ++set) {
        const std::string key = "mianShiTi" + std::to_string(set);
        const PlistNode* entries = root.find(key);
        if (!entries || entries->kind != PlistNode::Kind::Array) {
            problems.add(file + ": has no " + inQuotes(key) + " array");
            continue;
        }
        if (entries->children.empty())
            problems.add(file + ": " + inQuotes(key) + " is empty");
        for (size_t i = 0; i < entries->children.size(); ++i) {
            const PlistNode& entry = entries->children[i];
            for (const char* field : {"question", "answer"}) {
                // An entry that is not a dictionary gives null for both fields, so it is reported
                // as lacking its question and its answer.
                const std::string* value = entry.kind == PlistNode::Kind::Dictionary ? rescheck::stringEntry(entry, field) : nullptr;
                if (!value || value->empty())
                    problems.add(file + ": " + inQuotes(key) + " entry " + std::to_string(i + 1) + " has no " + field);
            }
        }
    }
}

// 1 and 3 become "1,3"; an empty list becomes "none", so a message never shows a blank.
std::string joined(const std::vector<int>& numbers)
{
    std::string out;
    for (int n : numbers)
        out += (out.empty() ? "" : ",") + std::to_string(n);
    return out.empty() ? "none" : out;
}

// Turns the flags into option numbers counted from 1: with the last two options left out the
// result is "3,4".
std::string absentList(const Shape& shape)
{
    std::vector<int> absent;
    for (int o = 0; o < quiz::kOptionCount; ++o)
        if (shape.absent[size_t(o)])
            absent.push_back(o + 1);
    return joined(absent);
}

// Compares a bank with the reference bank, question by question.
void checkAgreement(const Bank& bank, const Bank& reference, rescheck::Problems& problems)
{
    // A different count is reported once, and the part that both banks share is still compared.
    if (bank.shapes.size() != reference.shapes.size())
        problems.add(bank.file + ": has " + std::to_string(bank.shapes.size()) + " questions, the " +
                     reference.language + " bank " + std::to_string(reference.shapes.size()));
    // A bank whose ids were cleared makes this 0, so the order check is skipped and the questions
    // are compared by position alone.
    const size_t n = std::min(bank.ids.size(), reference.ids.size());
    for (size_t i = 0; i < n; ++i) {
        // With ids a, b, c against a, c, b the first difference is at question 2, and only that
        // one is reported.
        if (bank.ids[i] != reference.ids[i]) {
            problems.add("quiz/" + bank.language + ": question " + std::to_string(i + 1) + " is [" + bank.ids[i] +
                         "], the " + reference.language + " bank has [" + reference.ids[i] +
                         "] there; every language keeps the questions in the same order");
            return;  // the questions after it are shifted
        }
    }
    // Bounds both lists, which may differ in length after the count problem above.
    const size_t common = std::min(bank.shapes.size(), reference.shapes.size());
    for (size_t i = 0; i < common; ++i) {
        const Shape& a = bank.shapes[i];
        const Shape& b = reference.shapes[i];
        if (!a.known || !b.known)
            continue;  // reported above
        const std::string label = questionLabel(bank, i);
        if (a.right != b.right)
            problems.add(label + "the right numbers " + joined(a.right) + " differ from the " + reference.language +
                         " bank's " + joined(b.right));
        // The flags are compared by position, so leaving out option 3 in one language and option 4
        // in another is a difference even though both leave out one.
        if (a.absent != b.absent)
            problems.add(label + "the options written \"0\" (" + absentList(a) + ") differ from the " +
                         reference.language + " bank's (" + absentList(b) + ")");
        if (a.categories != b.categories)
            problems.add(label + "the categories differ from the " + reference.language + " bank's");
    }
}

// Every number that text 0 states (the menu's title) must be the bank's size.
void checkTitle(const LanguageTexts& texts, const Bank& bank, rescheck::Problems& problems)
{
    // Finds each run of ASCII digits and compares it as text with the bank's size: for 300
    // questions "300" agrees, while "0300" or "299" does not. A title without digits passes.
    // `bank.shapes` must be filled first.
    const std::string& title = texts.title;
    for (size_t i = 0; i < title.size();) {
        if (title[i] < '0' || title[i] > '9') {
            ++i;
            continue;
        }
        // `end` stops one past the last digit, so the whole run is taken as one number and not
        // digit by digit.
        size_t end = i;
        while (end < title.size() && title[end] >= '0' && title[end] <= '9')
            ++end;
        const std::string number = title.substr(i, end - i);
        if (number != std::to_string(bank.shapes.size()))
            problems.add("texts/interface.txt: text 0 (" + bank.language + ") states " + number + " questions, the " +
                         bank.file + " bank has " + std::to_string(bank.shapes.size()));
        // Moves past the run; `end` is greater than `i` here, so the loop goes forward.
        i = end;
    }
}

// Works in two passes: each language's bank is checked alone, then the ones that could be read are
// compared with the reference bank. The second pass needs the shapes of all of them, so it cannot
// be merged into the first.
void checkBanks(const rescheck::Inputs& in, rescheck::Problems& problems)
{
    std::vector<LanguageTexts> names;
    if (!readTexts(in, names, problems))
        return;
    std::vector<Bank> banks;
    for (int l = 0; l < kLanguageCount; ++l) {
        const std::string language = kLanguageCodes[l];
        std::vector<quiz::Problem> sourceProblems;
        // Source problems are reported but do not stop the language: the bank in the package is
        // checked all the same.
        const quiz::Bank source = quiz::readBank(in.sources, language, sourceProblems);
        for (const quiz::Problem& p : sourceProblems)
            problems.add(quiz::describe(p));
        Bank bank{language, quiz::bankFileName(language), {}, {}};
        for (const quiz::Question& q : source.questions)
            bank.ids.push_back(q.id);
        PlistNode root;
        // An unreadable bank, already reported, never enters `banks` and so takes no part in the
        // comparison.
        if (!readBankFile(in, bank.file, &root, problems))
            continue;
        // Ids matched to a list of another length would put wrong names in the messages. With 300
        // ids and 299 packaged questions, labels fall back to bare question numbers.
        if (bank.ids.size() != root.find("quiz")->children.size())
            bank.ids.clear();  // the package is not the sources' (the counts are compared below)
        checkQuestions(*root.find("quiz"), names[size_t(l)], bank, problems);
        if (language == quiz::kInterviewLanguage)
            checkInterviews(root, bank.file, problems);
        // Must follow `checkQuestions`, which sets the number of shapes the title is compared
        // with.
        checkTitle(names[size_t(l)], bank, problems);
        banks.push_back(std::move(bank));
    }
    const auto reference = std::find_if(banks.begin(), banks.end(),
                                        [](const Bank& b) { return b.language == quiz::kReferenceLanguage; });
    // Without a readable reference there is nothing to compare with; the reason was reported when
    // its file failed to load.
    if (reference == banks.end())
        return;
    for (const Bank& bank : banks) {
        // Compared by address, so only the reference itself is skipped.
        if (&bank != &*reference)
            checkAgreement(bank, *reference, problems);
    }
}

// Where the texts have least room for their font size, of all design widths
// of the question screen and the wrong-answer book (in other languages than
// Chinese the fonts are smaller and the boxes larger): a text that fits these
// boxes fits all the others.
struct FitBox {
    // Decides both which text is measured and how often: the question once for a box, the options
    // one by one.
    bool question;  // the question label, else an option label
    int designWidth;
    double font;
    double width;
    double height;
};
const std::vector<FitBox> kChineseBoxes = {{true, 2048, 52, 1560, 136}, {false, 2048, 44, 1560, 136}};
// Two question boxes are needed here because neither is tighter in every way: one is narrower and
// lower, the other has the larger font.
const std::vector<FitBox> kOtherBoxes = {{true, 1334, 25, 1080, 81}, {true, 2048, 46, 1580, 163}, {false, 2048, 44, 1580, 163}};
// The interview screen (Chinese): the question at design width 2048 has room
// for two lines above the answer; the answer's box at 1334 is the smallest.
constexpr double kInterviewQuestionFont = 48;
constexpr double kInterviewQuestionWidth = 1640;
// The question is limited by lines, not by height, so `checkFit` asks `Measure` for a line count.
constexpr int kInterviewQuestionLines = 2;
const FitBox kInterviewAnswerBox = {false, 1334, 26, 1060, 390};

// Measures texts as the application's labels draw them ("fonts/arial.ttf",
// or the system font).
class Measure {
public:
    // Height of the text wrapped at the width; its number of lines too when
    // `lines` is given.
    double height(const std::string& text, double size, double width, int* lines = nullptr)
    {
        // The layout wraps the text at the width given to `measure`, so the height grows with the
        // number of lines.
        host::TextLayout layout(text.c_str(), font(size), host::TextAlignment::LEFT);
        const double h = layout.measure(width).height;
        if (lines) {
            // The height measured at width 0 serves as that of one line. With a line of 55 and a
            // wrapped height of 112 the quotient is 2.04, which rounds to 2 lines; a line height
            // of 0 gives 0 and avoids the division.
            const double line = layout.measure(0).height;
            *lines = line > 0 ? int(h / line + 0.5) : 0;
        }
        return h;
    }

private:
    const host::Font& font(double size)
    {
        // Fonts are kept by size, so thousands of texts share a few fonts. An exact match on a
        // double is enough because the sizes passed in are the constants above.
        auto it = _fonts.find(size);
        if (it == _fonts.end()) {
            host::Font font;
            if (!host::findFont("arial", size, &font))
                host::systemFont(size, &font);
            it = _fonts.emplace(size, font).first;
        }
        // A `std::map` keeps its elements in place when others are added, so the returned
        // reference stays valid while `Measure` lives.
        return it->second;
    }

    std::map<double, host::Font> _fonts;
};

std::string units(double value)
{
    // Rounds up, so a height of 136.2 is printed as 137 and does not look equal to a box of 136; a
    // whole 136 stays 136.
    return std::to_string(int(value + 0.999));
}

// Builds the longest text a screen shows for each question, option and interview entry, measures
// it and reports what is higher than its box. Entries that are badly formed are passed over, since
// the "quiz" check reports them.
void checkFit(const rescheck::Inputs& in, rescheck::Problems& problems)
{
    std::vector<LanguageTexts> names;
    if (!readTexts(in, names, problems))
        return;
    Measure measure;
    for (int l = 0; l < kLanguageCount; ++l) {
        const std::string language = kLanguageCodes[l];
        const bool chinese = language == quiz::kInterviewLanguage;
        Bank bank{language, quiz::bankFileName(language), {}, {}};
        // Filled by `readBank` and then dropped: the sources are read here only for the ids in the
        // labels.
        std::vector<quiz::Problem> ignored;
        for (const quiz::Question& q : quiz::readBank(in.sources, language, ignored).questions)
            bank.ids.push_back(q.id);
        PlistNode root;
        rescheck::Problems unread;  // the "quiz" check reports them
        if (!readBankFile(in, bank.file, &root, unread))
            continue;
        const std::vector<PlistNode>& questions = root.find("quiz")->children;
        if (bank.ids.size() != questions.size())
            bank.ids.clear();
        const std::string count = std::to_string(questions.size());
        for (size_t i = 0; i < questions.size(); ++i) {
            const PlistNode& q = questions[i];
            // Each lookup depends on the one before, so a missing question makes `right` and
            // `answers` null too, and the single test below covers all three.
            const std::string* question = q.kind == PlistNode::Kind::Dictionary ? rescheck::stringEntry(q, "question") : nullptr;
            const std::string* right = question ? rescheck::stringEntry(q, "right") : nullptr;
            const PlistNode* answers = question ? q.find("answers") : nullptr;
            if (!right || !answers)
                continue;  // the "quiz" check reports it
            std::vector<int> numbers;
            std::string bad;
            // The result is not needed: only whether there are fewer than two numbers matters, to
            // choose between the two answer hints.
            rightNumbers(*right, &numbers, &bad);
            const LanguageTexts& t = names[size_t(l)];
            // The longest forms: the wrong-answer book's title of the question
            // and an option marked right.
            const std::string title = "[" + count + "/" + count + "] " + *question + " [" +
                                      (numbers.size() < 2 ? t.oneAnswer : t.severalAnswers) + "]：";
            // The title above uses the total twice, as in "[300/300]", because the last question
            // has the widest counter.
            for (const FitBox& box : chinese ? kChineseBoxes : kOtherBoxes) {
                if (box.question) {
                    const double h = measure.height(title, box.font, box.width);
                    if (h > box.height)
                        problems.add(questionLabel(bank, i) + "the question is cut off at design width " +
                                     std::to_string(box.designWidth) + ": " + units(h) + " units high, its box " +
                                     units(box.height));
                    continue;
                }
                for (size_t o = 0; o < answers->children.size(); ++o) {
                    const std::string& option = answers->children[o].text;
                    // An option left out is not measured; the others keep their original numbers,
                    // as `o` still counts it.
                    if (option == kNoOption)
                        continue;
                    // The tick, the number and the trailing space take up width as well, so an
                    // option that fits bare may wrap to one more line with them.
                    const double h = measure.height("√ " + std::to_string(o + 1) + ". " + option + " ", box.font,
                                                    box.width);
                    if (h > box.height)
                        problems.add(questionLabel(bank, i) + "option " + std::to_string(o + 1) +
                                     " is cut off at design width " + std::to_string(box.designWidth) + ": " +
                                     units(h) + " units high, its box " + units(box.height));
                }
            }
        }
        // Only the Chinese bank has interview sets, so the other languages are done here.
        if (!chinese)
            continue;
        for (int set = 1; set <= quiz::kInterviewSetCount; ++set) {
            const std::string key = "mianShiTi" + std::to_string(set);
            const PlistNode* entries = root.find(key);
            if (!entries || entries->kind != PlistNode::Kind::Array)
                continue;
            // The set's own size, used for both numbers of the counter as with the bank's
            // questions above.
            const std::string size = std::to_string(entries->children.size());
            for (size_t i = 0; i < entries->children.size(); ++i) {
                const PlistNode& entry = entries->children[i];
                const std::string* question = entry.kind == PlistNode::Kind::Dictionary ? rescheck::stringEntry(entry, "question") : nullptr;
                const std::string* answer = question ? rescheck::stringEntry(entry, "answer") : nullptr;
                if (!answer)
                    continue;
                const std::string label = bank.file + ": " + inQuotes(key) + " entry " + std::to_string(i + 1) + ": ";
                int lines = 0;
                // Called for the line count alone; the returned height is not used.
                measure.height("[" + size + "/" + size + "] " + *question, kInterviewQuestionFont,
                               kInterviewQuestionWidth, &lines);
                // Exactly two lines still fit; a third is reported.
                if (lines > kInterviewQuestionLines)
                    problems.add(label + "the question takes " + std::to_string(lines) +
                                 " lines at design width 2048, the screen has room for " +
                                 std::to_string(kInterviewQuestionLines));
                const FitBox& box = kInterviewAnswerBox;
                // The answer is measured without any prefix, unlike the question above it.
                const double h = measure.height(*answer, box.font, box.width);
                if (h > box.height)
                    problems.add(label + "the answer is cut off at design width " + std::to_string(box.designWidth) +
                                 ": " + units(h) + " units high, its box " + units(box.height));
            }
        }
    }
}

// The variable exists for its initializer, which registers both checks during static
// initialization. Because of the `&&`, "quiz-fit" is registered only if registering "quiz"
// returned true.
const bool quizRegistered =
    rescheck::registerCheck("quiz", checkBanks) && rescheck::registerCheck("quiz-fit", checkFit);

}  // namespace
