/*
 * Joins the platform services, the course model and the saved progress behind one object, whose
 * current language, course, chapter, lesson and interview set supply arguments to the calls it
 * passes on. Construction fills in missing services, then chooses the language, then loads the
 * flags and lists that depend on it. The config dictionary is read once and kept, so a language
 * switch rebuilds the lists from memory. The helpers for lesson data and text are separate from
 * this state, while time and chance come from replaceable services.
 */
#include "core/Global.h"

#include <chrono>
#include <cstdlib>
#include <random>

#include "core/EngineSoundOutput.h"
#include "core/LanguageCode.h"
#include "foundation/Log.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "platform/network/Downloader.h"

namespace {

const char* const kConfigFile = "config.plist";

std::uint32_t systemRandom()
{
    // The C library's generator seeds itself from the kernel and is safe to
    // call from any thread.
    return arc4random();
}

std::int64_t systemClock()
{
    using namespace std::chrono;
    // This is wall-clock time, so it can jump forwards or back when the device's clock is set.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

gx::SystemLanguage systemLanguage()
{
    // With no application object the language is English, so Global can be built without one.
    if (gx::Application* application = gx::Application::getInstance())
        return application->getCurrentLanguage();
    return gx::SystemLanguage::ENGLISH;
}

// One new downloader per lesson package, with the default hints (and the
// platform's floor of speed).
std::shared_ptr<gx::network::Downloader> lessonDownloader()
{
    return std::make_shared<gx::network::Downloader>();
}

gx::ValueMap packageConfig()
{
    // The file utilities say why a course model cannot be read.
    return gx::FileUtils::getInstance()->getValueMapFromFile(kConfigFile);
}

}  // namespace

Global* Global::getInstance()
{
    // Never destroyed: scenes may reach it while the process ends.
    static Global* const instance = [] {
        // Runs before the object exists, so no download started through this Global can be under
        // way yet.
        removeStalePartialDownloads();
        // The language source below captures this raw pointer, which stays valid because the
        // object is never deleted.
        auto* global = new Global(Services());
        // Text is laid out for the interface language, whenever it changes.
        gx::Device::setTextLanguageSource([global] { return global->language; });
        return global;
    }();
    return instance;
}

// Fills just the empty entries, so a caller can replace one service, such as the clock, and keep
// the defaults for the rest. The store gets no default here and reaches _progress as it was given.
Global::Services Global::withDefaults(Services services)
{
    if (!services.deviceLanguage)
        services.deviceLanguage = systemLanguage;
    if (!services.readConfig)
        services.readConfig = packageConfig;
    if (!services.random)
        services.random = systemRandom;
    if (!services.clock)
        services.clock = systemClock;
    if (!services.sound)
        services.sound = EngineSoundOutput::shared();
    if (!services.downloader)
        services.downloader = lessonDownloader;
    return services;
}

// _progress is built from _services.store, so _services must stay declared before it in the class:
// members are initialised in order of declaration, not in the order written here.
Global::Global(Services services) : _services(withDefaults(std::move(services))), _progress(_services.store)
{
    // Must come first: the flags read isNotChinese, and the lesson counts and titles are looked up
    // by language.
    chooseLanguage();
    loadStatusFlags();
    loadLessonCounts();
    loadPageCounts();
    loadTutorialTitles();
}

Global::~Global()
{
    // Not reached for the shared instance, which is never destroyed.
    cancelDownload();
}

void Global::chooseLanguage()
{
    const std::string saved = _progress.savedLanguage();
    // A saved value counts only if it is a known language code; an empty or unknown one falls
    // through to the device's language. Both paths set language and isNotChinese together, as
    // other code relies on the two agreeing.
    if (isLanguageCode(saved)) {
        language = saved;
        isNotChinese = saved != "cn";
        return;
    }
    if (!saved.empty())
        gx::log("Global: the saved language \"%s\" is not an interface language; the device's is used",
                saved.c_str());
    // Not saved: the device's language is asked again at the next start.
    language = languageCodeForDevice(_services.deviceLanguage());
    isNotChinese = language != "cn";
}

void Global::loadStatusFlags()
{
    statusPlay = _progress.statusPlay();
    statusMusic = _progress.statusMusic();
    statusTip = _progress.statusTip();
    // Derived from the language, not read from the saved progress, so every call overwrites a
    // value set since the last one.
    speechOff = isNotChinese ? 1 : 0;
}

void Global::saveLanguage()
{
    _progress.saveLanguage(language);
}

void Global::switchLanguage(const std::string& code)
{
    // The order matters: saveLanguage writes the member set here, and loadStatusFlags reads
    // isNotChinese. The step counts are not loaded again because their keys hold no language.
    language = code;
    saveLanguage();
    isNotChinese = code != "cn";
    loadStatusFlags();
    loadTutorialTitles();
    loadLessonCounts();
}

const std::string& Global::text(TextId id) const
{
    return LocalizedTextTable::text(id, language);
}

// ---- course model -------------------------------------------------------------

const gx::ValueMap& Global::config()
{
    // A flag is needed because an empty dictionary is also what a failed read leaves; testing for
    // empty would read the file again at each load.
    if (!_configRead) {
        _config = _services.readConfig();
        _configRead = true;
    }
    return _config;
}

void Global::loadLessonCounts()
{
    _courseModel.loadLessonCounts(config(), language);
}

void Global::loadPageCounts()
{
    _courseModel.loadPageCounts(config());
}

void Global::loadTutorialTitles()
{
    _courseModel.loadTutorialTitles(config(), language);
}

std::string Global::tutorialResourceName() const
{
    // Names the lesson at the current course, chapter and lesson, so the result changes as soon as
    // one of them does.
    return CourseModel::packageName(course, chapter, lesson);
}

std::string Global::tutorialResourceNameOf(int chapterNumber, int lessonNumber) const
{
    return CourseModel::packageName(course, chapterNumber, lessonNumber);
}

int Global::lessonNeedsDownload(int courseNumber, int chapterNumber, int lessonNumber)
{
    return CourseModel::lessonNeedsDownload(courseNumber, chapterNumber, lessonNumber);
}

bool Global::isLastLesson() const
{
    return _courseModel.isLastLesson(course, chapter, lesson);
}

bool Global::nextLesson(int* nextChapter, int* nextLessonNumber) const
{
    return _courseModel.nextLesson(course, chapter, lesson, nextChapter, nextLessonNumber);
}

// ---- saved progress -------------------------------------------------------------

void Global::recordLessonFinished(int chapterNumber, int lessonNumber)
{
    // The course is the current one; set it before recording a lesson.
    _progress.recordLessonFinished(course, chapterNumber, lessonNumber);
}

int Global::lessonReadTimes(int chapterNumber, int lessonNumber) const
{
    return _progress.lessonReadTimes(course, chapterNumber, lessonNumber);
}

int Global::lessonReadTimesInCourse(int courseNumber, int chapterNumber, int lessonNumber) const
{
    return _progress.lessonReadTimes(courseNumber, chapterNumber, lessonNumber);
}

int Global::savedCourseNumber() const
{
    return _progress.savedCourseNumber();
}

void Global::saveCourseNumber(int courseNumber)
{
    _progress.saveCourseNumber(courseNumber);
}

void Global::markTipRead(long index)
{
    _progress.markTipRead(index);
}

int Global::tipReadCount(long index) const
{
    return _progress.tipReadCount(index);
}

int Global::collectedTipCount() const
{
    // The number passed is the size of the tip list in the current language, so it may change with
    // a language switch and is 0 when no tips are listed.
    return _progress.collectedTipCount(static_cast<int>(tips().size()));
}

std::string Global::pickUnreadTip()
{
    // Hands over the same random source as random() uses, so setRandomSource governs this choice
    // too.
    return _progress.pickUnreadTip(tips(), _services.random);
}

int Global::currentPracticeQuestion(int category) const
{
    return _progress.currentPracticeQuestion(category);
}

void Global::setCurrentPracticeQuestion(int category, int value)
{
    _progress.setCurrentPracticeQuestion(category, value);
}

void Global::addToWrongBook(int question)
{
    _progress.addToWrongBook(question);
}

void Global::removeFromWrongBook(int question)
{
    _progress.removeFromWrongBook(question);
}

bool Global::isInWrongBook(int question) const
{
    return _progress.isInWrongBook(question);
}

int Global::groupCorrectCount(int category) const
{
    return _progress.groupCorrectCount(category);
}

int Global::groupWrongCount(int category) const
{
    return _progress.groupWrongCount(category);
}

void Global::setGroupCorrectCount(int category, int value)
{
    _progress.setGroupCorrectCount(category, value);
}

void Global::setGroupWrongCount(int category, int value)
{
    _progress.setGroupWrongCount(category, value);
}

int Global::interviewPosition() const
{
    // The set is read from interviewSet at the time of the call, here and in the other interview
    // methods, so it must be chosen before a position or an answer is read or written.
    return _progress.interviewPosition(interviewSet);
}

void Global::setInterviewPosition(int value)
{
    _progress.setInterviewPosition(interviewSet, value);
}

bool Global::isInterviewAnswerOpen(int question) const
{
    return _progress.isInterviewAnswerOpen(interviewSet, question);
}

void Global::openInterviewAnswer(int question)
{
    _progress.openInterviewAnswer(interviewSet, question);
}

bool Global::isWrongBookAnswerOpen(int question) const
{
    // Unlike the interview answers, these are looked up by question alone, whatever interviewSet
    // holds.
    return _progress.isWrongBookAnswerOpen(question);
}

void Global::openWrongBookAnswer(int question)
{
    _progress.openWrongBookAnswer(question);
}

int Global::answerViewCredits()
{
    return _progress.answerViewCredits();
}

void Global::addAnswerViewCredit()
{
    _progress.addAnswerViewCredit();
}

void Global::useAnswerViewCredit()
{
    _progress.useAnswerViewCredit();
}

void Global::addTotalScore(int points)
{
    _progress.addTotalScore(points);
}

int Global::totalScore() const
{
    return _progress.totalScore();
}

void Global::markReviewAsked()
{
    _progress.markReviewAsked();
}

void Global::markEndC3ReviewAsked()
{
    _progress.markEndC3ReviewAsked();
}

bool Global::wasReviewAsked() const
{
    return _progress.wasReviewAsked();
}

bool Global::wasEndC3ReviewAsked() const
{
    return _progress.wasEndC3ReviewAsked();
}

// ---- lesson data and text helpers ------------------------------------------------

bool Global::isKeyName(const std::string& text)
{
    static const char* const kKeyNames[] = {
        "ctrl",      "alt",       "shift",      "delete",    "enter",     "space",   "fenhao",
        "backspace", "leftarrow", "rightarrow", "downarrow", "douhao",    "jianhao", "jiahao",
        "zero",      "command",   "zuokuohao",  "youkuohao", "syh",
    };
    // Compares the part before the first "_": "key_a" and plain "key" pass, "keyboard" does not.
    // With no "_" the whole text is compared.
    if (text.substr(0, text.find('_')) == "key")
        return true;
    // Just lower-case letters count; "A" and "7" are not key names.
    if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z')
        return true;
    for (const char* name : kKeyNames) {
        if (text == name)
            return true;
    }
    return false;
}

int Global::stepTapType(const gx::ValueVector& locations, int step)
{
    // Steps count from 1. A step outside the list gives 3, the same answer as an empty entry or an
    // unknown first word.
    if (step < 1 || static_cast<size_t>(step) > locations.size())
        return 3;
    const gx::ValueVector& entry = locations[step - 1].asValueVector();
    if (entry.empty())
        return 3;
    const std::string first = entry[0].asString();
    // The test for empty must come first, as the next one reads the first character. An entry that
    // begins with "{" gives 0, whatever follows it.
    if (!first.empty() && first[0] == '{')
        return 0;
    if (first == "long")
        return 1;
    if (first == "double")
        return 2;
    return 3;
}

// Adds up a time from a comma-separated list, where a smaller value adds more. "0.2,0.5" has two
// values, so the factor is 2 and the result is 2 * 0.8 + 2 * 0.5 = 2.6.
float Global::toPercentsDuration(const gx::ValueMap& step)
{
    const auto found = step.find("toPercents");
    if (found == step.end())
        return 0.0f;
    gx::ValueVector values;
    const int count = splitString(found->second.asString(), ",", values);
    // Lists of fewer than five values count double: four values of 0.5 give 4 seconds, five give
    // 2.5.
    const float factor = count < 5 ? 2.0f : 1.0f;
    float seconds = 0.0f;
    for (const gx::Value& value : values) {
        // Text that is not a number reads as 0 and so adds the full factor.
        float v = static_cast<float>(std::atof(value.asString().c_str()));
        // Values from 1 up are taken as tenths: 8 becomes 0.8 and adds 0.2 times the factor.
        if (v >= 1.0f)
            v /= 10.0f;
        // A value above 10 would give a negative time; it adds nothing.
        if (v < 1.0f)
            seconds += factor * (1.0f - v);
    }
    return seconds;
}

std::string Global::stripSpeechHints(const std::string& text)
{
    // "tap||hint" gives "tap"; without "||" the search finds nothing and the whole text is
    // returned.
    return text.substr(0, text.find("||"));
}

float Global::readingSeconds(const std::string& text)
{
    // Whole-number division of the length in bytes: 30 bytes give 2 and fewer than 12 give 0. A
    // character that takes three bytes in UTF-8 counts as three.
    return static_cast<float>(text.size() / 12);
}

// Each character of delimiters separates on its own, and a run of them makes no empty piece:
// "a,,b" gives two. Pieces are appended and the result is the vector's full size, so it equals the
// number found here only if the vector came in empty.
int Global::splitString(const std::string& text, const std::string& delimiters, gx::ValueVector& pieces)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t begin = text.find_first_not_of(delimiters, start);
        if (begin == std::string::npos)
            break;
        size_t end = text.find_first_of(delimiters, begin);
        if (end == std::string::npos)
            end = text.size();
        pieces.emplace_back(text.substr(begin, end - begin));
        // Continues at the delimiter itself, which the next search skips. A piece has at least one
        // character, so the loop moves forward each time.
        start = end;
    }
    return static_cast<int>(pieces.size());
}

// ---- time and chance ---------------------------------------------------------------

std::int64_t Global::currentTimeMillis() const
{
    return _services.clock();
}

void Global::setClock(std::function<std::int64_t()> clock)
{
    // An empty function brings the system clock back, because calling an empty std::function would
    // throw.
    _services.clock = clock ? std::move(clock) : systemClock;
}

void Global::setRandomSource(std::function<std::uint32_t()> random)
{
    // Takes effect at the next draw, for tips as well as for random indices.
    _services.random = random ? std::move(random) : systemRandom;
}

std::uint32_t Global::random() const
{
    return _services.random();
}

gx::ValueVector Global::randomDistinctIndices(int bound, int count) const
{
    gx::ValueVector values;
    if (bound <= 0 || count <= 0)
        return values;
    // Only bound different values exist, so without this cap the loop below could never finish.
    if (count > bound)
        count = bound;
    std::vector<int> drawn;
    // Repeats are thrown away and drawn again, so a replaced random source must vary enough to
    // yield count different remainders, or the loop does not end.
    while (static_cast<int>(drawn.size()) < count) {
        // The unsigned remainder stays between 0 and bound - 1: with bound 10, a draw of 37 gives
        // 7.
        const int value = static_cast<int>(random() % static_cast<std::uint32_t>(bound));
        bool repeated = false;
        for (int earlier : drawn)
            repeated = repeated || earlier == value;
        if (!repeated)
            drawn.push_back(value);
    }
    // The values keep the order in which they were drawn; they are not sorted.
    for (int value : drawn)
        values.emplace_back(value);
    return values;
}
