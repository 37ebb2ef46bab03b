// The controls around a lesson: the show-panel button and the panel that
// drops from the top (exit, share, explanations on or off, interactive or
// watch mode, question mail, the slider over the steps), the message band
// that confirms a switch, the tips bar, the placing and speaking of the
// step's explanation, and the end of the lesson with the strip that opens
// the next one. The panel reads the current step and reaches the player only
// through PlayerPanel::Player. Main thread only.
#pragma once

#include <string>

#include "core/ScreenRegistry.h"
#include "foundation/Vec2.h"
#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/TipPlacement.h"

namespace gx {
class Layer;
}  // namespace gx

class CurrentStep;
struct PlayerLayout;

class PlayerPanel {
public:
    // What the panel asks of the player.
    class Player {
    public:
        // The panel has closed: the step goes on where it was, or after the
        // last step the player leaves for the lesson list. False when the
        // player has left.
        virtual bool resumeLesson() = 0;
        // The player takes no more touches, its visit ends, and `screen` (made
        // with `mode`) cross-fades in over `seconds`.
        virtual void leave(Screen screen, int mode, float seconds) = 0;
        // The player has been left.
        virtual bool hasLeft() const = 0;

    protected:
        ~Player() = default;
    };

    // `layout` and `step` are the player's and outlive the panel.
    PlayerPanel(const PlayerNodes& nodes, const PlayerLayout& layout, const CurrentStep& step, Player& player);
    PlayerPanel(const PlayerPanel&) = delete;
    PlayerPanel& operator=(const PlayerPanel&) = delete;

    // ---- building -------------------------------------------------------------
    // The show-panel button, the panel with its band, buttons and slider, the
    // message band, and the end strip with the next lesson's name and the
    // download's progress bar.
    void buildPanel();
    void buildMessageBand();
    void buildTipsBar();

    // ---- the panel ---------------------------------------------------------------
    // Opens the panel, or closes it and lets the lesson go on.
    void togglePanel();
    // Locks input and toggles the panel after `seconds` (the end of a lesson).
    void openAfter(float seconds);
    // 0 all, 1 share, 2 explanations, 3 mode.
    void refreshPanelIcons(int which);
    void flashMessage(const std::string& text);
    // A touch ended on the open panel: its buttons, else it closes.
    void onPanelTouched(const gx::Vec2& point);

    // ---- explanations --------------------------------------------------------------
    // Where the current step's tip shows and how (StepTip::show's arguments).
    bool currentTip(const TipScreen& screen, TipRequest* request) const;
    void showCurrentTip();
    // Lays the current step's tip out as showCurrentTip will, without showing it.
    void prepareCurrentTip();
    void speakCurrentTip();

    // ---- the end of the lesson -----------------------------------------------------------
    void presentLessonEnd();
    void showTipOfTheDay();
    void hideTipsBar();
    void fadeOutEndStrip();
    void openNextLesson();

    // ---- state -----------------------------------------------------------------------
    gx::Layer* layer() const { return _layer; }
    // Touches are ignored until the panel next toggles.
    bool locksInput() const { return _inputLocked; }
    // The lesson after this one (chapter 0 and an empty title when there is
    // none).
    int nextChapter() const { return _nextChapter; }
    int nextLesson() const { return _nextLesson; }
    const std::string& nextTitle() const { return _nextTitle; }

private:
    void chooseNextLesson();
    bool isLastLessonOfCourse() const;
    gx::Node* panelNode(int tag) const;
    gx::Node* sceneNode(int tag) const;
    gx::Node* content(int tag) const;

    const PlayerNodes _nodes;
    const PlayerLayout& _layout;
    const CurrentStep& _step;
    Player& _player;
    gx::Layer* _layer = nullptr;
    bool _inputLocked = false;
    int _tipsBarShown = 0;
    int _nextChapter = 0;
    int _nextLesson = 0;
    std::string _nextTitle;
};
