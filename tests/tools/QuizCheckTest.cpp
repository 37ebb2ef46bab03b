// The question banks' checks on a small fixture: banks of 250 questions made
// from sources the test writes, passing as they are, and each spoilt in one
// way, which the check names in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextIds.h"
#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/quiz/QuizSource.h"
#include "tools/resource-check/Check.h"
#include "tools/texts/TextSource.h"

namespace fs = std::filesystem;
using host::PlistNode;

namespace quiz_check_test {

// Writes sources for a bank of 250 questions, builds one property-list bank per language from
// them, and runs the resource checks on copies that a test has spoilt. SetUpTestSuite makes the
// shared base folder and SetUp copies it for each test, so changes under `package` and `sources`
// do not reach the next one. A test alters a plist through edit, or changes files directly, and
// then compares the lines from check with the expected ones. The banks are not rebuilt after a
// source is changed, so the check then sees the new source beside the old package.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeAll(const std::string& path, const std::string& text)
{
    // The stream does not create folders, so the parents have to exist before it opens the file.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// 25 questions of each category, of the three kinds in turn.
std::string questions(const std::string& word)
{
    std::string out = "# fixture\n";
    for (int i = 1; i <= 250; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "q-%03d", i);
        // Integer division gives blocks of 25: questions 1 to 25 take key 0, question 26 takes key
        // 1 and question 250 takes key 9.
        out += std::string("[") + id + "]\ncategory = " + quiz::kCategoryKeys[(i - 1) / 25] + "\n";
        out += "question = " + word + " " + std::to_string(i) + "?\n";
        // The tests rely on this cycle: question 1 has two options, question 2 has the right
        // answers 1 and 3, and question 3 has one right answer, 3 % 4 + 1 = 4. Question 6 gets 6 %
        // 4 + 1 = 3, which the es fault below is compared with.
        if (i % 3 == 1)
            out += "1 = " + word + " A\n2 = " + word + " B\nright = 2\n";
        else if (i % 3 == 2)
            out += "1 = A\n2 = B\n3 = C\n4 = D\nright = 1, 3\n";
        else
            out += "1 = A\n2 = B\n3 = C\n4 = D\nright = " + std::to_string(i % 4 + 1) + "\n";
        out += "\n";
    }
    return out;
}

// The fixture's sources and package, made once; each test works on a copy.
class QuizCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base = gxtest::tempDir("quiz-check/base");
        const std::string sources = base + "/sources";
        // The project's interface texts, text 0 stating the fixture's size.
        std::string texts = readAll(std::string(GX_SOURCES_DIR) + "/texts/interface.txt");
        // The search starts at the header of text 0 and ends at that of text 1, so a 600 in a
        // later text keeps its value.
        const size_t first = texts.find("\n[0 ");
        const size_t last = texts.find("\n[1 ");
        ASSERT_NE(first, std::string::npos);
        // Both numbers have three characters, so `last` stays correct while the text is edited.
        // When no 600 is left, find returns npos, which is not below `last`, and the loop ends.
        for (size_t at = texts.find("600", first); at < last; at = texts.find("600", at))
            texts.replace(at, 3, "250");
        writeAll(sources + "/texts/interface.txt", texts);
        writeAll(sources + "/quiz/en/01-all.txt", questions("Question"));
        writeAll(sources + "/quiz/cn/01-all.txt", questions("问题"));
        for (int set = 1; set <= 3; ++set)
            writeAll(sources + "/quiz/cn/interview-" + std::to_string(set) + ".txt",
                     "[iv-1]\nquestion = 问一\nanswer = 答一\n\n[iv-2]\nquestion = 问二\nanswer = 答二\n");
        // These folders stay empty on purpose: the reader takes untranslated files from en, but
        // reports a language whose folder does not exist.
        for (const char* language : {"fr", "de", "es", "ar", "ja"})
            fs::create_directories(sources + "/quiz/" + language);

        std::vector<texts::Problem> textProblems;
        const texts::Source source = texts::readFile(sources + "/texts/interface.txt", textProblems);
        ASSERT_TRUE(textProblems.empty());
        fs::create_directories(base + "/package");
        for (int l = 0; l < kLanguageCount; ++l) {
            std::vector<quiz::Problem> problems;
            // The bank comes from the same reader the tools use, and the fixture stops here if its
            // own sources have a problem; otherwise later tests would blame the wrong fault.
            const quiz::Bank bank = quiz::readBank(sources, kLanguageCodes[l], problems);
            ASSERT_TRUE(problems.empty()) << quiz::describe(problems[0]);
            std::array<std::string, quiz::kCategoryCount> names;
            // The tags in a bank are the category names in its own language, so they are taken
            // from the interface texts at the language's index.
            for (int c = 0; c < quiz::kCategoryCount; ++c)
                names[size_t(c)] = source.texts[size_t(kTextQuizCategory1 + c)].translations[size_t(l)].text;
            const std::string file = base + "/package/" + quiz::bankFileName(kLanguageCodes[l]);
            ASSERT_TRUE(host::writePropertyListFile(
                file, quiz::bankPropertyList(bank, names, std::string(kLanguageCodes[l]) == "cn")));
        }
    }

    void SetUp() override
    {
        const std::string root = gxtest::tempDir("quiz-check/test");
        // Without an overwrite option this copy throws if a target file already exists, so the
        // test folder must not hold files from an earlier copy.
        fs::copy(base, root, fs::copy_options::recursive);
        sources = root + "/sources";
        package = root + "/package";
    }

    // GoogleTest runs SetUpTestSuite for this suite and again for the derived QuizCheckFaults, so
    // the base is made anew for each of the two.
    static std::string base;

    // Runs one check chosen by name, so that an expected list need not account for lines from the
    // others. The fit test passes "quiz-fit" instead of the default.
    std::vector<std::string> check(const char* name = "quiz") const
    {
        return rescheck::runChecks({package, sources, ""}, {name}).lines();
    }

public:
    // Public, like the members below, because the lambdas in kFaults are not members of the
    // fixture; const, because they receive it as a const reference.
    PlistNode load(const std::string& file) const
    {
        const std::string bytes = readAll(package + "/" + file);
        PlistNode root;
        EXPECT_TRUE(host::parsePropertyList(bytes.data(), bytes.size(), &root)) << file;
        return root;
    }
    // Changes a bank file.
    void edit(const std::string& file, const std::function<void(PlistNode&)>& change) const
    {
        // The whole tree is read, changed in memory and written back over the file, so several
        // edits of one bank add up.
        PlistNode root = load(file);
        change(root);
        ASSERT_TRUE(host::writePropertyListFile(package + "/" + file, root));
    }

    std::string sources;
    std::string package;
};

std::string QuizCheck::base;

// Returns a reference into the tree, so assigning to it changes the bank. It must not be kept
// across a change to the children list that holds it, which may move the nodes.
PlistNode& field(PlistNode& dict, const std::string& key)
{
    PlistNode* value = toolstest::member(dict, key);
    EXPECT_NE(value, nullptr) << key;
    return *value;
}

// Question n (1-based) of a bank.
PlistNode& question(PlistNode& bank, size_t n)
{
    return field(bank, "quiz").children[n - 1];
}

TEST_F(QuizCheck, TheFixturePasses)
{
    EXPECT_EQ(check(), std::vector<std::string>{});
}

// Faults of single questions, each in another bank or question: each is
// named in one line, and nothing else is.
TEST_F(QuizCheck, EachFaultOfAQuestionIsOneLine)
{
    edit("quiz-fr.plist", [](PlistNode& b) { field(question(b, 1), "tags").children[0].text = "Grammaire"; });
    // The other banks keep "1,3" here, yet no line about a difference is expected from them: an en
    // value that is itself faulty is not used for the comparison.
    edit("quiz-en.plist", [](PlistNode& b) { field(question(b, 2), "right").text = "1,5"; });
    // Question 1 has two options, so number 3 is within 1 to 4 but points at a slot the bank fills
    // with "0".
    edit("quiz.plist", [](PlistNode& b) { field(question(b, 1), "right").text = "3"; });
    edit("quiz-de.plist", [](PlistNode& b) {
        field(question(b, 3), "right").text = "a";
        field(question(b, 6), "right").text = "2,2";
    });
    edit("quiz-es.plist", [](PlistNode& b) {
        field(question(b, 3), "answers").children.pop_back();
        field(question(b, 6), "right").text = "1";
    });
    // Slot 4 of a two-option question gets a text, so only slot 3 still reads "0", while en has
    // "0" in slots 3 and 4.
    edit("quiz-ja.plist", [](PlistNode& b) { field(question(b, 1), "answers").children[3].text = "Maybe"; });
    edit("quiz-ar.plist", [](PlistNode& b) {
        PlistNode& tags = field(question(b, 1), "tags");
        // The question gets a second tag that is a valid ar category name, so the complaint is
        // about the difference from en and not about an unknown name.
        tags.children.push_back(tags.children[0]);
        tags.children[1].text = "الأمان";
    });

    std::vector<std::string> lines = check();
    // Both lists are sorted, which leaves the order of the lines out of the test while still
    // catching a missing or an extra one.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {
        "quiz-fr.plist: question 1 [q-001]: the tag \"Grammaire\" is not a category name of fr (texts 2 to 11)",
        "quiz-en.plist: question 2 [q-002]: the right number 5 is out of range (1 to 4)",
        "quiz.plist: question 1 [q-001]: the right number 3 points at an option written \"0\", which does not exist",
        "quiz-de.plist: question 3 [q-003]: the right answer \"a\" is not a number",
        "quiz-de.plist: question 6 [q-006]: the right number 2 is given twice",
        "quiz-es.plist: question 3 [q-003]: \"answers\" is not an array of exactly four texts",
        "quiz-es.plist: question 6 [q-006]: the right numbers 1 differ from the en bank's 3",
        "quiz-ja.plist: question 1 [q-001]: the options written \"0\" (3) differ from the en bank's (3,4)",
        "quiz-ar.plist: question 1 [q-001]: the categories differ from the en bank's",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// Faults of a whole bank or of the sources, and the line that names each.
struct Fault {
    const char* name;
    // Runs after SetUp, so the paths it reads from the fixture are those of this test's copy.
    std::function<void(const QuizCheck&)> spoil;
    const char* line;
};

const Fault kFaults[] = {
    {"MissingBank", [](const QuizCheck& f) { fs::remove(f.package + "/quiz-ja.plist"); },
     "quiz-ja.plist: is missing from the package"},
    {"EmptyInterviewSet",
     [](const QuizCheck& f) { f.edit("quiz.plist", [](PlistNode& b) { field(b, "mianShiTi2").children.clear(); }); },
     "quiz.plist: \"mianShiTi2\" is empty"},
    {"TooFewInACategory",
     [](const QuizCheck& f) {
         // All 25 questions of the category move to another one, which leaves 0. The total stays
         // at 250, so the limit for the whole bank is not what fails.
         f.edit("quiz-de.plist", [](PlistNode& b) {
             for (PlistNode& q : field(b, "quiz").children)
                 for (PlistNode& tag : field(q, "tags").children)
                     if (tag.text == "Netzwerk")
                         tag.text = "Medien";
         });
     },
     "quiz-de.plist: the category \"Netzwerk\" has 0 questions, fewer than 20"},
    {"TooFewInABank",
     [](const QuizCheck& f) { f.edit("quiz-fr.plist", [](PlistNode& b) { field(b, "quiz").children.resize(240); }); },
     "quiz-fr.plist: has 240 questions, fewer than 250"},
    {"OrderDiffersFromEnglish",
     [](const QuizCheck& f) {
         // The fr folder is empty until now and stands for the en files. Giving it a file of the
         // same name replaces them, here with the first two blocks swapped: q-002, q-001, q-003
         // and so on.
         std::string text = readAll(f.sources + "/quiz/en/01-all.txt");
         const size_t first = text.find("[q-001]");
         const size_t second = text.find("[q-002]");
         const size_t third = text.find("[q-003]");
         text = text.substr(0, first) + text.substr(second, third - second) + text.substr(first, second - first) +
                text.substr(third);
         writeAll(f.sources + "/quiz/fr/01-all.txt", text);
     },
     "quiz/fr: question 1 is [q-002], the en bank has [q-001] there; every language keeps the questions in the same "
     "order"},
    {"TitleStatesAnotherCount",
     [](const QuizCheck& f) { f.edit("quiz-en.plist", [](PlistNode& b) { field(b, "quiz").children.pop_back(); }); },
     "texts/interface.txt: text 0 (en) states 250 questions, the quiz-en.plist bank has 249"},
    {"SourceProblem",
     [](const QuizCheck& f) {
         std::string text = readAll(f.sources + "/quiz/cn/01-all.txt");
         text.replace(text.find("right = 2"), 9, "right = 7");
         writeAll(f.sources + "/quiz/cn/01-all.txt", text);
     },
     "quiz/cn/01-all.txt:7: [q-001] the right answer \"7\" is not an option number 1 to 4"},
};

// QuizCheck is already a Test, so the parameter comes from WithParamInterface; TestWithParam would
// bring in a second Test base.
class QuizCheckFaults : public QuizCheck, public ::testing::WithParamInterface<Fault> {};

TEST_P(QuizCheckFaults, NamesTheProblem)
{
    GetParam().spoil(*this);
    const std::vector<std::string> lines = check();
    // Looks for the one line among all of them, since a fault may cause others as well: the moved
    // de tags, for example, also differ from the en categories.
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end())
        << ::testing::PrintToString(lines);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Banks, QuizCheckFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The fit of the texts, on a package of three small banks (too small for the
// sources' question ids to be named): the fixture's first questions fit; a long question, a long option and a long interview
// question are named where they are cut off, and nothing else is.
TEST_F(QuizCheck, TextsThatDoNotFitTheirBoxes)
{
    for (const char* file : {"quiz.plist", "quiz-fr.plist", "quiz-de.plist"})
        edit(file, [](PlistNode& b) { field(b, "quiz").children.resize(3); });
    // Four banks are removed so that the fit check has just the three shortened ones to report on.
    for (const char* file : {"quiz-en.plist", "quiz-es.plist", "quiz-ar.plist", "quiz-ja.plist"})
        fs::remove(package + "/" + file);
    // 40 times "Swift " is 240 characters with spaces to break at; the fr option below gets it
    // twice, 480 characters.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "Swift ";
    std::string chinese;
    for (int i = 0; i < 70; ++i)
        chinese += "问";
    edit("quiz-de.plist", [&](PlistNode& b) { field(question(b, 1), "question").text = words; });
    edit("quiz-fr.plist", [&](PlistNode& b) { field(question(b, 2), "answers").children[0].text = words + words; });
    edit("quiz.plist", [&](PlistNode& b) { field(field(b, "mianShiTi1").children[0], "question").text = chinese; });

    const std::vector<std::string> expected = {
        "quiz.plist: \"mianShiTi1\" entry 1: the question takes 3 lines at design width 2048, the screen has room "
        "for 2",
        "quiz-fr.plist: question 2: option 1 is cut off at design width 2048: ",
        "quiz-de.plist: question 1: the question is cut off at design width 1334: ",
    };
    const std::vector<std::string> lines = check("quiz-fit");
    // The cut-off lines go on after the prefix, so the beginning is compared and the rest is left
    // open.
    for (const std::string& prefix : expected)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
            << prefix << "\n" << ::testing::PrintToString(lines);
    // The reverse test: a line about anything but the three long texts fails. The width is left
    // out of these prefixes, because one text may be named at several widths.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.rfind("quiz.plist: \"mianShiTi1\" entry 1: ", 0) == 0 ||
                    line.rfind("quiz-fr.plist: question 2: option 1 ", 0) == 0 ||
                    line.rfind("quiz-de.plist: question 1: ", 0) == 0)
            << line;
}

}  // namespace quiz_check_test
