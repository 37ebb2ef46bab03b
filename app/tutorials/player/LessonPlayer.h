// The lesson player: the scene in which the learner works through one
// lesson. Each step shows its screenshot and its animation (played by the
// step-animation engine), then waits for the right tap, double tap, long
// press, stroke, drag or key presses; in watch mode a cursor does the step.
// A panel dropping from the top switches the mode and the explanations,
// shares, mails a question, moves through the steps and leaves. The end of
// the lesson is recorded and leads on to the next lesson.
//
// Two packagings share this one class: SceanView plays the built-in lessons
// of the first course from the application package, SwiftUISceanView the
// downloaded lessons of every course from their folders in the writable
// folder. `downloaded()` tells them apart wherever they differ.
//
// Every node of the lesson lives in the content layer, whose coordinates are
// the lesson's 1334 x 750 design points times the design scale; the nodes
// are found again by their tags (below). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shell/SceneSheets.h"
#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"
#include "tutorials/player/PlayerLayout.h"
#include "tutorials/steps/LessonData.h"
#include "tutorials/steps/StepAnimation.h"

namespace gx {
class Event;
class FiniteTimeAction;
class Layer;
class Sprite;
class Texture2D;
class Touch;
}  // namespace gx

class LessonPlayer : public gx::Scene {
public:
    // ---- tags --------------------------------------------------------------
    static constexpr int kScreenshotTag = 1990;
    static constexpr int kFrontImageTag = 1991;
    static constexpr int kDragImageTag = 2000;  // also the drag mask
    static constexpr int kSpareTag = 2001;
    static constexpr int kCursorTag = 2002;
    static constexpr int kHandTag = 2003;
    static constexpr int kExitTag = 2005;
    static constexpr int kTipOnTag = 2006;
    static constexpr int kTipOffTag = 2007;
    static constexpr int kModeHandTag = 2008;
    static constexpr int kModeEyeTag = 2009;
    static constexpr int kShowPanelTag = 2010;
    static constexpr int kKnobTag = 2011;
    static constexpr int kFillTag = 2012;
    static constexpr int kPanelTag = 2013;
    static constexpr int kMailTag = 2014;
    static constexpr int kFirstStarTag = 2021;
    static constexpr int kBarTag = 2030;
    static constexpr int kKeyTag = 2041;
    static constexpr int kPressedKeyTag = 2051;
    static constexpr int kKeyCaptionTag = 2061;
    static constexpr int kKeyButtons = 4;
    static constexpr int kShareTag = 2101;
    static constexpr int kShareSpeechTag = 2102;
    static constexpr int kMessageBandTag = 2103;
    static constexpr int kMessageLabelTag = 2104;
    static constexpr int kTipLabelTag = 3002;
    static constexpr int kTipBubbleTag = 3003;
    static constexpr int kTipButtonLabelTag = 3004;
    static constexpr int kTipButtonBgTag = 3005;
    static constexpr int kEndStripTag = 3006;
    static constexpr int kNextLessonLabelTag = 3007;
    static constexpr int kDownloadBarTag = 3008;
    static constexpr int kDimmerTag = 4000;
    static constexpr int kTipsIconTag = 20001;
    static constexpr int kTipsBarTag = 20002;
    static constexpr int kTipsLabelTag = 20003;

    // How long taps are ignored after a double tap.
    static constexpr float kDoubleTapLock = 0.6f;
    // The longest wait between the two taps of a double tap, in ms.
    static constexpr std::int64_t kDoubleTapWindow = 600;

    // Stops the step animations' background music when a lesson ends (the
    // engine's audio by default; tests record it).
    static void setMusicStopper(std::function<void()> stopper);

    ~LessonPlayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;

    bool downloaded() const { return _downloaded; }

    // ---- step flow ------------------------------------------------------------
    void startCurrentStep();
    void enterStep();
    void showStep();
    // Moves to a played step (1 to the step count - 1) and shows it, as the
    // panel's slider does.
    void showStepAt(int step);
    void updateStepImages();
    void runAnimationStep();
    void beginStepInteraction();
    void beginStepInteractionLater(float delta);
    // The seconds the player waits after a step's animation before the step
    // takes input (the packaging's wait table).
    static float interactionDelay(const StepAnimation& animation, bool downloaded);

    // ---- input and watch mode --------------------------------------------------
    void onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
    void onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
    void onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
    void showTargetMarkers();
    void playHandPath();
    void hideKeyButtons();
    void onLongPress(float delta);
    void releaseDoubleTapLock(float delta);
    void playWatchCursor();
    void cursorTapped(const std::string& file, int index);
    void onWatchStepDone();
    void startDragAnimation();
    void updateDragAnimation(float delta);
    void pressKeysInWatchMode();

    // ---- panel, explanations and the end ------------------------------------------
    void togglePanel();
    // 0 all, 1 share, 2 explanations, 3 mode.
    void refreshPanelIcons(int which);
    void flashMessage(const std::string& text);
    // Where the current step's tip shows and how (StepTip::show's arguments).
    struct TipRequest {
        gx::Vec2 anchor;
        bool isTip = false;
        bool keyStep = false;
        int placement = 0;
    };
    bool currentTip(TipRequest* request) const;
    void showCurrentTip();
    // Lays the current step's tip out as showCurrentTip will, without showing it.
    void prepareCurrentTip();
    void speakCurrentTip();
    void finishLesson();
    void finishLessonLater(float delta);
    void presentLessonEnd();
    void showTipOfTheDay();
    void hideTipsBar();
    void fadeOutEndStrip();
    void openNextLesson();

    // ---- state (read by tests and the panel) --------------------------------------
    int currentStep() const { return _step; }
    int stepCount() const { return _stepCount; }
    const LessonData* lessonData() const { return _data.get(); }
    gx::Layer* contentLayer() const { return _content; }
    gx::Layer* panelLayer() const { return _panel; }
    const PlayerLayout& layout() const { return _layout; }
    int nextChapter() const { return _nextChapter; }
    int nextLesson() const { return _nextLesson; }
    const std::string& nextTitle() const { return _nextTitle; }
    bool inputLocked() const { return _inputLocked; }
    // The step's target markers and keys are up: the step takes input.
    bool interactionReady() const { return _interactionReady; }

protected:
    explicit LessonPlayer(bool downloaded);

private:
    // The z-order of what covers the lesson's content: the screen bars, the
    // dimmer and the end strip.
    static constexpr int kCoverZ = 900000;

    // Building (init).
    void loadSpriteSheets();
    bool loadLessonData();
    void buildInterface();
    void buildTargetMarkers();
    void buildScreenBars();
    void buildPanel();
    void buildMessageBand();
    void buildTipsBar();
    void chooseNextLesson();

    void moveShowPanelButtonAside();
    // A touch ended on the open panel: its buttons.
    void onPanelTouched(const gx::Vec2& point);
    void stopAndHideDrag();
    // A lesson whose data cannot be played: an alert, then the list.
    void abandonLesson(float delta);

    // Helpers.
    gx::Node* content(int tag) const;
    gx::Sprite* contentSprite(int tag) const;
    gx::Node* panelNode(int tag) const;
    gx::Node* sceneNode(int tag) const;
    const gx::ValueVector& locations() const;
    std::vector<std::string> location(int step) const;
    StepAnimation animation(int step) const;
    std::string tip(int step) const;
    int width(int step) const;
    int audio(int step) const;
    bool isDragStep(const StepAnimation& a) const;
    gx::Vec2 touchPoint(const std::vector<gx::Touch*>& touches, size_t index = 0) const;
    // The horizontal offset of the content layer on wide phones.
    float contentOffsetX() const;
    int keyRowX() const;
    // The step is done: the next one starts.
    void completeStep();
    void playRightAnswer(int audioKind, bool allowAlert);
    void stopMusic();
    // Loads a screenshot texture by its path; null when there is none.
    gx::Texture2D* screenshotTexture(const std::string& path) const;
    // Every way out of the player: the flags the lesson download reads.
    void leavePlayer();
    void replaceWith(gx::Scene* next, float seconds);
    bool isLastLessonOfCourse() const;
    void runOnScene(gx::FiniteTimeAction* action);

    const bool _downloaded;
    int _step = 1;
    int _stepCount = 0;
    gx::Vec2 _scale = gx::Vec2(1, 1);
    gx::Layer* _content = nullptr;
    gx::Layer* _panel = nullptr;
    gx::Sprite* _dragImage = nullptr;
    gx::Sprite* _dragMask = nullptr;
    std::unique_ptr<LessonData> _data;
    SceneSheets _sheets;
    bool _frameSheetsLoaded = false;
    int _nextChapter = 0;
    int _nextLesson = 0;
    std::string _nextTitle;
    PlayerLayout _layout;
    bool _longPressFired = false;
    bool _inputLocked = false;
    bool _doubleTapLocked = false;
    int _sliderDragged = 0;
    int _tipsBarShown = 0;
    std::int64_t _firstTapMillis = 0;
    bool _interactionReady = false;
    bool _screenshotsMade = false;
    // The next step waits for the previous step's exit frames.
    bool _enterPending = false;
    // The closing step's animation replays before the end.
    bool _replayingEnd = false;
    // The end of this run through the lesson is recorded.
    bool _finished = false;
    bool _left = false;
    std::int64_t _visit = 0;
    std::string _shownBack;
    std::string _shownFront;
};

// The player of the built-in lessons of the first course.
class SceanView : public LessonPlayer {
public:
    static SceanView* create();

protected:
    SceanView() : LessonPlayer(false) {}
};

// The player of every downloaded lesson.
class SwiftUISceanView : public LessonPlayer {
public:
    static SwiftUISceanView* create();

protected:
    SwiftUISceanView() : LessonPlayer(true) {}
};
