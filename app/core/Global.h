// The application's one state object. Every scene reaches the learner's
// state through it: the current course, chapter and lesson, the interface
// language, the lesson player's modes, the course model, the question bank,
// the download busy flag and the saved progress. It is a thin face over
// CourseModel, SavedProgress and LocalizedTextTable, and offers the small
// operations every scene shares (sounds, layout, touch rectangles, lesson
// data helpers). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/CourseModel.h"
#include "core/LocalizedTextTable.h"
#include "core/SavedProgress.h"
#include "foundation/Geometry.h"
#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "platform/Application.h"

namespace gx {
class Label;
class Node;
class ProgressTimer;
class Sprite;
class UserDefault;
namespace network {
class Downloader;
}
}  // namespace gx

class SoundOutput;
struct HostSettings;

class Global {
public:
    // What Global takes from outside; an empty member takes the default.
    struct Services {
        // The saved progress's store (default: the engine's shared store).
        gx::UserDefault* store = nullptr;
        // The device's first preferred language (default: the engine
        // application's, else the environment's).
        std::function<gx::SystemLanguage()> deviceLanguage;
        // The root dictionary of "config.plist" (default: read from the
        // package once).
        std::function<gx::ValueMap()> readConfig;
        // A uniform 32-bit random number (default: the system's).
        std::function<std::uint32_t()> random;
        // The wall-clock time in milliseconds (default: the system's).
        std::function<std::int64_t()> clock;
        // Where the interface sounds go (default: the engine's audio).
        SoundOutput* sound = nullptr;
        // The content servers and the other addresses (default: the
        // process's host settings, read when first needed).
        const HostSettings* settings = nullptr;
        // Makes the downloader of one lesson package (default: one with
        // the default hints).
        std::function<std::shared_ptr<gx::network::Downloader>()> downloader;
    };

    // The singleton; the first call, as the application starts, creates it
    // with the default services and removes what downloads of earlier runs
    // left behind (removeStalePartialDownloads).
    static Global* getInstance();

    // A Global of its own, created as the singleton is: the interface
    // language (saved choice, else the device's), the status flags, then the
    // course model. Tests make their own.
    explicit Global(Services services);
    ~Global();
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // ---- state --------------------------------------------------------------
    int chapter = 0;      // current chapter, 1-based
    int lesson = 0;       // current lesson in the chapter, 1-based
    int course = 0;       // current course, 1 to 5
    int panelOpen = 0;    // the lesson player's panel is open
    int statusPlay = 0;   // 1 watch mode, 0 interactive
    int statusMusic = 0;  // non-zero silences the conditional sounds
    int statusTip = 0;    // 1 hides the lesson player's explanations
    int speechOff = 0;    // isNotChinese when the flags were last loaded
    int quizCategory = 0;
    std::string quizCategoryName;
    int interviewSet = 0;
    bool isNotChinese = false;
    std::string language = "cn";  // one of kLanguageCodes
    bool downloading = false;
    bool lessonEndShown = false;
    bool lessonPlayerActive = false;
    std::int64_t lessonStartMillis = 0;
    gx::Size lessonDesignSize = gx::Size(1334, 750);
    gx::ValueVector questionBank;

    // ---- language and status flags -------------------------------------------
    // Reads "statusPlay", "statusMusic" and "statusTip" and copies
    // isNotChinese into speechOff.
    void loadStatusFlags();
    // Writes `language` to "LocalLanguage" and flushes.
    void saveLanguage();
    // The learner picks the interface language `code` (the language scene):
    // it becomes `language` and is saved, isNotChinese follows it, then the
    // status flags, the lesson titles and the lesson counts are loaded again,
    // in this order, so that speechOff, every title, course 1's counts and
    // the tips follow the new language.
    void switchLanguage(const std::string& code);
    // The shared text `id` in the interface language.
    const std::string& text(TextId id) const;

    // ---- course model ------------------------------------------------------------
    void loadLessonCounts();
    void loadPageCounts();
    void loadTutorialTitles();
    const CourseModel& courseModel() const { return _courseModel; }
    const gx::ValueVector& lessonCounts(int courseNumber) const { return _courseModel.lessonCounts(courseNumber); }
    const gx::ValueVector& lessonTitles(int courseNumber) const { return _courseModel.lessonTitles(courseNumber); }
    const gx::ValueVector& stepCounts(int courseNumber) const { return _courseModel.stepCounts(courseNumber); }
    // The tips of the interface language.
    const gx::ValueVector& tips() const { return _courseModel.tips(); }
    // The package name of the current lesson, or of a lesson of the current
    // course.
    std::string tutorialResourceName() const;
    std::string tutorialResourceNameOf(int chapterNumber, int lessonNumber) const;
    static int lessonNeedsDownload(int courseNumber, int chapterNumber, int lessonNumber);
    // The current lesson is the course's last (see CourseModel).
    bool isLastLesson() const;
    // The lesson after the current one, never past what config.plist lists.
    bool nextLesson(int* nextChapter, int* nextLessonNumber) const;

    // ---- content server and lesson downloads -----------------------------------------
    // The address of a file on the content server of the interface language.
    std::string contentAddress(const std::string& file) const;
    // Where a downloaded lesson's files lie: the writable folder, the package
    // name and "/".
    static std::string lessonFolder(const std::string& packageName);
    // Downloads the package of a lesson that is not on the device (the
    // lesson lists), showing the progress on `ring` and kTextDownloading on
    // `label` (may be null); unpacks it into its lesson folder and opens it
    // through the hand-over scene. Ignored while another download runs. A
    // failed transfer shows the "Network error" alert; a package that cannot
    // be unpacked leaves no lesson folder (an older one stays), is deleted,
    // and shows the alert too. The download goes on when the list is left,
    // and its ring and label are then left alone; a package that arrives
    // while a lesson player shows stays zipped.
    void downloadAndEnterTutorial(const std::string& name, gx::ProgressTimer* ring, gx::Label* label);
    // The same for the next lesson of a lesson player (the caller has set
    // chapter and lesson): unpacked and opened only while the same visit of
    // the player shows; every error shows the alert.
    void downloadAndReplaceTutorial(const std::string& name, gx::Label* label, gx::ProgressTimer* ring);
    // Ends the download that runs, if any, without a report: its partial
    // file (and the resume data its downloader leaves) goes and the busy
    // flag clears. The application calls it as it quits; a download goes on
    // when the scene that started it is left.
    void cancelDownload();
    // Moves a downloaded lesson's folder out of the way and removes it, with
    // one log line, so that the lesson counts as not on the device and is
    // downloaded afresh; for a folder whose lesson cannot be played. False
    // when there is no such folder or it cannot be moved.
    static bool discardLessonFolder(const std::string& packageName);
    // Removes what lesson downloads of runs that were killed or quit left
    // in the folders the application writes, saying in the log what went:
    // partial files of transfers (the writable and the caches folder) and,
    // in the writable folder, the folders of an unpacking
    // (".<package>.part-*", ".<package>.old-*"), packages that were never
    // unpacked ("<package>.zip", left when a lesson showed as it arrived,
    // or by a kill before its unpacking) and resume data
    // ("<package>.zip.tmp"). Lesson folders, other names and whatever a
    // download or an unpacking of a running application holds stay.
    static void removeStalePartialDownloads();

    // ---- saved progress (the current course, interview set) ------------------------
    SavedProgress& progress() { return _progress; }
    void recordLessonFinished(int chapterNumber, int lessonNumber);
    int lessonReadTimes(int chapterNumber, int lessonNumber) const;
    int lessonReadTimesInCourse(int courseNumber, int chapterNumber, int lessonNumber) const;
    int savedCourseNumber() const;
    void saveCourseNumber(int courseNumber);
    void markTipRead(long index);
    int tipReadCount(long index) const;
    int collectedTipCount() const;
    std::string pickUnreadTip();
    int currentPracticeQuestion(int category) const;
    void setCurrentPracticeQuestion(int category, int value);
    void addToWrongBook(int question);
    void removeFromWrongBook(int question);
    bool isInWrongBook(int question) const;
    int groupCorrectCount(int category) const;
    int groupWrongCount(int category) const;
    void setGroupCorrectCount(int category, int value);
    void setGroupWrongCount(int category, int value);
    int interviewPosition() const;
    void setInterviewPosition(int value);
    bool isInterviewAnswerOpen(int question) const;
    void openInterviewAnswer(int question);
    bool isWrongBookAnswerOpen(int question) const;
    void openWrongBookAnswer(int question);
    int answerViewCredits();
    void addAnswerViewCredit();
    void useAnswerViewCredit();
    void addTotalScore(int points);
    int totalScore() const;
    void markReviewAsked();
    void markEndC3ReviewAsked();
    bool wasReviewAsked() const;
    bool wasEndC3ReviewAsked() const;

    // ---- sounds ---------------------------------------------------------------------
    // Null silences the interface sounds.
    void setSoundOutput(SoundOutput* sound) { _services.sound = sound; }
    // Null goes back to the process's host settings.
    void setHostSettings(const HostSettings* settings) { _services.settings = settings; }
    // Effects volume 0.8, then the file once.
    void playEffect(const std::string& file);
    void playBackgroundMusic(const std::string& file);
    void playClickIfSoundOn();
    void playTapIfSoundOn();
    void playClick();
    void playTap();
    void playButtonClick();
    void playClickSpare();
    void playAlert();
    void playLessonEnd();
    void playAlertIfSoundOn();

    // ---- screen and layout (design units; the director's visible size) --------------
    static constexpr int kPhone = 2;
    static constexpr int kTablet = 3;
    // kTablet when the integer part of width / height x 10 is below 16.
    static int screenClassFor(const gx::Size& size);
    int screenClass() const;
    // Phones: both visible height / 750; tablets: both visible width / 1334.
    static gx::Vec2 designScaleFor(const gx::Size& size);
    gx::Vec2 designScale() const;
    gx::Vec2 scaleToScreen(const gx::Vec2& point) const;
    void applyDesignScale(gx::Node* node) const;
    gx::Vec2 contentLayerScale() const { return designScale(); }
    // Where the lesson players place their content layer, by design width.
    static gx::Vec2 contentLayerOffsetFor(float designWidth);
    gx::Vec2 contentLayerOffset() const;
    // Places the child at (x, y), sets its tag when not 0, switches its
    // texture to nearest sampling when `aliased`, and adds it to the parent.
    static void addChildAt(gx::Node* parent, gx::Sprite* child, float x, float y, int tag, bool aliased);
    static void addChildAt(gx::Node* parent, gx::Node* child, float x, float y, int tag, bool aliased);
    // The node's rectangle from its position and content size, centred on
    // the position or starting there.
    static gx::Rect getNodeRect(const gx::Node* node, bool centred);
    // Touch rectangles of a lesson target on the lesson content layer.
    static gx::Rect getCenteredTouchRect(const gx::Node* layer, const gx::Node* node);
    static gx::Rect getTouchRect(const gx::Node* layer, const gx::Node* node);

    // ---- lesson data and text helpers ------------------------------------------------
    // True for "key" before the first "_" or one of the key names.
    static bool isKeyName(const std::string& text);
    // The kind of tap step `step` (1-based) asks for: 0 a point, 1 a long
    // press, 2 a double tap, 3 anything else (also a step the array lacks).
    static int stepTapType(const gx::ValueVector& locations, int step);
    // The seconds the code-typing slide of a step takes, from "toPercents".
    static float toPercentsDuration(const gx::ValueMap& step);
    // The text before the first "||".
    static std::string stripSpeechHints(const std::string& text);
    // The length in bytes divided by 12, in whole seconds.
    static float readingSeconds(const std::string& text);
    // Appends every non-empty run of characters outside `delimiters`;
    // returns the size of `pieces` afterwards.
    static int splitString(const std::string& text, const std::string& delimiters, gx::ValueVector& pieces);

    // ---- time and chance ----------------------------------------------------------------
    std::int64_t currentTimeMillis() const;
    void setClock(std::function<std::int64_t()> clock);
    void setRandomSource(std::function<std::uint32_t()> random);
    std::uint32_t random() const;
    // `count` distinct values below `bound`, each drawn from the random
    // source; never more than `bound` values (none when it is 0 or less).
    gx::ValueVector randomDistinctIndices(int bound, int count) const;

private:
    static Services withDefaults(Services services);
    const gx::ValueMap& config();
    void chooseLanguage();
    struct Download;
    void startDownload(const std::shared_ptr<Download>& download);
    void finishDownload();

    Services _services;
    SavedProgress _progress;
    CourseModel _courseModel;
    gx::ValueMap _config;
    bool _configRead = false;
    std::shared_ptr<gx::network::Downloader> _downloader;
    // The storage path of the download that runs; empty when none does.
    std::string _downloadPath;
    // The last downloader, once it has reported its end.
    std::shared_ptr<std::shared_ptr<gx::network::Downloader>> _finishedDownloader;
};
