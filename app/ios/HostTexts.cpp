/*
 * Builds the texts that are spoken, mailed, shared or shown, from constant tables and the
 * arguments alone, with no changing state between calls. Speech text passes through splitting and
 * replacement steps, in which the order decides the result. The question mail is composed as plain
 * text first and percent-encoded when its address is put together. The prompt and message lookups
 * go by interface language code and fall back to English.
 */
#include "ios/HostTexts.h"

#include <cstdio>
#include <vector>

#include "core/InterfaceLanguages.h"

namespace hosttexts {

namespace {

// Replaces every occurrence of `from` (not empty) by `to`, left to right.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty fragment would be found at each position without the search getting past it, so the
    // loop would not end.
    if (from.empty())
        return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continuing after the inserted text keeps it from being searched again. Replacing "a" by
        // "aa" therefore ends.
        at += to.size();
    }
}

// Returns at least one piece, so callers may read the first unchecked: an empty text gives one
// empty piece, and "a||" gives "a" and "". The separator must not be empty, or the start would not
// advance.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + separator.size();
    }
}

// The fragments a Chinese voice reads wrongly, in the order they are
// replaced.
const char* const kChineseFixes[][2] = {
    {"/", "或"},         {"+", "加"},         {"在[", "在"},       {"]", ""},           {"[", ","},
    {"行代码", "航代码"}, {"一行", "一航"},     {"此行", "此航"},     {"代码行", "代码航"}, {"重命名", "崇命名"},
    {"重载", "崇载"},     {"重新", "崇新"},     {"重用", "崇用"},     {"QQ", "抠抠"},
};

// The synthesiser's voice of each language.
constexpr PerLanguage<const char*> kVoices = perLanguage<const char*>({
    {"cn", "cmn"},
    {"en", "en-us"},
    {"fr", "fr"},
    {"de", "de"},
    {"es", "es"},
    {"ar", "ar"},
    {"ja", "ja"},
});

// The platform's default speed (0.5 on its scale) in words per minute.
constexpr int kDefaultWordsPerMinute = 175;

// The review prompt keeps its first wording in every language, the French,
// German and Spanish formal address included.
constexpr PerLanguage<ReviewPrompt> kReviewPrompts = perLanguage<ReviewPrompt>({
    {"cn", {"辛苦了，手指君！！!", "恭喜您点完所有的课程！\r\n再加把劲给我评个分吧：）", "去评分！", "改天吧！"}},
    {"en",
     {"Congratulations!", "You have completed all the courses! Please rate the app to make it better.", "Rate the App",
      "No"}},
    {"fr",
     {"Toutes nos félicitations!",
      "Vous avez terminé tous les cours\u00A0! Veuillez évaluer l'application pour l'améliorer.", "Évaluez-le", "Non"}},
    {"de",
     {"Glückwunsch!", "Sie haben alle Kurse abgeschlossen! Bitte bewerten Sie die App, um sie zu verbessern.",
      "Bewerte es", "NEIN"}},
    {"es",
     {"Felicidades", "¡Has completado todos los cursos! Califique la aplicación para mejorarla.", "Puntúalo", "No"}},
    {"ar", {"تهانينا", "لقد أكملت جميع الدورات! يرجى تقييم التطبيق لجعله أفضل.", "قيمه", "لا"}},
    {"ja",
     {"おめでとう!", "すべてのコースを完了しました。 アプリをより良くするために評価してください。", "それを評価",
      "いいえ"}},
});

// The French text has a no-break space before its colon, which keeps the colon from starting a new
// line.
constexpr PerLanguage<const char*> kSharedMessages = perLanguage<const char*>({
    {"cn", "分享的内容已复制到剪贴板，粘贴到任意应用即可分享。"},
    {"en", "The text to share is on the clipboard: paste it into any app to share it."},
    {"fr", "Le texte à partager est dans le presse-papiers\u00A0: colle-le dans l'application de ton choix."},
    {"de", "Der Text zum Teilen ist in der Zwischenablage: Füge ihn in eine beliebige App ein."},
    {"es", "El texto para compartir está en el portapapeles: pégalo en cualquier aplicación para compartirlo."},
    {"ar", "تم نسخ النص إلى الحافظة: الصقه في أي تطبيق لمشاركته."},
    {"ja", "共有するテキストをクリップボードにコピーしました。お好きなアプリに貼り付けて共有してください。"},
});

constexpr PerLanguage<const char*> kPageNotOpenedMessages = perLanguage<const char*>({
    {"cn", "无法打开该页面。"},
    {"en", "The page could not be opened."},
    {"fr", "Impossible d'ouvrir la page."},
    {"de", "Die Seite konnte nicht geöffnet werden."},
    {"es", "No se ha podido abrir la página."},
    {"ar", "تعذّر فتح الصفحة."},
    {"ja", "ページを開けませんでした。"},
});

// Course 1 is at index 0. chineseCourseTitle has the count of 5 written into its range check, so
// the two must change together.
const char* const kChineseCourseTitles[] = {
    "iOS开发从入门到精通", "SwiftUI从入门到实战", "Swift语言入门实例", "Objective-C应用开发", "iOS开发中的神兵利器",
};

}  // namespace

// For "重新/A||A,B" the Chinese result is built in steps: the text's own pair gives "重新/B", then the
// fixed fragments give "重新或B" and "崇新或B". Otherwise the result is "重新/A", without the list.
// Anything after a second "||" is ignored.
std::string spokenText(const std::string& text, bool chinese)
{
    const std::vector<std::string> pieces = split(text, "||");
    std::string spoken = pieces[0];
    if (!chinese)
        return spoken;
    if (pieces.size() > 1) {
        for (const std::string& pair : split(pieces[1], "|")) {
            const size_t comma = pair.find(',');
            if (comma == std::string::npos)
                continue;
            const std::string to = pair.substr(comma + 1);
            // The replacement ends at a second comma, so "a,b,c" turns "a" into "b". A pair "a,"
            // deletes "a", and ",b" does nothing because replaceAll skips an empty fragment.
            replaceAll(spoken, pair.substr(0, comma), to.substr(0, to.find(',')));
        }
    }
    // These run after the text's own pairs and so apply to their results as well. Table order
    // counts: "在[" comes before "[", so "在[x]" becomes "在x" and not "在,x".
    for (const auto& fix : kChineseFixes)
        replaceAll(spoken, fix[0], fix[1]);
    return spoken;
}

std::string speechVoice(const std::string& language)
{
    return valueForLanguage(kVoices, language, "en");
}

// The multiplication has to come first, as 51 / 50 alone is 1 in whole numbers. For "cn" it gives
// 175 * 51 = 8925, divided by 50 and rounded down to 178.
int speechWordsPerMinute(const std::string& language)
{
    // The Chinese voice a little faster (0.51), every other at the default.
    return language == "cn" ? kDefaultWordsPerMinute * 51 / 50 : kDefaultWordsPerMinute;
}

const ReviewPrompt& reviewPrompt(const std::string& language)
{
    return valueForLanguage(kReviewPrompts, language, "en");
}

const char* chineseCourseTitle(int course)
{
    // A number outside 1 to 5, such as 0 or 6, gets the first course's title, so the array is not
    // read out of bounds.
    return course >= 1 && course <= 5 ? kChineseCourseTitles[course - 1] : kChineseCourseTitles[0];
}

std::string questionMailBody(bool chinese, int course, int chapter, int lesson)
{
    // A mail address carries plain text: the lines of a mail end in CR LF,
    // and the empty ones leave room for the question.
    char body[512];
    // The Chinese wording names the course, while the English one leaves it out. Six CR LF pairs
    // end the first line and leave five empty ones. Both texts are far shorter than the buffer,
    // and snprintf would cut a longer one.
    if (chinese)
        std::snprintf(body, sizeof body,
                      "我正在学习《%s》，在第%d章的第%d节中，遇到了这样一个问题：\r\n\r\n\r\n\r\n\r\n\r\n来自移动端",
                      chineseCourseTitle(course), chapter, lesson);
    else
        std::snprintf(body, sizeof body,
                      "At chapter #%d and section #%d, i have a question:\r\n\r\n\r\n\r\n\r\n\r\nFrom device", chapter,
                      lesson);
    return body;
}

std::string questionMailAddress(const std::string& recipient, bool chinese, int course, int chapter, int lesson)
{
    // The subject is English in both cases and becomes "I%20have%20a%20question". The recipient is
    // inserted as given, without encoding.
    return "mailto:" + recipient + "?subject=" + percentEncoded("I have a question") +
           "&body=" + percentEncoded(questionMailBody(chinese, course, chapter, lesson));
}

std::string percentEncoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The bytes are taken as unsigned because a negative value would give a negative index into
    // the digits. "重" is three bytes in UTF-8 and becomes "%E9%87%8D".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

// The line break is added only between two non-empty parts. If both are empty, so is the result.
std::string sharedText(const std::string& text, const std::string& storePage)
{
    if (text.empty())
        return storePage;
    if (storePage.empty())
        return text;
    return text + "\n" + storePage;
}

const char* sharedMessage(const std::string& language)
{
    return valueForLanguage(kSharedMessages, language, "en");
}

const char* mailFailedMessage(bool chinese)
{
    return chinese ? "邮件发送失败。" : "Failed.";
}

// Goes by language code, unlike mailFailedMessage, which knows just two wordings.
const char* pageNotOpenedMessage(const std::string& language)
{
    return valueForLanguage(kPageNotOpenedMessages, language, "en");
}

}  // namespace hosttexts
