// The language rules of laid-out text: where Japanese and Arabic lines may
// break, and which paragraphs run right to left, read from the lines the
// renderer lays out.
#include "host/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/TextRenderer.h"

namespace text_rules_test {

constexpr double kSize = 20;

host::Font latinFont()
{
    host::Font font;
    EXPECT_TRUE(host::findFont("Liberation Sans", kSize, &font));
    return font;
}

// A phrase with "|" where lines may break; the offsets of those places in
// the phrase without the bars, and the phrase itself.
struct Phrase {
    std::string text;
    std::set<size_t> breaks;

    explicit Phrase(const std::string& marked)
    {
        for (char c : marked) {
            if (c == '|')
                breaks.insert(text.size());
            else
                text += c;
        }
    }
};

// Where the lines after the first start, and the widest line.
struct Wrapping {
    std::vector<size_t> starts;
    double width = 0;
};

Wrapping wrap(const std::string& text, const std::string& language, double width)
{
    host::TextLayout layout(text.c_str(), latinFont(), host::TextAlignment::LEFT, language);
    Wrapping result;
    result.width = layout.measure(width).width;
    result.starts = layout.lineStarts();
    result.starts.erase(result.starts.begin());
    return result;
}

// Phrases of the Japanese interface and lessons, with the places their
// lines may break.
const char* const kJapanese[] = {
    "ネットワーク",
    "セキュリティ",
    "間違えた|問題",
    "インターフェイスと|キャンバス",
    "間違えた|問題：|答えを|間違えた|問題を|集めて、|解答とともに|表示します。",
    "キャンバス、|インスペクタ、|コードは|常に|同期しています。",
    "プレビューの|「Favorites」を|クリックして、|Text |を|選択しましょう。",
    "Objective-Cの|基本",
};

TEST(JapaneseLineBreakTest, LinesBreakOnlyBetweenWordsWhereAWordFits)
{
    for (const char* marked : kJapanese) {
        const Phrase phrase(marked);
        SCOPED_TRACE(phrase.text);
        // Every word of these phrases fits 9 ems; below, the longer words
        // do not fit a line and must break inside (no line runs over the
        // width, but for a trailing space).
        for (double width = 9 * kSize; width <= 30 * kSize; width += kSize / 2) {
            const Wrapping lines = wrap(phrase.text, "ja", width);
            EXPECT_LE(lines.width, width + kSize / 2) << width;
            for (size_t start : lines.starts)
                EXPECT_TRUE(phrase.breaks.count(start)) << "a line starts at byte " << start << " at width " << width;
        }
        for (double width = 3 * kSize; width < 9 * kSize; width += kSize / 2)
            EXPECT_LE(wrap(phrase.text, "ja", width).width, width + kSize / 2) << width;
    }
}

TEST(JapaneseLineBreakTest, WithoutTheLanguageWordsAreCut)
{
    // Pango's general rules break between any two kana: what the rules
    // above are for.
    const Phrase phrase("ネットワーク");
    bool cut = false;
    for (double width = 2 * kSize; width < 6 * kSize; width += kSize / 2)
        cut |= !wrap(phrase.text, "", width).starts.empty();
    EXPECT_TRUE(cut);
}

TEST(JapaneseLineBreakTest, ALineBreakInsideAWordIsReported)
{
    host::TextLayout layout("ネットワーク", latinFont(), host::TextAlignment::LEFT, "ja");
    layout.measure(7 * kSize);
    EXPECT_FALSE(layout.breaksInsideWord());
    layout.measure(4 * kSize);
    EXPECT_EQ(layout.lineStarts().size(), 2u);
    EXPECT_TRUE(layout.breaksInsideWord());
}

TEST(ArabicTextTest, LatinTermsStayWholeAndTheStartIsTheRight)
{
    const struct {
        const char* phrase;
    } cases[] = {
        {"UIKit |باستخدام |Objective-C"},
        {"\u200fUIKit |باستخدام |Objective-C"},
        {"throws |وdo/try/catch |لمعالجة |الأخطاء"},
        {"pod |init |وPodfile |وpod |install"},
        {"استخدم |greeting |الاسم |الذي |حفظه |المُهيِّئ: |تعرض |وحدة |التحكم |«Rex |says |woof»."},
    };
    for (const auto& c : cases) {
        const Phrase phrase(c.phrase);
        SCOPED_TRACE(phrase.text);
        for (double width = 9 * kSize; width <= 30 * kSize; width += kSize / 2) {
            for (size_t start : wrap(phrase.text, "ar", width).starts)
                EXPECT_TRUE(phrase.breaks.count(start)) << "a line starts at byte " << start << " at width " << width;
        }
        host::TextLayout layout(phrase.text.c_str(), latinFont(), host::TextAlignment::LEFT, "ar");
        EXPECT_EQ(layout.getAlignment(), host::TextAlignment::RIGHT);
    }
}

TEST(ArabicTextTest, OnlyRightToLeftTextInARightToLeftLanguageTurns)
{
    const struct {
        const char* text;
        const char* language;
        host::TextAlignment given, taken;
    } cases[] = {
        {"UIKit باستخدام Objective-C", "ar", host::TextAlignment::LEFT, host::TextAlignment::RIGHT},
        {"UIKit باستخدام Objective-C", "ar_EG.UTF-8", host::TextAlignment::LEFT, host::TextAlignment::RIGHT},
        {"UIKit باستخدام Objective-C", "ar", host::TextAlignment::CENTER, host::TextAlignment::CENTER},
        {"UIKit باستخدام Objective-C", "en", host::TextAlignment::LEFT, host::TextAlignment::LEFT},
        {"UIKit باستخدام Objective-C", "", host::TextAlignment::LEFT, host::TextAlignment::LEFT},
        // Code and numbers have no right-to-left letter: they stay as they are.
        {"let x = Int(input)", "ar", host::TextAlignment::LEFT, host::TextAlignment::LEFT},
        {"70%", "ar", host::TextAlignment::LEFT, host::TextAlignment::LEFT},
    };
    for (const auto& c : cases) {
        host::TextLayout layout(c.text, latinFont(), c.given, c.language);
        EXPECT_EQ(layout.getAlignment(), c.taken) << c.text << " " << c.language;
    }
}

// The drawn characters of each paragraph, from left to right, as the line
// shows them.
std::vector<std::string> shownText(const char* text, const std::string& language)
{
    std::vector<std::string> lines;
    for (const std::vector<host::ShownCharacter>& paragraph : host::shownParagraphs(text, language)) {
        lines.emplace_back();
        for (const host::ShownCharacter& c : paragraph) {
            if (c.drawn)
                host::appendUTF8(c.shown, lines.back());
        }
    }
    return lines;
}

TEST(ArabicTextTest, CharactersStandWhereTheLineShowsThem)
{
    const struct {
        const char* text;
        const char* language;
        std::vector<std::string> shown;
    } cases[] = {
        // A sign between an Arabic letter and a Latin one runs right to
        // left with the Arabic; a mark keeps it with the Latin term.
        {"ا @State ب", "ar", {"ب State@ ا"}},
        {"ا \u200E@State ب", "ar", {"ب @State ا"}},
        {"ا use_frameworks! ب", "ar", {"ب !use_frameworks ا"}},
        {"ا use_frameworks!\u200E ب", "ar", {"ب use_frameworks! ا"}},
        // Right to left, brackets are drawn mirrored.
        {"ا (ب)", "ar", {"(ب) ا"}},
        {"ا [x] ب", "ar", {"ب [x] ا"}},
        // After Arabic letters, digits are Arabic numbers: the percent sign
        // stands on their left.
        {"ا 86% ب", "ar", {"ب %86 ا"}},
        // The language's mark makes a paragraph that starts with Latin run
        // right to left; without it the first letter decides.
        {"@State ا", "ar", {"ا State@"}},
        {"@State ا", "en", {"@State ا"}},
        // A paragraph without a letter takes the direction of the one
        // before it, the first one that of the text's first letter.
        {"ب\n?!", "ar", {"ب", "!?"}},
        {"x\n?!", "ar", {"x", "?!"}},
        {"?!\nب", "ar", {"!?", "ب"}},
        {"", "ar", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text, c.language), c.shown) << c.text << " " << c.language;
}

TEST(ArabicTextTest, ShownCharactersKeepTheirPlaceInTheSource)
{
    // "\u200Fا x)": the mark the language put in, the letter, the space and
    // the bracket at the right-to-left level, drawn mirrored; the Latin
    // letter at the level above.
    const auto paragraphs = host::shownParagraphs("ا x)", "ar");
    ASSERT_EQ(paragraphs.size(), 1u);
    const std::vector<host::ShownCharacter>& line = paragraphs[0];
    const struct {
        char32_t typed, shown;
        size_t offset;
        int level;
        bool inserted, drawn;
    } expected[] = {
        {')', '(', 4, 1, false, true},
        {'x', 'x', 3, 2, false, true},
        {' ', ' ', 2, 1, false, true},
        {0x0627, 0x0627, 0, 1, false, true},
        {0x200F, 0x200F, 0, 1, true, false},
    };
    ASSERT_EQ(line.size(), std::size(expected));
    for (size_t i = 0; i < line.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(line[i].typed, expected[i].typed);
        EXPECT_EQ(line[i].shown, expected[i].shown);
        EXPECT_EQ(line[i].offset, expected[i].offset);
        EXPECT_EQ(line[i].level, expected[i].level);
        EXPECT_EQ(line[i].inserted, expected[i].inserted);
        EXPECT_EQ(line[i].drawn, expected[i].drawn);
    }
    EXPECT_TRUE(host::shownParagraphs("\xff", "ar").empty());
}

TEST(TextMarksTest, MarksGoWhereTheRulesSayAndOffsetsMapBack)
{
    const std::string rlm = "\u200f";
    const std::string wj = "\u2060";
    const struct {
        const char* text;
        const char* language;
        bool marked;
        std::string expected;
    } cases[] = {
        {"UIKit باستخدام Objective-C", "ar", true, rlm + "UIKit باستخدام Objective-" + wj + "C"},
        // A paragraph without Arabic stays as it is; each Arabic one starts
        // with the mark.
        {"let x = 1\nمرحبا UIKit", "ar", true, "let x = 1\n" + rlm + "مرحبا UIKit"},
        {"\u200fمرحبا", "ar", true, "\u200fمرحبا"},
        {"Objective-C", "en", false, ""},
        {"間違えた問題", "ja", true, "間" + wj + "違" + wj + "え" + wj + "た問" + wj + "題"},
        {"Objective-C应用开发", "zh", true, "Objective-" + wj + "C应用开发"},
        {"应用开发", "zh", false, ""},
        {"Objective-C应用开发", "cn", true, "Objective-" + wj + "C应用开发"},
        {"Hallo Welt", "de", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host::MarkedText marked;
        ASSERT_EQ(host::markText(c.text, c.language, &marked), c.marked);
        if (!c.marked)
            continue;
        EXPECT_EQ(marked.text, c.expected);
        // Each byte of a mark maps to the character after it, every other
        // byte to itself in the source.
        const std::string source = c.text;
        size_t k = 0;
        for (size_t i = 0; i < marked.text.size(); ++i) {
            const size_t markAt = k < marked.marks.size() ? marked.marks[k] + 3 * k : marked.text.size();
            if (i >= markAt && i < markAt + 3) {
                EXPECT_EQ(marked.sourceOffset(i), marked.marks[k]) << i;
                if (i == markAt + 2)
                    ++k;
                continue;
            }
            ASSERT_LT(marked.sourceOffset(i), source.size()) << i;
            EXPECT_EQ(marked.text[i], source[marked.sourceOffset(i)]) << i;
        }
    }
}

}  // namespace text_rules_test
