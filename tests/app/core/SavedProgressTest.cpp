// Saved progress: every key family written where the application's other
// versions and scenes expect it, on disk at once after every write, the
// answer credits and the tip of the day, and a store that a killed process
// leaves whole.
#include "CoreFixture.h"

#include <climits>
#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "host/Preferences.h"

namespace saved_progress_test {

using coretest::CoreTest;
using host::PlistNode;

// Adds one helper to the fixture. The tests write through Global or SavedProgress and check the
// result through disk(), so a value that is changed in memory but never flushed fails them.
class SavedProgressTest : public CoreTest {
protected:
    // The value as a new process would read it from disk.
    PlistNode disk(const std::string& key)
    {
        // A new Preferences object is built on each call, because a shared one could answer from
        // memory. The result of get() is ignored: for an absent key the caller receives the node
        // as it was constructed, which a test below expects to be of kind Null.
        host::Preferences fresh(host::Preferences::standardPath());
        PlistNode node;
        fresh.get(key, &node);
        return node;
    }
};

TEST_F(SavedProgressTest, EveryKeyFamilyIsWrittenThroughAtOnce)
{
    // These three fields steer the keys and values in the table: course 2 gives the "swiftui_"
    // prefix, interviewSet 3 becomes the number in "currentMianShiTi_3" and "isMianShiTiOpen_3_5",
    // and "fr" is what saveLanguage() stores.
    Global& g = makeGlobal();
    g.course = 2;
    g.interviewSet = 3;
    g.language = "fr";
    using Kind = PlistNode::Kind;
    // The rows run in order against one Global. A row with an empty write checks a second key that
    // the row before it must have changed: markTipRead(4) also sets "tipReadedTotal", and
    // answerViewCredits() also stores the 50 credits. Such pairs have to stay next to each other
    // and in this order.
    const struct {
        const char* what;
        std::function<void()> write;
        const char* key;
        Kind kind;
        long long number;  // integer or boolean
        const char* text;
    } cases[] = {
        {"lesson finished", [&] { g.recordLessonFinished(3, 7); }, "swiftui_readTimes_Menu3lesson7", Kind::Integer, 1, ""},
        {"tip read", [&] { g.markTipRead(4); }, "tipReaded_4", Kind::Integer, 1, ""},
        {"tips collected", [] {}, "tipReadedTotal", Kind::Integer, 1, ""},
        {"practice question", [&] { g.setCurrentPracticeQuestion(3, 7); }, "ShuaTi_3_current", Kind::Integer, 7, ""},
        {"wrong book", [&] { g.addToWrongBook(12); }, "CuotTi_12", Kind::Boolean, 1, ""},
        {"right answers", [&] { g.setGroupCorrectCount(2, 6); }, "currentGroupCorrectNum_2", Kind::Integer, 6, ""},
        {"wrong answers", [&] { g.setGroupWrongCount(2, 4); }, "currentGroupWrongNum_2", Kind::Integer, 4, ""},
        {"interview position", [&] { g.setInterviewPosition(9); }, "currentMianShiTi_3", Kind::Integer, 9, ""},
        {"interview answer", [&] { g.openInterviewAnswer(5); }, "isMianShiTiOpen_3_5", Kind::Boolean, 1, ""},
        {"wrong-book answer", [&] { g.openWrongBookAnswer(8); }, "isCuoTiOpen_8", Kind::Boolean, 1, ""},
        {"score", [&] { g.addTotalScore(40); }, "TotalScore", Kind::Integer, 40, ""},
        {"course shown", [&] { g.saveCourseNumber(4); }, "CurrentCourseNumber", Kind::Integer, 4, ""},
        {"first review", [&] { g.markReviewAsked(); }, "onceShowAskForReview", Kind::Boolean, 1, ""},
        {"second review", [&] { g.markEndC3ReviewAsked(); }, "onceShowAskWhenEndC3", Kind::Boolean, 1, ""},
        {"language", [&] { g.saveLanguage(); }, "LocalLanguage", Kind::String, 0, "fr"},
        {"credits granted", [&] { g.answerViewCredits(); }, "hasGetFirst50Counts", Kind::Boolean, 1, ""},
        {"credits", [] {}, "ViewAnswerCount", Kind::Integer, 50, ""},
        {"watch mode", [&] { g.progress().setStatusPlay(1); }, "statusPlay", Kind::Integer, 1, ""},
        {"explanations hidden", [&] { g.progress().setStatusTip(1); }, "statusTip", Kind::Integer, 1, ""},
    };
    // Each key is read back right after its own write, before the next row can trigger a flush
    // that would hide a missing one.
    for (const auto& c : cases) {
        c.write();
        const PlistNode node = disk(c.key);
        // The kind is asserted first because it decides which member of the node is meaningful. A
        // mismatch ends the test, as the rows after it and the read-back below build on the
        // earlier writes.
        ASSERT_EQ(node.kind, c.kind) << c.what << ": " << c.key;
        if (c.kind == Kind::Integer)
            EXPECT_EQ(node.integer, c.number) << c.what;
        else if (c.kind == Kind::Boolean)
            EXPECT_EQ(node.boolean, c.number != 0) << c.what;
        else
            EXPECT_EQ(node.text, c.text) << c.what;
    }

    // And read back through Global.
    EXPECT_EQ(g.lessonReadTimes(3, 7), 1);
    EXPECT_EQ(g.tipReadCount(4), 1);
    EXPECT_EQ(g.currentPracticeQuestion(3), 7);
    EXPECT_TRUE(g.isInWrongBook(12));
    // Removal has to reach the disk as well as the memory, so both are checked.
    g.removeFromWrongBook(12);
    EXPECT_FALSE(disk("CuotTi_12").boolean);
    EXPECT_FALSE(g.isInWrongBook(12));
    EXPECT_EQ(g.groupCorrectCount(2), 6);
    EXPECT_EQ(g.groupWrongCount(2), 4);
    EXPECT_EQ(g.interviewPosition(), 9);
    EXPECT_TRUE(g.isInterviewAnswerOpen(5));
    EXPECT_TRUE(g.isWrongBookAnswerOpen(8));
    EXPECT_EQ(g.totalScore(), 40);
    EXPECT_EQ(g.savedCourseNumber(), 4);
    EXPECT_TRUE(g.wasReviewAsked());
    EXPECT_TRUE(g.wasEndC3ReviewAsked());
}

TEST_F(SavedProgressTest, AbsentKeysReadAsTheirDefaults)
{
    Global& g = makeGlobal();
    // Nothing has been written for this set, so the position falls back to 1, as the course number
    // does, while the score starts at 0.
    g.interviewSet = 2;
    EXPECT_EQ(g.savedCourseNumber(), 1);
    EXPECT_EQ(g.interviewPosition(), 1);
    EXPECT_EQ(g.totalScore(), 0);
    EXPECT_FALSE(g.isInWrongBook(1));
    EXPECT_FALSE(g.wasReviewAsked());
    EXPECT_EQ(g.progress().savedLanguage(), "");
    // Courses outside 1 to 5 have no lesson counts and write nothing.
    EXPECT_EQ(g.lessonReadTimesInCourse(6, 1, 1), 0);
    // Course 1 uses the key without a prefix, so a course of 0 that fell back to course 1 would
    // show up here, both in the count read through Global and as a node on disk.
    g.course = 0;
    g.recordLessonFinished(1, 1);
    EXPECT_EQ(g.lessonReadTimesInCourse(1, 1, 1), 0);
    EXPECT_EQ(disk("readTimes_Menu1lesson1").kind, PlistNode::Kind::Null);
}

TEST_F(SavedProgressTest, CoursesKeepTheirLessonCountsApart)
{
    // One lesson end in course 1 and two in course 2, for the same menu and lesson, give the
    // counts 1 and 2. Different numbers make a mix-up of the two keys visible.
    Global& g = makeGlobal();
    g.course = 1;
    g.recordLessonFinished(1, 1);
    g.course = 2;
    g.recordLessonFinished(1, 1);
    g.recordLessonFinished(1, 1);
    EXPECT_EQ(disk("readTimes_Menu1lesson1").integer, 1);
    EXPECT_EQ(disk("swiftui_readTimes_Menu1lesson1").integer, 2);
    const char* keys[] = {"readTimes_Menu1lesson1", "swiftui_readTimes_Menu1lesson1", "swift_readTimes_Menu1lesson1",
                          "objectivec_readTimes_Menu1lesson1", "iosgithub_readTimes_Menu1lesson1"};
    // Courses count from 1 and the array from 0. These names are what existing saved data is found
    // under, so changing one would orphan the counts stored with it.
    for (int course = 1; course <= 5; ++course)
        EXPECT_EQ(SavedProgress::readTimesKey(course, 1, 1), keys[course - 1]);
    EXPECT_EQ(g.lessonReadTimesInCourse(1, 1, 1), 1);
    EXPECT_EQ(g.lessonReadTimesInCourse(2, 1, 1), 2);
    EXPECT_EQ(g.lessonReadTimesInCourse(3, 1, 1), 0);
}

TEST_F(SavedProgressTest, AnswerCredits)
{
    Global& g = makeGlobal();
    // Lessons finished before the first look at an answer: still exactly 50.
    g.addAnswerViewCredit();
    // Two credits are added before the grant, yet the first call of answerViewCredits() gives 50
    // and not 52. The second call must not grant again, and only credits added after the grant
    // count on top: 50 + 1 = 51.
    g.addAnswerViewCredit();
    EXPECT_EQ(g.answerViewCredits(), 50);
    EXPECT_EQ(g.answerViewCredits(), 50);
    g.addAnswerViewCredit();
    EXPECT_EQ(g.answerViewCredits(), 51);
    // 51 credits less 53 uses leaves -2. The stored number may go below zero; answerViewCredits()
    // reports such a number as 0.
    for (int i = 0; i < 53; ++i)
        g.useAnswerViewCredit();
    EXPECT_EQ(disk("ViewAnswerCount").integer, -2);
    EXPECT_EQ(g.answerViewCredits(), 0);
}

TEST_F(SavedProgressTest, CountsSaturateInsteadOfOverflowing)
{
    // The extremes are put into the store directly, before Global is made. The grant flag is set
    // too, otherwise answerViewCredits() would hand out the first 50 and replace the value under
    // test.
    store()->setIntegerForKey("TotalScore", INT_MAX - 10);
    store()->setIntegerForKey("ViewAnswerCount", INT_MIN);
    store()->setBoolForKey("hasGetFirst50Counts", true);
    Global& g = makeGlobal();
    // INT_MAX - 10 + 40 would pass the limit by 30, so the sum stops at INT_MAX. In the same way,
    // using a credit at INT_MIN leaves INT_MIN.
    g.addTotalScore(40);
    EXPECT_EQ(g.totalScore(), INT_MAX);
    g.useAnswerViewCredit();
    EXPECT_EQ(disk("ViewAnswerCount").integer, INT_MIN);
    EXPECT_EQ(g.answerViewCredits(), 0);
}

TEST_F(SavedProgressTest, TipsCollectedAndTheTipOfTheDay)
{
    Global& g = makeGlobal();
    // The draws below are worked out for exactly three tips, so any other number ends the test
    // here.
    ASSERT_EQ(g.tips().size(), 3u);
    // The count has a floor of 1, so it reads 1 both now and after the first tip is really
    // collected.
    EXPECT_EQ(g.collectedTipCount(), 1);  // none yet

    // The random source picks among the tips not yet collected, in order.
    std::vector<std::uint32_t> draws = {4, 7, 0};
    // Counts the draws taken, and is checked again once all tips are collected. The third value in
    // the list is there so that one draw too many fails that check and does not run past the end
    // of the vector.
    size_t next = 0;
    g.setRandomSource([&] { return draws[next++]; });
    // Tip 1 is taken out first, leaving 0 and 2 to pick from. Indexes start at 0 but the texts at
    // 1, so tip 0 reads "cn tip 1". Each pick also marks its tip as collected, which is why the
    // second draw has a single candidate.
    g.markTipRead(1);
    EXPECT_EQ(g.collectedTipCount(), 1);
    EXPECT_EQ(g.pickUnreadTip(), "cn tip 1");  // 4 % 2 = 0: tip 0
    EXPECT_EQ(g.pickUnreadTip(), "cn tip 3");  // 7 % 1 = 0: tip 2
    EXPECT_EQ(g.collectedTipCount(), 3);
    EXPECT_EQ(disk("tipReadedTotal").integer, 3);

    // Every tip collected: nothing more, nothing changed, no draw.
    EXPECT_EQ(g.pickUnreadTip(), "");
    EXPECT_EQ(next, 2u);
    // Reading a collected tip again raises its own count to 2 but not the total, which counts
    // different tips.
    g.markTipRead(1);
    EXPECT_EQ(g.tipReadCount(1), 2);
    EXPECT_EQ(disk("tipReadedTotal").integer, 3);

    // More collected than the list has (a shorter list of another language).
    store()->setIntegerForKey("tipReadedTotal", 10);
    EXPECT_EQ(g.collectedTipCount(), 3);
}

TEST_F(SavedProgressTest, NoTipsMeansNoTipOfTheDay)
{
    // The entry has to go before makeGlobal(), which builds Global from the configuration. With an
    // empty list the floor of 1 still holds for the collected count.
    config.erase("tips");
    Global& g = makeGlobal();
    EXPECT_TRUE(g.tips().empty());
    EXPECT_EQ(g.pickUnreadTip(), "");
    EXPECT_EQ(g.collectedTipCount(), 1);
}

// A writer killed at any moment leaves the store whole: each read finds
// a state the writer had flushed, and the writes go on from it.
TEST_F(SavedProgressTest, AKilledWriterLeavesAWholeStore)
{
    const std::string path = host::Preferences::standardPath();
    // The state the previous round left on disk. The store is not reset between rounds, so each
    // writer continues from what its killed predecessor had saved.
    long long scoreBefore = 0;
    long long behindBefore = 0;
    for (int round = 0; round < 8; ++round) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            // The child inherits a copy of the parent's store object through fork(). Dropping it
            // makes the child load the file as the last round left it.
            gx::UserDefault::destroyInstance();
            SavedProgress progress;
            for (int i = 0; i < 100000; ++i) {
                // The score first, then the lesson: a kill between the two
                // leaves the lesson count one further behind the score.
                progress.addTotalScore(1);
                progress.recordLessonFinished(1, 1, 1);
                // The byte is sent after both writes have returned, so each byte the parent reads
                // stands for one complete pair of score and lesson.
                const char done = 1;
                if (::write(channel[1], &done, 1) != 1)
                    break;
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        // Let the writer flush a few times, then kill it wherever it is.
        char done;
        // Rounds 0 to 7 wait for 1, 2, 3, 4, 5, 1, 2 and 3 bytes, which varies the moment of the
        // kill. read() blocks until the child has got that far.
        for (int i = 0; i < 1 + round % 5; ++i)
            ASSERT_EQ(::read(channel[0], &done, 1), 1);
        ::kill(child, SIGKILL);
        // Waiting for the child's end makes sure that nobody is still writing when the file is
        // read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(channel[0]);

        host::Preferences fresh(path);
        PlistNode score;
        PlistNode lessons;
        ASSERT_TRUE(fresh.get("TotalScore", &score)) << round;
        ASSERT_EQ(score.kind, PlistNode::Kind::Integer);
        fresh.get("readTimes_Menu1lesson1", &lessons);
        // Suppose the score is 5 and the lesson count 4 when the writer dies: the gap of 1 stays,
        // since later rounds raise both by one each time. A round can therefore add one to the gap
        // at most.
        const long long behind = score.integer - lessons.integer;
        // At least one full pair was reported before the kill, so the score must have grown; an
        // equal or smaller one means that flushed writes were lost.
        EXPECT_GT(score.integer, scoreBefore) << round;
        EXPECT_TRUE(behind == behindBefore || behind == behindBefore + 1)
            << round << ": score " << score.integer << ", lesson " << lessons.integer;
        scoreBefore = score.integer;
        behindBefore = behind;
    }
}

}  // namespace saved_progress_test
