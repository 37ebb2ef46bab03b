/*
 * Keeps the learner's settings, lesson counts, tips, quiz state, answer credits and score as
 * single values in a key-value store. The public methods build a key, from a constant or a format,
 * and pass it to a few typed read and write helpers. A value never written reads as 0, false or
 * empty, and several readers turn that into a first value of their own. Each writing method ends
 * with a flush, and the ones that change two values together flush once after both. Counters are
 * read, changed with a saturating add and written back.
 */
#include "core/SavedProgress.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/CourseModel.h"
#include "foundation/UserDefault.h"

namespace {

// These names, like the formats further down, are where earlier runs left their values. Changing
// the spelling of one makes its saved value read as 0, false or empty.
const char* const kLanguageKey = "LocalLanguage";
const char* const kStatusPlayKey = "statusPlay";
const char* const kStatusTipKey = "statusTip";
const char* const kStatusMusicKey = "statusMusic";
const char* const kCourseNumberKey = "CurrentCourseNumber";
const char* const kTipsCollectedKey = "tipReadedTotal";
const char* const kCreditsGrantedKey = "hasGetFirst50Counts";
const char* const kCreditsKey = "ViewAnswerCount";
const char* const kScoreKey = "TotalScore";
const char* const kReviewAskedKey = "onceShowAskForReview";
const char* const kEndC3ReviewAskedKey = "onceShowAskWhenEndC3";

constexpr int kFirstCredits = 50;

// A key from its printf format.
std::string formatKey(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatKey(const char* format, ...)
{
    // vsnprintf would cut a key at 95 characters, and cut keys could coincide. The longest format
    // here, readTimes_Menu%dlesson%d with two numbers of 11 characters, needs 42.
    char key[96];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(key, sizeof key, format, arguments);
    va_end(arguments);
    return key;
}

int saturatingAdd(int value, int delta)
{
    // Widening one operand makes the whole sum long long, so it cannot overflow before the limits
    // are checked: INT_MAX plus 1 stays INT_MAX.
    const long long sum = static_cast<long long>(value) + delta;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

}  // namespace

SavedProgress::SavedProgress(gx::UserDefault* store) : _store(store) {}

gx::UserDefault* SavedProgress::store() const
{
    // Looked up at every call, so an object made without a store of its own uses whatever the
    // shared instance is at that moment.
    return _store ? _store : gx::UserDefault::getInstance();
}

// Opens the batch for the lifetime of this object, so that an early return or an exception still
// closes it. The store is resolved once here, which makes both calls reach the same one.
SavedProgress::Batch::Batch(const SavedProgress& progress) : _store(progress.store())
{
    _store->beginBatch();
}

SavedProgress::Batch::~Batch()
{
    _store->endBatch();
}

int SavedProgress::readInt(const std::string& key) const
{
    return store()->getIntegerForKey(key.c_str(), 0);
}

bool SavedProgress::readBool(const std::string& key) const
{
    return store()->getBoolForKey(key.c_str(), false);
}

void SavedProgress::writeInt(const std::string& key, int value)
{
    gx::UserDefault* defaults = store();
    defaults->setIntegerForKey(key.c_str(), value);
    defaults->flush();
}

void SavedProgress::writeBool(const std::string& key, bool value)
{
    gx::UserDefault* defaults = store();
    defaults->setBoolForKey(key.c_str(), value);
    defaults->flush();
}

void SavedProgress::addToInt(const std::string& key, int delta)
{
    // Stops at the int limits instead of wrapping. A negative result is stored as it is; a reader
    // that needs a lower bound applies it itself.
    writeInt(key, saturatingAdd(readInt(key), delta));
}

// ---- keys ---------------------------------------------------------------------

std::string SavedProgress::readTimesKey(int course, int chapter, int lesson)
{
    // The empty key marks a course that CourseModel does not know: lessonReadTimes then answers 0
    // and recordLessonFinished writes nothing.
    if (!CourseModel::info(course))
        return "";
    // Chapter 2, lesson 3 gives the course's prefix followed by "readTimes_Menu2lesson3".
    return CourseModel::keyPrefix(course) + formatKey("readTimes_Menu%dlesson%d", chapter, lesson);
}

// The index is the tip's position in the list given to pickUnreadTip, so reordering that list
// would attach the saved counts to other tips.
std::string SavedProgress::tipReadKey(long index)
{
    return formatKey("tipReaded_%ld", index);
}

std::string SavedProgress::practiceQuestionKey(int category)
{
    return formatKey("ShuaTi_%d_current", category);
}

std::string SavedProgress::wrongBookKey(int question)
{
    return formatKey("CuotTi_%d", question);
}

std::string SavedProgress::groupCorrectKey(int category)
{
    return formatKey("currentGroupCorrectNum_%d", category);
}

std::string SavedProgress::groupWrongKey(int category)
{
    return formatKey("currentGroupWrongNum_%d", category);
}

std::string SavedProgress::interviewPositionKey(int set)
{
    return formatKey("currentMianShiTi_%d", set);
}

std::string SavedProgress::interviewAnswerKey(int set, int question)
{
    // The underscore between the numbers keeps the pairs apart: set 1, question 12 ends in 1_12,
    // while set 11, question 2 ends in 11_2.
    return formatKey("isMianShiTiOpen_%d_%d", set, question);
}

std::string SavedProgress::wrongBookAnswerKey(int question)
{
    return formatKey("isCuoTiOpen_%d", question);
}

// ---- settings -------------------------------------------------------------------

std::string SavedProgress::savedLanguage() const
{
    return store()->getStringForKey(kLanguageKey, "");
}

void SavedProgress::saveLanguage(const std::string& code)
{
    gx::UserDefault* defaults = store();
    defaults->setStringForKey(kLanguageKey, code);
    defaults->flush();
}

int SavedProgress::statusPlay() const
{
    return readInt(kStatusPlayKey);
}

void SavedProgress::setStatusPlay(int value)
{
    writeInt(kStatusPlayKey, value);
}

int SavedProgress::statusTip() const
{
    return readInt(kStatusTipKey);
}

void SavedProgress::setStatusTip(int value)
{
    writeInt(kStatusTipKey, value);
}

int SavedProgress::statusMusic() const
{
    return readInt(kStatusMusicKey);
}

// ---- lessons ----------------------------------------------------------------------

int SavedProgress::lessonReadTimes(int course, int chapter, int lesson) const
{
    const std::string key = readTimesKey(course, chapter, lesson);
    return key.empty() ? 0 : readInt(key);
}

void SavedProgress::recordLessonFinished(int course, int chapter, int lesson)
{
    const std::string key = readTimesKey(course, chapter, lesson);
    if (!key.empty())
        addToInt(key, 1);
}

int SavedProgress::savedCourseNumber() const
{
    // 0 is what a missing key reads as, so it stands for no choice yet and becomes course 1.
    const int course = readInt(kCourseNumberKey);
    return course == 0 ? 1 : course;
}

void SavedProgress::saveCourseNumber(int course)
{
    writeInt(kCourseNumberKey, course);
}

// ---- tips -------------------------------------------------------------------------

int SavedProgress::tipReadCount(long index) const
{
    return readInt(tipReadKey(index));
}

void SavedProgress::markTipRead(long index)
{
    gx::UserDefault* defaults = store();
    const std::string key = tipReadKey(index);
    // The count from before this reading decides below whether the tip is new. With a count of 0
    // and a total of 4, the first reading stores 1 and 5, the second 2 and 5.
    const int count = readInt(key);
    defaults->setIntegerForKey(key.c_str(), saturatingAdd(count, 1));
    if (count == 0)
        defaults->setIntegerForKey(kTipsCollectedKey, saturatingAdd(readInt(kTipsCollectedKey), 1));
    // Both values are set before this single flush; addToInt would flush after each.
    defaults->flush();
}

// Keeps the stored total between 1 and tipCount. With 20 tips, 0 gives 1, 7 gives 7 and 25 gives
// 20. The lower bound is applied last, so even a tipCount of 0 gives 1.
int SavedProgress::collectedTipCount(int tipCount) const
{
    const int collected = readInt(kTipsCollectedKey);
    const int shown = collected < tipCount ? collected : tipCount;
    return shown < 1 ? 1 : shown;
}

std::string SavedProgress::pickUnreadTip(const gx::ValueVector& tips, const std::function<std::uint32_t()>& random)
{
    std::vector<long> unread;
    for (size_t i = 0; i < tips.size(); ++i) {
        if (tipReadCount(static_cast<long>(i)) == 0)
            unread.push_back(static_cast<long>(i));
    }
    // Covers an empty list as well as one whose tips are all read, and keeps the remainder below
    // from dividing by zero.
    if (unread.empty())
        return "";
    // Without a random source the first unread tip is taken. With unread positions 1, 4 and 5, a
    // random value of 7 leaves 7 % 3 = 1 and picks position 4.
    const std::uint32_t r = random ? random() : 0;
    const long index = unread[r % unread.size()];
    // Picking already counts as reading, whether or not the caller goes on to show the tip.
    markTipRead(index);
    return tips[static_cast<size_t>(index)].asString();
}

// ---- quizzes ----------------------------------------------------------------------

int SavedProgress::currentPracticeQuestion(int category) const
{
    return readInt(practiceQuestionKey(category));
}

void SavedProgress::setCurrentPracticeQuestion(int category, int value)
{
    writeInt(practiceQuestionKey(category), value);
}

bool SavedProgress::isInWrongBook(int question) const
{
    return readBool(wrongBookKey(question));
}

void SavedProgress::addToWrongBook(int question)
{
    writeBool(wrongBookKey(question), true);
}

void SavedProgress::removeFromWrongBook(int question)
{
    // The key stays in the store with false, which isInWrongBook answers just like a key that was
    // never written.
    writeBool(wrongBookKey(question), false);
}

int SavedProgress::groupCorrectCount(int category) const
{
    return readInt(groupCorrectKey(category));
}

void SavedProgress::setGroupCorrectCount(int category, int value)
{
    writeInt(groupCorrectKey(category), value);
}

int SavedProgress::groupWrongCount(int category) const
{
    return readInt(groupWrongKey(category));
}

void SavedProgress::setGroupWrongCount(int category, int value)
{
    writeInt(groupWrongKey(category), value);
}

int SavedProgress::interviewPosition(int set) const
{
    const int position = readInt(interviewPositionKey(set));
    // Positions count from 1 here: a set never opened reads as 1, and so does a stored 0.
    return position == 0 ? 1 : position;
}

void SavedProgress::setInterviewPosition(int set, int value)
{
    writeInt(interviewPositionKey(set), value);
}

bool SavedProgress::isInterviewAnswerOpen(int set, int question) const
{
    return readBool(interviewAnswerKey(set, question));
}

void SavedProgress::openInterviewAnswer(int set, int question)
{
    writeBool(interviewAnswerKey(set, question), true);
}

bool SavedProgress::isWrongBookAnswerOpen(int question) const
{
    return readBool(wrongBookAnswerKey(question));
}

void SavedProgress::openWrongBookAnswer(int question)
{
    writeBool(wrongBookAnswerKey(question), true);
}

// Grants the first credits on the first call, which is why this reader is not const. The grant has
// its own flag, so a count used down to 0 is not filled up again.
int SavedProgress::answerViewCredits()
{
    if (readBool(kCreditsGrantedKey)) {
        const int credits = readInt(kCreditsKey);
        // useAnswerViewCredit has no lower bound, so the stored count can be negative; callers see
        // 0 then.
        return credits < 0 ? 0 : credits;
    }
    gx::UserDefault* defaults = store();
    defaults->setBoolForKey(kCreditsGrantedKey, true);
    // Sets the count instead of adding to it, so changes made before the first call of this method
    // do not carry over.
    defaults->setIntegerForKey(kCreditsKey, kFirstCredits);
    defaults->flush();
    return kFirstCredits;
}

void SavedProgress::addAnswerViewCredit()
{
    addToInt(kCreditsKey, 1);
}

void SavedProgress::useAnswerViewCredit()
{
    addToInt(kCreditsKey, -1);
}

// ---- score and review requests ----------------------------------------------------------

int SavedProgress::totalScore() const
{
    return readInt(kScoreKey);
}

void SavedProgress::addTotalScore(int points)
{
    addToInt(kScoreKey, points);
}

bool SavedProgress::wasReviewAsked() const
{
    return readBool(kReviewAskedKey);
}

void SavedProgress::markReviewAsked()
{
    // No method here writes false to this key or to the one for the end of C3, so each mark stays
    // once made.
    writeBool(kReviewAskedKey, true);
}

bool SavedProgress::wasEndC3ReviewAsked() const
{
    return readBool(kEndC3ReviewAskedKey);
}

void SavedProgress::markEndC3ReviewAsked()
{
    writeBool(kEndC3ReviewAskedKey, true);
}
