// The interface texts as compiled from their source: every text a screen
// shows in all seven languages, the texts given for every language kept as
// they stand, and lookups that cannot fail.
#include <gtest/gtest.h>

#include <set>

#include "core/LanguageCode.h"
#include "core/LocalizedTextTable.h"
#include "support/LogCapture.h"

namespace text_table_test {

const std::set<int> kUnused = {16, 39, 40, 41, 42, 43, 44, 45, 46, 47};

TEST(TextTableTest, EveryShownTextExistsInEveryLanguage)
{
    for (int id = 0; id < kTextCount; ++id) {
        for (const char* code : kLanguageCodes) {
            const std::string& text = LocalizedTextTable::text(id, code);
            if (kUnused.count(id))
                EXPECT_TRUE(text.empty()) << id << " " << code;
            else
                EXPECT_FALSE(text.empty()) << id << " " << code;
        }
    }
}

TEST(TextTableTest, TextsAreKeptAsTheyStand)
{
    const struct {
        int id;
        const char* code;
        const char* text;
    } cases[] = {
        {0, "en", "600 questions to improve your iOS development skills:"},
        {1, "en", "Items: The place to show failed items.\nRandom: 10 random questions."},
        {1, "cn", "错题集：收集答错的题目并提供答案     随机答题：解答十道随机试题"},
        {2, "en", "Grammar"},
        {11, "cn", "安全"},
        {22, "en",
         "To see the answer:\n1、Finish one tutorial to get one chance to show the answer; \n2、Finish one quiz to get "
         "one chance to show the answer;"},
        {23, "fr", "D'ACCORD"},
        {23, "de", "OK"},
        {23, "es", "Entregar"},
        {23, "ar", "نعم"},
        {23, "ja", "OK"},
        {36, "en", "Downloading..."},
        {36, "ar", "جارى التحميل..."},
        {37, "de", "Netzwerkfehler"},
        {38, "ja", "もう一度お試しください〜"},
        {38, "fr", "Réessaie ~"},
        {64, "en", "Tutorials for iOS  Open Source Libraries"},
        {72, "fr", "Choisis ta langue\u00a0:"},
        {72, "es", "Selecciona tu idioma:"},
        {72, "cn", "请选择您的语言："},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedTextTable::text(c.id, c.code), c.text) << c.id << " " << c.code;
}

TEST(TextTableTest, TheTwoSubmitWarningsDifferOnlyInEnglish)
{
    for (const char* code : kLanguageCodes) {
        const bool same = LocalizedTextTable::text(24, code) == LocalizedTextTable::text(25, code);
        EXPECT_EQ(same, std::string(code) == "en") << code;
    }
}

TEST(TextTableTest, BadLookupsReadAsEnglishOrNothingAndSaySoOnce)
{
    gxtest::LogCapture log;
    EXPECT_EQ(LocalizedTextTable::text(34, "xx"), "Back");
    EXPECT_EQ(LocalizedTextTable::text(35, "xx"), "Continue");
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("LocalizedTextTable: \"xx\" is not an interface language"));
    EXPECT_EQ(LocalizedTextTable::text(73, "en"), "");
    EXPECT_EQ(LocalizedTextTable::text(-1, "en"), "");
    EXPECT_EQ(log.count(), 3u);
}

}  // namespace text_table_test
