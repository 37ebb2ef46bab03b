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
// are found again by their tags (PlayerNodes.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/shell/SceneSheets.h"
#include "scene/Scene.h"
#include "tutorials/player/CurrentStep.h"
#include "tutorials/player/PlayerInput.h"
#include "tutorials/player/PlayerLayout.h"
#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/PlayerPanel.h"
#include "tutorials/steps/LessonData.h"
#include "tutorials/steps/StepAnimation.h"

namespace gx {
class FiniteTimeAction;
class Layer;
class Sprite;
class Texture2D;
}  // namespace gx

// The player owns the current step and moves it on; its panel
// (PlayerPanel.cpp) and its input (PlayerInput.cpp) read the step and
// reach back to the player through their narrow Player interfaces.
class LessonPlayer : public gx::Scene, public PlayerTags, private PlayerPanel::Player, private PlayerInput::Player {
public:
    // Stops the step animations' background music when a lesson ends (the
    // engine's audio by default; tests record it).
    static void setMusicStopper(std::function<void()> stopper);

    ~LessonPlayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;

    bool downloaded() const { return _current.downloaded(); }

    // ---- step flow ------------------------------------------------------------
    void startCurrentStep();
    void enterStep();
    void showStep();
    // Moves to a played step (1 to the step count - 1) and shows it, as the
    // panel's slider does.
    void showStepAt(int step) override;
    void updateStepImages();
    void runAnimationStep();
    void beginStepInteraction();
    // The seconds the player waits after a step's animation before the step
    // takes input (the packaging's wait table).
    static float interactionDelay(const StepAnimation& animation, bool downloaded);

    // ---- panel and the end ------------------------------------------------------
    // Opens the panel, or closes it and lets the lesson go on.
    void togglePanel();
    void finishLesson();

    // ---- state (read by tests) ------------------------------------------------------
    int currentStep() const { return _current.number(); }
    int stepCount() const { return _current.count(); }
    const LessonData* lessonData() const { return _current.lesson(); }
    gx::Layer* contentLayer() const { return _content; }
    gx::Layer* panelLayer() const { return _panel ? _panel->layer() : nullptr; }
    const PlayerLayout& layout() const { return _layout; }
    int nextChapter() const { return _panel ? _panel->nextChapter() : 0; }
    int nextLesson() const { return _panel ? _panel->nextLesson() : 0; }
    bool inputLocked() const { return _panel && _panel->locksInput(); }
    // The step's target markers and keys are up: the step takes input.
    bool interactionReady() const { return _current.takesInput(); }

protected:
    explicit LessonPlayer(bool downloaded);

private:
    // What the panel asks of the player.
    bool resumeLesson() override;
    void leave(Screen screen, int mode, float seconds) override;
    bool hasLeft() const override { return _left; }
    // What the input asks of the player.
    void completeStep() override;
    void passStep() override;
    void startTimer(PlayerInput::Timer timer, float delay) override;
    void stopTimer(PlayerInput::Timer timer) override;

    // Building (init).
    void loadSpriteSheets();
    bool loadLessonData();
    void buildInterface();
    void buildTargetMarkers();
    void buildScreenBars();

    void moveShowPanelButtonAside();
    // A lesson whose data cannot be played: an alert, then the list.
    void abandonLesson(float delta);
    void beginStepInteractionLater(float delta);
    void finishLessonLater(float delta);
    // The input's timers.
    void onLongPress(float delta);
    void releaseDoubleTapLock(float delta);
    void updateDragAnimation(float delta);

    // Helpers.
    gx::Node* content(int tag) const;
    gx::Node* sceneNode(int tag) const;
    void stopMusic();
    // Loads a screenshot texture by its path; null when there is none.
    gx::Texture2D* screenshotTexture(const std::string& path) const;
    // Every way out of the player: the flags the lesson download reads.
    void leavePlayer();
    void replaceWith(gx::Scene* next, float seconds);
    void runOnScene(gx::FiniteTimeAction* action);

    CurrentStep _current;
    gx::Vec2 _scale = gx::Vec2(1, 1);
    gx::Layer* _content = nullptr;
    gx::Sprite* _dragImage = nullptr;
    gx::Sprite* _dragMask = nullptr;
    std::unique_ptr<PlayerPanel> _panel;
    std::unique_ptr<PlayerInput> _input;
    SceneSheets _sheets;
    bool _frameSheetsLoaded = false;
    PlayerLayout _layout;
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
