// The learner's progress and settings between runs, in the engine's
// user-defaults store: one key family per kind of record (printf-formatted
// keys), read fresh at every call, and every write flushed at once, or,
// inside a Batch, with the batch's other writes as it ends. No GL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Value.h"

namespace gx {
class UserDefault;
}

class SavedProgress {
public:
    // Over the given store; null means the engine's shared store, taken at
    // every call.
    explicit SavedProgress(gx::UserDefault* store = nullptr);

    // What one action of the learner changes (an answer's wrong-answer book,
    // score, count and position; a lesson's end) is saved as a whole or not
    // at all: the writes made while a Batch lives reach the disk in one
    // write as it ends. Batches nest; the store outlives them.
    class Batch {
    public:
        explicit Batch(const SavedProgress& progress);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        gx::UserDefault* _store;
    };

    // ---- settings -------------------------------------------------------
    // "LocalLanguage": the chosen interface language ("" when none).
    std::string savedLanguage() const;
    void saveLanguage(const std::string& code);
    // "statusPlay" (1 watch mode), "statusTip" (1 hides the explanations),
    // "statusMusic" (non-zero silences the conditional sounds).
    int statusPlay() const;
    void setStatusPlay(int value);
    int statusTip() const;
    void setStatusTip(int value);
    int statusMusic() const;

    // ---- lessons (courses 1 to 5) -----------------------------------------
    // How often the lesson was finished (0: not yet); 0 for another course.
    int lessonReadTimes(int course, int chapter, int lesson) const;
    // Adds 1 to it; nothing for a course outside 1 to 5.
    void recordLessonFinished(int course, int chapter, int lesson);
    // "CurrentCourseNumber", 0 read as 1.
    int savedCourseNumber() const;
    void saveCourseNumber(int course);

    // ---- tips -----------------------------------------------------------
    int tipReadCount(long index) const;
    // Adds 1 to the tip's count and, when it was 0, 1 to the tips collected.
    void markTipRead(long index);
    // The smaller of `tipCount` and the tips collected, but at least 1.
    int collectedTipCount(int tipCount) const;
    // The tip of the day: one of the tips not yet collected, drawn with
    // `random`, marked read and returned; empty when none is left.
    std::string pickUnreadTip(const gx::ValueVector& tips, const std::function<std::uint32_t()>& random);

    // ---- quizzes --------------------------------------------------------
    int currentPracticeQuestion(int category) const;
    void setCurrentPracticeQuestion(int category, int value);
    bool isInWrongBook(int question) const;
    void addToWrongBook(int question);
    void removeFromWrongBook(int question);
    int groupCorrectCount(int category) const;
    void setGroupCorrectCount(int category, int value);
    int groupWrongCount(int category) const;
    void setGroupWrongCount(int category, int value);
    // The current question of an interview set, 0 read as 1.
    int interviewPosition(int set) const;
    void setInterviewPosition(int set, int value);
    bool isInterviewAnswerOpen(int set, int question) const;
    void openInterviewAnswer(int set, int question);
    bool isWrongBookAnswerOpen(int question) const;
    void openWrongBookAnswer(int question);
    // The answer-view credits left (never below 0); the first call ever
    // grants 50.
    int answerViewCredits();
    void addAnswerViewCredit();
    void useAnswerViewCredit();

    // ---- score and review requests ------------------------------------------
    int totalScore() const;
    void addTotalScore(int points);
    bool wasReviewAsked() const;
    void markReviewAsked();
    bool wasEndC3ReviewAsked() const;
    void markEndC3ReviewAsked();

    // ---- keys -------------------------------------------------------------
    // The key of a lesson's finish count; empty for a course outside 1 to 5.
    static std::string readTimesKey(int course, int chapter, int lesson);
    static std::string tipReadKey(long index);
    static std::string practiceQuestionKey(int category);
    static std::string wrongBookKey(int question);
    static std::string groupCorrectKey(int category);
    static std::string groupWrongKey(int category);
    static std::string interviewPositionKey(int set);
    static std::string interviewAnswerKey(int set, int question);
    static std::string wrongBookAnswerKey(int question);

private:
    gx::UserDefault* store() const;
    int readInt(const std::string& key) const;
    bool readBool(const std::string& key) const;
    // Write and flush.
    void writeInt(const std::string& key, int value);
    void writeBool(const std::string& key, bool value);
    // Adds `delta` to a count, saturating at the limits of an int.
    void addToInt(const std::string& key, int delta);

    gx::UserDefault* _store;
};
