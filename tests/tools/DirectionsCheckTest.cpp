// The "directions" check: Latin terms in Arabic texts, and runs of words
// with Latin letters between Arabic ones, that a right-to-left line turns
// round or tears apart are caught, with the term or run as typed and as
// shown; the same with their left-to-right marks, and the Arabic sentence's
// own quotes, parentheses and full stops around them, pass. Every
// kind of source is read and named on its line, and the project's own
// Arabic texts pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/DirectionsCheck.h"

namespace directions_check_test {

struct TermCase {
    const char* text;
    std::vector<std::pair<std::string, std::string>> misread;  // typed, shown
};

// Each text's misread terms are those the case lists.
template <size_t N>
void expectMisread(const TermCase (&cases)[N])
{
    for (const TermCase& c : cases) {
        std::vector<std::pair<std::string, std::string>> found;
        for (const rescheck::MisreadTerm& term : rescheck::misreadTerms(c.text))
            found.emplace_back(term.typed, term.shown);
        EXPECT_EQ(found, c.misread) << c.text;
    }
}

TEST(DirectionsCheckTest, TermsTurnedRoundAreCaughtAndMarkedTermsPass)
{
    const TermCase cases[] = {
        // A sign at the edge of a term is taken for Arabic punctuation and
        // moves to the other side; a mark after or before the term keeps it.
        {"ويجعل use_frameworks! ربطها أطرًا", {{"use_frameworks!", "!use_frameworks"}}},
        {"ويجعل use_frameworks!\u200E ربطها أطرًا", {}},
        {"احفظ قيمة باستخدام @State", {{"@State", "State@"}}},
        {"احفظ قيمة باستخدام \u200E@State\u200E", {}},
        {"يمثّل $0 العنصر الأول", {{"$0", "0$"}}},
        {"يمثّل \u200E$0\u200E العنصر الأول", {}},
        {"استدعِ validate() قبل الإرسال", {{"validate()", "()validate"}}},
        {"وبما أن القيمتين متساويتان فإن >= تعطي true", {{">=", "=<"}}},
        {"وبما أن القيمتين متساويتان فإن \u200E>=\u200E تعطي true", {}},
        // Keys before a letter: the signs go to its right.
        {"اضغط ⇧⌘O للبحث", {{"⇧⌘O", "O⌘⇧"}}},
        // A mark inside the term tears it: the sign after the mark joins the
        // Arabic sentence.
        {"ويجعل use_frameworks\u200E! ربطها", {{"use_frameworks!", "!use_frameworks"}}},
        // A term whose characters another term's come between.
        {"يطبع «Hello, world!» في وحدة التحكم", {{"world!", "!Hello, world"}}},
        {"يطبع «\u200EHello, world!\u200E» في وحدة التحكم", {}},
        // A colon the term holds is closed by the mark after it; unmarked it
        // is the sentence's.
        {"يحمل \u200Eformat:\u200E الصيغة", {}},
        {"أضف الوسيط format: الصيغة", {}},
        {"أضف الوسيط format\u200E: الصيغة", {}},
        // The sentence's full stop, colon and ellipsis, a right-to-left mark
        // after them included.
        {"اكتب الشيفرة بلغة Swift.", {}},
        {"تأتي من Square:\u200F 3 × 3 = 9.0.", {}},
        {"يسمح بالإصدارين 5.8.1 و5.8.2… لكن ليس 5.9", {}},
        {"الاختصار \u200E⌘R\u200E.", {}},
        // An Arabic quantity: the percent sign stands on its left.
        {"تستهلك الدالة 86% من الوقت", {}},
    };
    expectMisread(cases);
}

TEST(DirectionsCheckTest, QuotesAndParenthesesOfTheSentenceAreNotTheTerms)
{
    const TermCase cases[] = {
        // Mirrored at right-to-left levels, the sentence's brackets and
        // quotes still read as written around the term.
        {"التفويض (delegation) نمط شائع", {}},
        {"انقر على «Stop».", {}},
        {"افتح «Edit Scheme…» من القائمة", {{"Scheme…", "…Edit Scheme"}}},
        {"افتح «\u200EEdit Scheme…\u200E» من القائمة", {}},
        {"يعثر ⇧⌘O (Open Quickly) على أي ملف", {{"⇧⌘O", "O (Open Quickly)⌘⇧"}}},
        {"يعثر \u200E⇧⌘O (Open Quickly)\u200E على أي ملف", {}},
        {"أضف بادئة (مثل abc_shout)\u200E كي لا تتعارض", {}},
        // Inside them, the term itself is checked.
        {"افتح «\u200EEdit Scheme…\u200E» (⌘<) من القائمة", {{"⌘<", ">⌘"}}},
        {"افتح «\u200EEdit Scheme…\u200E» \u200E(⌘<)\u200E من القائمة", {}},
        {"القيد «~> 5.9» يسمح بالتحديثات الصغيرة", {{"~>", "<~"}}},
        {"القيد «\u200E~> 5.9\u200E» يسمح بالتحديثات الصغيرة", {}},
        // Code in parentheses of its own.
        {"استدعِ delete(at:) لحذف العنصر", {}},
        {"استدعِ \u200E.font(.largeTitle)\u200E هنا", {}},
        {"استدعِ .font(.largeTitle) هنا", {{".font(.largeTitle)", "font(.largeTitle)."}}},
    };
    expectMisread(cases);
}

TEST(DirectionsCheckTest, RunsOfWordsWithLatinLettersReadAsTyped)
{
    const TermCase cases[] = {
        // A number before a word is an Arabic quantity, and the line puts the
        // word before it; a mark before the number keeps the run in order.
        {"يُحسب 1843 - year أولًا ثم تُدرج نتيجته", {{"1843 - year", "year - 1843"}}},
        {"يُحسب \u200E1843 - year أولًا ثم تُدرج نتيجته", {}},
        {"ردّ الخادم بـ 201 Created، وفُكّ ترميز المهمة", {{"201 Created", "Created 201"}}},
        {"ردّ الخادم بـ \u200E201 Created، وفُكّ ترميز المهمة", {}},
        {"يعرض التطبيق «0 s» والزر Start.", {{"0 s", "s 0"}}},
        {"يعرض التطبيق «\u200E0 s\u200E» والزر Start.", {}},
        {"وبالفرنسية 2 juin 2025. أنت تحدد الأجزاء", {{"2 juin 2025", "juin 2025 2"}}},
        {"وبالفرنسية \u200E2 juin 2025. أنت تحدد الأجزاء", {}},
        // A run that starts with a letter reads as typed.
        {"تُكتب بالإنجليزية Jun 2, 2025 وبالفرنسية", {}},
        {"ردّ الخادم بـ Created 201 ثم", {}},
        // Digits and operators alone may read right to left, as Arabic
        // writes its sums.
        {"في الأعداد الصحيحة 24 + 16 = 40 دائمًا", {}},
        {"في الأعداد الصحيحة \u200E24 + 16 = 40\u200E دائمًا", {}},
        // A RIGHT-TO-LEFT MARK ends a run as an Arabic letter does.
        {"تأتي من Square:\u200F 3 × 3 = 9.0.", {}},
        // The Arabic words' own signs at a run's edges are not the run's.
        {"استخدم أنماط النص: .largeTitle و.title", {{".largeTitle", "largeTitle."}, {".title", "title."}}},
        {"الضرب أولًا يعطي النتيجة الصحيحة: part * 100 / total.", {}},
        {"سطر واحد هذه المرة: «Search: swift»، بعد 300 مللي ثانية", {}},
        {"حزمًا مبنية مسبقًا لهذا الـ Mac (تُسمّى bottles) وثبّت", {}},
        {"تعني nil «لا كائن».", {}},
        {"انقر على زر «Run» (أو اضغط \u200E⌘R\u200E)، فيبني", {}},
        // A term that is turned round is named, not the run around it.
        {"اكتب carthage update --platform iOS! ثم", {{"iOS!", "!carthage update --platform iOS"}}},
    };
    expectMisread(cases);
}

TEST(DirectionsCheckTest, ParagraphsWithoutArabicRunInTheirOwnDirection)
{
    const TermCase cases[] = {
        // A Latin option or title runs left to right.
        {"@State", {}},
        {"[1, 2, 3].map { $0 * 2 }", {}},
        {"ماذا تطبع الشيفرة؟\nprint(\"@State\")", {}},
        // A paragraph without a letter takes the direction of the one
        // before it.
        {"اختر الأمر:\n(⌘<)", {{"⌘<", ">⌘"}}},
        {"Edit Scheme\n(⌘<)", {}},
    };
    expectMisread(cases);
}

// Small sources whose Arabic texts pass; then one term turned round in each
// kind of source is named on its line.
TEST(DirectionsCheckTest, EachKindOfSourceIsReadAndNamedOnItsLine)
{
    const std::string sources = gxtest::tempDir("directions-check");
    toolstest::writeSmallCourse(sources);
    std::filesystem::create_directories(sources + "/texts");
    const std::string interface = sources + "/texts/interface.txt";
    toolstest::writeText(interface, "[0 Title] title\nen = Download: https://example.com/files/\n"
                                    "ar = تنزيل الملفات: https://example.com/files/\\u200E\n");
    std::filesystem::create_directories(sources + "/art");
    const std::string art = sources + "/art/texts.txt";
    toolstest::writeText(art, "top.quiz\n  en Keep it with @State\n  ar احفظها باستخدام \u200E@State\u200E\n");
    const std::string outline = sources + "/course/course2.outline";
    const std::string lesson = sources + "/lessons/xcode/demo1.lesson";
    std::filesystem::create_directories(sources + "/quiz/ar");
    std::filesystem::create_directories(sources + "/quiz/en");
    const std::string bank = sources + "/quiz/ar/01-grammar.txt";
    const std::string question = "[q-001]\ncategory = grammar\nquestion = ما الذي يفعله \\u200E@State\\u200E؟\n"
                                 "1 = يحفظ قيمة\n2 = \\u200E@Binding\\u200E يشارك قيمة\nright = 1\n";
    toolstest::writeText(bank, question);
    toolstest::writeText(sources + "/quiz/en/01-grammar.txt", question);
    toolstest::writeText(sources + "/quiz/en/02-general.txt",
                         "[q-002]\ncategory = general\nquestion = In English: @State?\n1 = a\n2 = b\nright = 1\n");
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"directions"}).lines(), std::vector<std::string>{});

    ASSERT_TRUE(toolstest::replaceIn(interface, "files/\\u200E", "files/"));
    ASSERT_TRUE(toolstest::replaceIn(art, "\u200E@State\u200E", "@State"));
    ASSERT_TRUE(toolstest::replaceIn(outline, "  ar Course (ar)", "  ar شارك الحالة باستخدام @Binding"));
    ASSERT_TRUE(toolstest::replaceIn(lesson, "  ar Press. (ar)", "  ar ويجعل use_frameworks! ربطها||@State"));
    ASSERT_TRUE(toolstest::replaceIn(bank, "\\u200E@State\\u200E", "@State"));
    ASSERT_TRUE(toolstest::replaceIn(bank, "\\u200E@Binding\\u200E", "@Binding"));
    const std::string shows = ": the Arabic text shows ";
    const std::vector<std::string> expected = {
        "lessons/xcode/demo1.lesson:" +
            std::to_string(toolstest::lineOf(lesson, "  ar ويجعل use_frameworks! ربطها||@State")) + ": step 2" + shows +
            "\"use_frameworks!\" as \"!use_frameworks\"",
        "course/course2.outline:" + std::to_string(toolstest::lineOf(outline, "  ar شارك الحالة باستخدام @Binding")) +
            ": the course title" + shows + "\"@Binding\" as \"Binding@\"",
        "quiz/ar/01-grammar.txt:1: [q-001] the question" + shows + "\"@State\" as \"State@\"",
        "quiz/ar/01-grammar.txt:1: [q-001] option 2" + shows + "\"@Binding\" as \"Binding@\"",
        "texts/interface.txt:3: text 0 (Title)" + shows +
            "\"https://example.com/files/\" as \"/https://example.com/files\"",
        "art/texts.txt:3: top.quiz" + shows + "\"@State\" as \"State@\"",
    };
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"directions"}).lines(), expected);
}

TEST(DirectionsCheckTest, TheProjectsArabicTextsReadAsTyped)
{
    const rescheck::Problems problems = rescheck::runChecks({"", GX_SOURCES_DIR, ""}, {"directions"});
    for (const std::string& line : problems.lines())
        ADD_FAILURE() << line;
}

}  // namespace directions_check_test
