// What the application controller says and sends for the scenes: the spoken
// form of a tip, the voices, the review prompt in the seven interface
// languages, the question mail's address, the shared text and the messages
// of what could not be opened. No GL.
#pragma once

#include <string>

namespace hosttexts {

// The part of `text` before "||". In the Chinese interface, the pairs
// "from,to" listed after "||" (separated by "|") are replaced first, then
// the fixed fragments that the synthesiser would misread ("/" by "或",
// "重新" by "崇新", "QQ" by "抠抠", ...). A pair without "," or with nothing to
// replace is skipped.
std::string spokenText(const std::string& text, bool chinese);

// The synthesiser's voice and speed (words per minute) for an interface
// language code; every language has its own voice.
std::string speechVoice(const std::string& language);
int speechWordsPerMinute(const std::string& language);
// The volume of speech.
constexpr float kSpeechVolume = 0.8f;

struct ReviewPrompt {
    const char* title;
    const char* message;
    const char* rateButton;   // button 0: opens the review page
    const char* otherButton;  // button 1: nothing
};
// The review prompt in the interface language (English for a code it does
// not know), in the wording it was first written in: the French, German and
// Spanish ones address the learner formally.
const ReviewPrompt& reviewPrompt(const std::string& language);

// The course's title in the Chinese question mail.
const char* chineseCourseTitle(int course);
// The body of the question mail about a lesson, in plain text.
std::string questionMailBody(bool chinese, int course, int chapter, int lesson);
// "mailto:" + recipient + "?subject=I have a question&body=" + body, the
// subject and body percent-encoded as UTF-8.
std::string questionMailAddress(const std::string& recipient, bool chinese, int course, int chapter, int lesson);
// Every byte but the unreserved characters of an address (letters, digits,
// "-", ".", "_", "~") as %XX.
std::string percentEncoded(const std::string& text);

// What the clipboard receives when the application is shared: the text and
// the store page, on two lines (the page alone when the text is empty).
std::string sharedText(const std::string& text, const std::string& storePage);
// The message that says the text is on the clipboard.
const char* sharedMessage(const std::string& language);

// The message of a question mail that could not be sent: "邮件发送失败。" in
// the Chinese interface, "Failed." in every other.
const char* mailFailedMessage(bool chinese);
// The message that says a page (the store's review page, the news page)
// could not be opened.
const char* pageNotOpenedMessage(const std::string& language);

// The button of an information alert.
constexpr const char* kOkButton = "Ok";
// What a preview shows until its picture or video arrives.
constexpr const char* kLoadingText = "Loading...";

}  // namespace hosttexts
