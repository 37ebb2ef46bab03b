// What the application controller says and sends: the spoken form of a tip,
// the review prompt in seven languages, the question mail's address, the
// shared text and the messages of a failed mail or page.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/OpenURL.h"
#include "ios/HostTexts.h"

namespace host_texts_test {

using namespace hosttexts;

// %XX back to bytes.
std::string decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two characters after it, so one in the last two places is copied as it
        // stands. In "%41" the test is 0 + 2 < 3, and the result is "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            // The cast keeps values above 7F as single bytes, so a Chinese character sent as
            // several escapes comes back as its UTF-8 sequence. std::stoi throws if no hex digit
            // follows the "%".
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's own step this moves past all three characters of the
            // escape.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(SpokenTextTest, TheChineseInterfaceReplacesWhatItsVoiceMisreads)
{
    // Whatever follows "||" is a hint list of "from,to" pairs parted by "|", and neither form
    // speaks it. In "A B A||A,C|B,D" the Chinese form swaps every A for C and B for D, giving "C D
    // C", while the other form just stops at "||" and gives "A B A". The built-in replacements
    // heed case: "QQ" changes and "qq" stays.
    const struct {
        const char* text;
        const char* chinese;
        const char* other;
    } cases[] = {
        {"点击重新运行/QQ一行", "点击崇新运行或抠抠一航", "点击重新运行/QQ一行"},
        {"在[文件]菜单+重用", "在文件菜单加崇用", "在[文件]菜单+重用"},
        {"[重新]", ",崇新", "[重新]"},
        {"此行代码行和重命名、重载", "此航代码航和崇命名、崇载", "此行代码行和重命名、重载"},
        {"打开Xcode||Xcode,叉扣的", "打开叉扣的", "打开Xcode"},
        {"A B A||A,C|B,D", "C D C", "A B A"},
        // Pairs without a "," or with nothing to replace are skipped.
        {"abc||x|,y|b|", "abc", "abc"},
        {"Tap Run||", "Tap Run", "Tap Run"},
        {"||only hints", "", ""},
        {"", "", ""},
        {"qq QQ", "qq 抠抠", "qq QQ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spokenText(c.text, true), c.chinese) << c.text;
        EXPECT_EQ(spokenText(c.text, false), c.other) << c.text;
    }
}

// The prompt in its first wording, word for word: the Chinese line break is
// CR LF, the French "!" follows a no-break space, and French, German and
// Spanish address the learner formally.
TEST(ReviewPromptTest, EveryLanguageHasItsOwnWordForWord)
{
    // The "xx" row stands for a language code without a prompt of its own, which must get the
    // English one.
    const struct {
        const char* language;
        ReviewPrompt prompt;
    } cases[] = {
        {"cn", {"辛苦了，手指君！！!", "恭喜您点完所有的课程！\r\n再加把劲给我评个分吧：）", "去评分！", "改天吧！"}},
        {"fr",
         {"Toutes nos félicitations!",
          "Vous avez terminé tous les cours\u00A0! Veuillez évaluer l'application pour l'améliorer.", "Évaluez-le",
          "Non"}},
        {"de",
         {"Glückwunsch!", "Sie haben alle Kurse abgeschlossen! Bitte bewerten Sie die App, um sie zu verbessern.",
          "Bewerte es", "NEIN"}},
        {"es",
         {"Felicidades", "¡Has completado todos los cursos! Califique la aplicación para mejorarla.", "Puntúalo",
          "No"}},
        {"ar", {"تهانينا", "لقد أكملت جميع الدورات! يرجى تقييم التطبيق لجعله أفضل.", "قيمه", "لا"}},
        {"ja",
         {"おめでとう!", "すべてのコースを完了しました。 アプリをより良くするために評価してください。", "それを評価",
          "いいえ"}},
        {"en",
         {"Congratulations!", "You have completed all the courses! Please rate the app to make it better.",
          "Rate the App", "No"}},
        {"xx",
         {"Congratulations!", "You have completed all the courses! Please rate the app to make it better.",
          "Rate the App", "No"}},
    };
    for (const auto& c : cases) {
        const ReviewPrompt& prompt = reviewPrompt(c.language);
        // The fields are C strings, so EXPECT_STREQ is needed to compare their characters;
        // EXPECT_EQ would compare pointers.
        EXPECT_STREQ(prompt.title, c.prompt.title) << c.language;
        EXPECT_STREQ(prompt.message, c.prompt.message) << c.language;
        EXPECT_STREQ(prompt.rateButton, c.prompt.rateButton) << c.language;
        EXPECT_STREQ(prompt.otherButton, c.prompt.otherButton) << c.language;
    }
}

TEST(QuestionMailTest, TheAddressIsAMailtoWithEncodedSubjectAndBody)
{
    const std::string english = questionMailAddress("questions@ios-tutorials.example", false, 1, 3, 12);
    const std::string prefix = "mailto:questions@ios-tutorials.example?subject=I%20have%20a%20question&body=";
    // This has to stop the test, because the substr below cuts by the prefix's length and would
    // give a wrong body, or throw, if the address began differently.
    ASSERT_EQ(english.compare(0, prefix.size(), prefix), 0) << english;
    const std::string body = english.substr(prefix.size());
    // Nothing in the body ends it early or starts a fragment.
    EXPECT_EQ(body.find_first_of("#&? "), std::string::npos);
    // Plain text: a mail handler shows markup as it stands.
    EXPECT_EQ(decoded(body), "At chapter #3 and section #12, i have a question:\r\n\r\n\r\n\r\n\r\n\r\nFrom device");
    EXPECT_TRUE(host::isOpenableURL(english));

    const std::string chinese = questionMailAddress("questions@ios-tutorials.example", true, 2, 4, 7);
    EXPECT_TRUE(host::isOpenableURL(chinese));
    // The cut reuses the length of the English prefix, so it relies on the Chinese address having
    // the same recipient and a subject of equal encoded length. Here course 2 supplies the title
    // in the text, followed by chapter 4 and section 7.
    EXPECT_EQ(
        decoded(chinese.substr(prefix.size())),
        "我正在学习《SwiftUI从入门到实战》，在第4章的第7节中，遇到了这样一个问题：\r\n\r\n\r\n\r\n\r\n\r\n来自移动端");
}

TEST(QuestionMailTest, CourseTitlesFallBackToTheFirst)
{
    EXPECT_STREQ(chineseCourseTitle(5), "iOS开发中的神兵利器");
    // 0 and 6 lie just outside the numbers on either side, and both must give the first title
    // instead of reading past the list.
    EXPECT_STREQ(chineseCourseTitle(0), "iOS开发从入门到精通");
    EXPECT_STREQ(chineseCourseTitle(6), "iOS开发从入门到精通");
}

TEST(SpeechVoiceTest, EachLanguageItsVoice)
{
    // Codes of the interface are not always names of voices: "cn" becomes "cmn" and "en" becomes
    // "en-us", which also serves an unknown code.
    const struct {
        const char* language;
        const char* voice;
    } cases[] = {{"cn", "cmn"}, {"en", "en-us"}, {"fr", "fr"}, {"de", "de"},
                 {"es", "es"},  {"ar", "ar"},    {"ja", "ja"}, {"xx", "en-us"}};
    for (const auto& c : cases)
        EXPECT_EQ(speechVoice(c.language), c.voice) << c.language;
    // Only the order is fixed, so both rates can be tuned as long as Chinese stays the faster.
    EXPECT_GT(speechWordsPerMinute("cn"), speechWordsPerMinute("en"));
}

TEST(ShareTest, TheTextAndTheStorePageAndAMessageInEveryLanguage)
{
    // The line break belongs between two parts that are both present; with either one empty, the
    // other stands alone without a stray newline.
    EXPECT_EQ(sharedText("Learn Swift", "https://store.example/us"), "Learn Swift\nhttps://store.example/us");
    EXPECT_EQ(sharedText("", "https://store.example/us"), "https://store.example/us");
    EXPECT_EQ(sharedText("Learn Swift", ""), "Learn Swift");
    // The set keeps one copy of equal texts, so a language that fell back to English would leave
    // six entries, not seven.
    std::set<std::string> messages;
    for (const char* language : {"cn", "en", "fr", "de", "es", "ar", "ja"})
        messages.insert(sharedMessage(language));
    EXPECT_EQ(messages.size(), 7u);
    EXPECT_STREQ(sharedMessage("xx"), sharedMessage("en"));
}

TEST(FailureMessageTest, AFailedMailAndAPageThatDidNotOpen)
{
    // This message is chosen by a flag, not a language code, so every interface other than the
    // Chinese shows the English word.
    EXPECT_STREQ(mailFailedMessage(true), "邮件发送失败。");
    EXPECT_STREQ(mailFailedMessage(false), "Failed.");
    std::set<std::string> messages;
    for (const char* language : {"cn", "en", "fr", "de", "es", "ar", "ja"})
        messages.insert(pageNotOpenedMessage(language));
    EXPECT_EQ(messages.size(), 7u);
    // The count above proves only that the texts differ; this pins one of them to its language.
    EXPECT_STREQ(pageNotOpenedMessage("de"), "Die Seite konnte nicht geöffnet werden.");
    EXPECT_STREQ(pageNotOpenedMessage("xx"), pageNotOpenedMessage("en"));
}

}  // namespace host_texts_test
