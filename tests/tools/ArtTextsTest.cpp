// The texts the art carries and how they are fitted into their boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artgen/Canvas.h"
#include "artgen/Texts.h"

namespace art_texts_test {

TEST(ArtTexts, ReadKeysAndTheirLanguages)
{
    artgen::Texts texts;
    std::string error;
    ASSERT_TRUE(texts.parse("# comment\nchapter.1.1\n  cn 初识\n  en Getting\\nStarted\n", &error)) << error;
    ASSERT_NE(texts.find("chapter.1.1", "en"), nullptr);
    EXPECT_EQ(*texts.find("chapter.1.1", "en"), "Getting\nStarted");
    EXPECT_EQ(texts.find("chapter.1.1", "fr"), nullptr);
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

}  // namespace art_texts_test
