// The "texts" check: the project's own texts pass; a copy missing one
// translation fails on the line of that text; each kind of fault in a small
// source is named on its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/GLTestContext.h"
#include "tools/resource-check/Check.h"
#include "tools/texts/TextSource.h"

namespace text_check_test {

// Set at compile time and only read from: the tests that need a faulty file write it to a folder
// from tempDir instead.
const std::string kSources = GX_SOURCES_DIR;

// Gives an empty string when the file cannot be opened, so a caller has to check for that itself.
// Binary mode keeps the bytes as they are on disk.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the check over a sources folder holding the given texts file.
std::vector<std::string> check(const std::string& name, const std::string& contents)
{
    const std::string sources = gxtest::tempDir("resource-check/" + name);
    // An ofstream creates the file but not its folder, so the folder has to exist first.
    std::filesystem::create_directories(sources + "/texts");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the check reads it.
    std::ofstream(sources + "/texts/interface.txt", std::ios::binary) << contents;
    return rescheck::runChecks({"", sources, ""}, {"texts"}).lines();
}

TEST(TextCheckTest, TheProjectsTextsAreComplete)
{
    // Each problem becomes a failure of its own, so one run shows them all.
    const rescheck::Problems problems = rescheck::runChecks({"", kSources, ""}, {"texts"});
    for (const std::string& line : problems.lines())
        ADD_FAILURE() << line;
}

TEST(TextCheckTest, AMissingTranslationFailsOnItsTextsLine)
{
    const std::string original = readAll(kSources + "/texts/interface.txt");
    // An unreadable file would otherwise show up only as a missing French line further down.
    ASSERT_FALSE(original.empty());
    // Drop the French line of text 23 and find the line of its block.
    std::istringstream lines(original);
    std::string line;
    std::string changed;
    int number = 0;
    int header = 0;
    bool inBlock = false;
    bool dropped = false;
    while (std::getline(lines, line)) {
        ++number;
        // Only a header line changes the state, so it holds for the whole block. The space in "[23
        // " keeps a number such as 230 from matching.
        if (line.rfind("[", 0) == 0)
            inBlock = line.rfind("[23 ", 0) == 0;
        if (inBlock && line.rfind("[23 ", 0) == 0)
            header = number;
        // The dropped line comes after its header, so the header's number, counted in the
        // original, is also right in the changed copy.
        if (inBlock && line.rfind("fr = ", 0) == 0) {
            dropped = true;
            continue;
        }
        changed += line + "\n";
    }
    // Without a dropped line the copy would equal the original and the test would prove nothing.
    ASSERT_TRUE(dropped);
    const std::vector<std::string> problems = check("missing-translation", changed);
    // Exactly one problem: the lost line must not set off reports about other texts.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "texts/interface.txt:" + std::to_string(header) + ": text 23 has no fr translation");
}

// A complete source of 73 short texts (T0 to T72), with `block5` in place
// of text 5's block.
std::string source(const std::string& block5)
{
    std::string text = "# texts\n";
    for (int n = 0; n < 73; ++n) {
        if (n == 5) {
            // Copied as it stands: it may be empty, or hold further blocks, as the repeated text 4
            // does.
            text += block5;
            continue;
        }
        text += "[" + std::to_string(n) + " T" + std::to_string(n) + "] text\n";
        for (const char* code : kLanguageCodes)
            text += std::string(code) + " = " + code + " " + std::to_string(n) + "\n";
    }
    return text;
}

TEST(TextCheckTest, FaultsAreNamedOnTheirLines)
{
    // The filler texts alone raise no problem, so what the cases below report comes from their
    // block.
    EXPECT_TRUE(check("good", source("[5] unused\n")).empty());

    // Text 5's block starts on line 42: one comment line and five blocks of
    // eight lines before it.
    const struct {
        const char* what;
        std::string block;
        std::string problem;
    } cases[] = {
        {"missing", "", "texts/interface.txt: text 5 is missing"},
        {"empty", "[5 T5]\ncn = a\nen = \nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:44: text 5 has an empty en translation"},
        {"unknown language", "[5 T5]\ncn = a\nen = b\nfr = c\nde = d\nes = e\nar = f\nja = g\njp = h\n",
         "texts/interface.txt:50: \"jp\" is not an interface language"},
        {"repeated translation", "[5 T5]\ncn = a\nen = b\nfr = c\nde = d\nes = e\nar = f\nja = g\nen = h\n",
         "texts/interface.txt:50: text 5 has a second en translation (first at line 44)"},
        {"bad escape", "[5 T5]\ncn = a\nen = b\\t\nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:44: text 5 en: unknown escape \\t"},
        {"short escape", "[5 T5]\ncn = a\nen = b\\u00A\nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:44: text 5 en: \\u needs four hexadecimal digits"},
        {"not UTF-8", "[5 T5]\ncn = a\nen = b\xff\nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:44: the line is not UTF-8"},
        {"unused with text", "[5] unused\ncn = a\n",
         "texts/interface.txt:43: text 5 is marked unused but has a cn translation"},
        {"gap", "[5] unused\n[74 T74]\n", "texts/interface.txt: text 73 is missing"},
        {"repeated text", "[5] unused\n[4 T4]\n", "texts/interface.txt:43: text 4 is repeated (first at line 34)"},
        {"no name", "[5] text\ncn = a\nen = b\nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:42: text 5 has no name"},
        {"repeated name", "[5 T4]\ncn = a\nen = b\nfr = c\nde = d\nes = e\nar = f\nja = g\n",
         "texts/interface.txt:42: text 5 has the name T4 of text 4"},
        {"not a name", "[5 t5]\ncn = a\n",
         "texts/interface.txt:42: \"t5\" is not a text name: letters and digits, starting with a capital"},
        {"named unused", "[5 T5] unused\n", "texts/interface.txt:42: text 5 is marked unused but has a name"},
        {"not a line of the format", "[5] unused\nhello\n",
         "texts/interface.txt:43: expected \"[n]\" or \"code = text\""},
    };
    for (const auto& c : cases) {
        // The cases share one folder name, and each write replaces the file of the case before.
        const std::vector<std::string> problems = check("fault", source(c.block));
        // A block may cause further problems, so the expected line may stand anywhere in the list,
        // but must match in full.
        bool found = false;
        for (const std::string& line : problems)
            found = found || line == c.problem;
        EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "(no problem)" : problems.front());
    }
}

TEST(TextSourceTest, EscapesBecomeCharacters)
{
    std::vector<texts::Problem> problems;
    // The doubled backslashes reach the parser as single ones. Three languages are enough here,
    // since parse itself reports no missing translation.
    const texts::Source parsed =
        texts::parse("[0]\nfr = langue\\u00A0:\nen = one\\ntwo \\\\ three\nja = 〜\n", problems);
    EXPECT_TRUE(problems.empty());
    // Translations are indexed by language, not by their order in the source: fr is 2 although it
    // comes first. U+00A0 is the two bytes C2 A0 in UTF-8.
    EXPECT_EQ(parsed.texts[0].translations[2].text, "langue\xc2\xa0:");
    EXPECT_EQ(parsed.texts[0].translations[1].text, "one\ntwo \\ three");
    EXPECT_EQ(parsed.texts[0].translations[6].text, "〜");
}

}  // namespace text_check_test
