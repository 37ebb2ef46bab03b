// The texts the art carries and how they are fitted into their boxes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/Ink.h"
#include "tools/artgen/Canvas.h"
#include "tools/artgen/Texts.h"

namespace art_texts_test {

TEST(ArtTexts, ReadKeysAndTheirLanguages)
{
    artgen::Texts texts;
    std::string error;
    ASSERT_TRUE(texts.parse("# comment\nchapter.1.1\n  cn 初识\n  en Getting\\nStarted\n", &error)) << error;
    ASSERT_NE(texts.find("chapter.1.1", "en"), nullptr);
    EXPECT_EQ(*texts.find("chapter.1.1", "en"), "Getting\nStarted");
    EXPECT_EQ(texts.find("chapter.1.1", "fr"), nullptr);
    // Lines of the key and of its texts; a language it lacks gives the key's.
    EXPECT_EQ(texts.line("chapter.1.1"), 2);
    EXPECT_EQ(texts.line("chapter.1.1", "en"), 4);
    EXPECT_EQ(texts.line("chapter.1.1", "fr"), 2);
    EXPECT_EQ(texts.line("chapter.9.9"), 0);
    const std::vector<std::string> missing = texts.missing({"chapter.1.1"});
    ASSERT_EQ(missing.size(), 5u);
    EXPECT_EQ(missing[0], "the text chapter.1.1 has no fr version");

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"  en Orphan\n", "line 1: a text before any key"},
        {"key\n  xx Text\n", "line 2: expected a language code and a text"},
        {"key\n  en\n", "line 2: expected a language code and a text"},
        {"key\n  en One\n  en Two\n", "line 3: key has two texts in en"},
    };
    for (const auto& b : bad) {
        artgen::Texts t;
        EXPECT_FALSE(t.parse(b.text, &error)) << b.text;
        EXPECT_EQ(error, b.message) << b.text;
    }
}

TEST(ArtTexts, TheApplicationsTextsHaveEveryLanguage)
{
    artgen::Texts texts;
    std::string error;
    ASSERT_TRUE(texts.load(std::string(GX_SOURCES_DIR) + "/art/texts.txt", &error)) << error;
    EXPECT_EQ(texts.missing(texts.keys()), std::vector<std::string>{});
    // The home scene names 46 chapters, the top bar six services.
    int chapters = 0;
    for (const std::string& key : texts.keys())
        chapters += key.rfind("chapter.", 0) == 0;
    EXPECT_EQ(chapters, 46);
}

TEST(ArtTexts, TextShrinksToFitButNeverBreaksInsideAWord)
{
    artgen::Canvas canvas(400, 200);
    artgen::TextStyle style;
    style.size = 20;
    style.minSize = 12;
    style.maxLines = 2;
    std::string error;
    // Two words on two lines.
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "Reaktive Programmierung", style, 0, 0, 150, 60, &error)) << error;
    // One long word that fits only broken: refused, with the text named.
    EXPECT_FALSE(artgen::drawText(canvas.cr(), "Entwicklerwerkzeuge", style, 0, 0, 60, 60, &error));
    EXPECT_NE(error.find("Entwicklerwerkzeuge"), std::string::npos) << error;
    // Chinese and Japanese break between characters; Arabic shapes.
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "快捷键与技巧", style, 0, 0, 70, 60, &error)) << error;
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "ショートカットと技", style, 0, 0, 110, 60, &error)) << error;
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "الاختصارات والحيل", style, 0, 0, 150, 60, &error)) << error;
    // Too many lines for the box's height.
    style.maxLines = 1;
    EXPECT_FALSE(artgen::drawText(canvas.cr(), "Tests et performances", style, 0, 0, 100, 20, &error));
}

// The words of a drawn line as blocks of ink columns separated by at least
// `gap` empty columns, from left to right.
std::vector<std::pair<int, int>> inkBlocks(const sheetpack::Picture& picture, int gap)
{
    return gxtest::inkBlocks(
        picture.width,
        [&](int x) {
            for (int y = 0; y < picture.height; ++y) {
                if (picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + 3] > 64)
                    return true;
            }
            return false;
        },
        gap);
}

sheetpack::Picture drawn(const std::string& text, const std::string& language)
{
    const artgen::TextLanguage textLanguage(language);
    artgen::Canvas canvas(300, 40);
    artgen::TextStyle style;
    std::string error;
    EXPECT_TRUE(artgen::drawText(canvas.cr(), text, style, 0, 0, 300, 40, &error)) << error;
    return canvas.picture(text);
}

TEST(ArtTexts, TheInterfaceLanguagesRulesHold)
{
    // An Arabic text that begins with a Latin word runs right to left: the
    // Latin word is the right-hand one.
    const std::vector<std::pair<int, int>> alone = inkBlocks(drawn("UIKit", "ar"), 5);
    ASSERT_EQ(alone.size(), 1u);
    const int uikit = alone[0].second - alone[0].first + 1;
    const std::vector<std::pair<int, int>> arabic = inkBlocks(drawn("UIKit باستخدام", "ar"), 5);
    ASSERT_GE(arabic.size(), 2u);
    EXPECT_NEAR(arabic.back().second - arabic.back().first + 1, uikit, 1);
    const std::vector<std::pair<int, int>> guessed = inkBlocks(drawn("UIKit باستخدام", ""), 5);
    ASSERT_GE(guessed.size(), 2u);
    EXPECT_NEAR(guessed.front().second - guessed.front().first + 1, uikit, 1);

    // A Japanese word that fits two lines only cut in the middle is refused
    // in Japanese, as a Latin word is; Chinese breaks between its characters.
    artgen::Canvas canvas(100, 60);
    artgen::TextStyle style;
    style.size = 20;
    style.minSize = 12;
    style.maxLines = 2;
    std::string error;
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "ネットワーク", style, 0, 0, 60, 60, &error)) << error;
    {
        const artgen::TextLanguage japanese("ja");
        EXPECT_FALSE(artgen::drawText(canvas.cr(), "ネットワーク", style, 0, 0, 60, 60, &error));
        EXPECT_NE(error.find("ネットワーク"), std::string::npos) << error;
        EXPECT_TRUE(artgen::drawText(canvas.cr(), "ネットワーク", style, 0, 0, 90, 60, &error)) << error;
    }
    const artgen::TextLanguage chinese("cn");
    EXPECT_TRUE(artgen::drawText(canvas.cr(), "网络安全", style, 0, 0, 50, 60, &error)) << error;
}

}  // namespace art_texts_test
