// The interface texts as compiled from their source: every text a screen
// shows in all seven languages, the texts given for every language kept as
// they stand, and lookups that cannot fail.
#include <gtest/gtest.h>

#include <set>

#include "core/LanguageCode.h"
#include "core/LocalizedTextTable.h"
#include "support/LogCapture.h"

namespace text_table_test {

// The numbers that no screen shows: they have no names.
const std::set<int> kUnused = {16, 39, 40, 41, 42, 43, 44, 45, 46, 47};

// Checks both directions: a shown text missing in one language fails, and so does a text turning
// up under an unused number, as would happen if the table shifted by an entry.
TEST(TextTableTest, EveryShownTextExistsInEveryLanguage)
{
    // Walks the numbers and not the names, so a text added to the table is covered without a
    // change here, unless it is listed in kUnused.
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
    // A sample of texts whose odd details are meant to stay: the two spaces in "iOS  Open", the
    // space before a line break in the credits text, and a Chinese subtitle on one line where the
    // English one has two.
    const struct {
        TextId id;
        const char* code;
        const char* text;
    } cases[] = {
        {kTextQuizTitle, "en", "600 questions to improve your iOS development skills:"},
        {kTextQuizTitle, "cn", "一千道题彻底夯实您的iOS开发技能，并为面试保驾护航："},
        {kTextQuizSubtitle, "en", "Items: The place to show failed items.\nRandom: 10 random questions."},
        {kTextQuizSubtitle, "cn", "错题集：收集答错的题目并提供答案     随机答题：解答十道随机试题"},
        {kTextQuizCategory1, "en", "Grammar"},
        {kTextQuizCategory10, "cn", "安全"},
        {kTextNoAnswerCredits, "en",
         "To see the answer:\n1、Finish one tutorial to get one chance to show the answer; \n2、Finish one quiz to get "
         "one chance to show the answer;"},
        {kTextSubmit, "fr", "D'ACCORD"},
        {kTextSubmit, "de", "OK"},
        {kTextSubmit, "es", "Entregar"},
        {kTextSubmit, "ar", "نعم"},
        {kTextSubmit, "ja", "OK"},
        {kTextDownloading, "en", "Downloading..."},
        {kTextDownloading, "cn", "正在下载，仅需一次..."},
        {kTextNetworkError, "en", "Network error"},
        {kTextNetworkError, "cn", "网络异常"},
        {kTextTryAgain, "en", "Please try again~"},
        {kTextTryAgain, "cn", "请您重新尝试~"},
        {kTextCourse5Title, "en", "Tutorials for iOS  Open Source Libraries"},
        {kTextLanguageTitle, "en", "Please select your language:"},
        {kTextLanguageTitle, "cn", "请选择您的语言："},
    };
    // The comparison is exact, so a tidied space or a replaced full-width character fails. The
    // message gives the number and the language of the row.
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedTextTable::text(c.id, c.code), c.text) << c.id << " " << c.code;
}

// The texts of a download and of the language choice stand word for word in
// every language, the formal address of the French, German and Spanish ones
// and the no-break space before the French colon included.
TEST(TextTableTest, TheDownloadAndLanguageTextsInEveryLanguageWordForWord)
{
    // One row for each text, one column for each language. English and Chinese are left out
    // because the test above holds those for the same four texts, so together they cover all seven
    // languages.
    const struct {
        TextId id;
        const char* fr;
        const char* de;
        const char* es;
        const char* ar;
        const char* ja;
    } cases[] = {
        {kTextDownloading, "Téléchargement...", "Wird heruntergeladen...", "Descargando...", "جارى التحميل...",
         "ダウンロード中..."},
        {kTextNetworkError, "Erreur réseau", "Netzwerkfehler", "Error de red", "خطأ في الشبكة", "ネットワークエラー"},
        {kTextTryAgain, "Veuillez réessayer ~", "Bitte versuchen Sie es erneut~", "Inténtalo de nuevo~",
         "يرجى المحاولة مرة أخرى ~", "もう一度お試しください〜"},
        {kTextLanguageTitle, "Veuillez sélectionner votre langue\u00a0:", "Bitte wählen Sie Ihre Sprache:",
         "Seleccione su idioma:", "الرجاء اختيار لغتك:", "言語を選択してください:"},
    };
    // These are expectations and not assertions, so one wrong language does not hide the others.
    // The message carries only the text number; the failing line tells the language.
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedTextTable::text(c.id, "fr"), c.fr) << c.id;
        EXPECT_EQ(LocalizedTextTable::text(c.id, "de"), c.de) << c.id;
        EXPECT_EQ(LocalizedTextTable::text(c.id, "es"), c.es) << c.id;
        EXPECT_EQ(LocalizedTextTable::text(c.id, "ar"), c.ar) << c.id;
        EXPECT_EQ(LocalizedTextTable::text(c.id, "ja"), c.ja) << c.id;
    }
}

TEST(TextTableTest, TheTwoSubmitWarningsDifferOnlyInEnglish)
{
    // Both warnings must read the same for "en" and differ for each of the other codes, so a
    // translation copied from one warning to the other is caught.
    for (const char* code : kLanguageCodes) {
        const bool same = LocalizedTextTable::text(kTextNoAnswerChosen, code) ==
                          LocalizedTextTable::text(kTextTooFewAnswersChosen, code);
        // The std::string makes this a comparison of characters; two plain const char pointers
        // would be compared by address.
        EXPECT_EQ(same, std::string(code) == "en") << code;
    }
}

TEST(TextTableTest, BadLookupsReadAsEnglishOrNothingAndSaySoOnce)
{
    // The capture has to exist before the first lookup, or the message about the unknown language
    // would be missed.
    gxtest::LogCapture log;
    // An unknown language falls back to the English text. Two lookups with "xx" leave a single
    // message, so the second one is silent even though it asks for a different text.
    EXPECT_EQ(LocalizedTextTable::text(kTextBackToQuizMenu, "xx"), "Back");
    EXPECT_EQ(LocalizedTextTable::text(kTextNextRound, "xx"), "Continue");
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("LocalizedTextTable: \"xx\" is not an interface language"));
    // kTextCount is one past the last valid number and -1 lies just below the first. Both give an
    // empty text and a message of their own, which brings the count from 1 to 3.
    EXPECT_EQ(LocalizedTextTable::text(kTextCount, "en"), "");
    EXPECT_EQ(LocalizedTextTable::text(-1, "en"), "");
    EXPECT_EQ(log.count(), 3u);
}

}  // namespace text_table_test
