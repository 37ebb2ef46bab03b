// The learner's input to the lesson player: the touch callbacks (taps,
// double taps, long presses, strokes, drags, key presses, the buttons of the
// open panel and its slider over the steps), the target markers with the
// demonstration hand, and the watch-mode cursor that does the steps by
// itself. The input reads the current step, hands the panel's touches to
// the panel, and reaches the player only through PlayerInput::Player. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vec2.h"
#include "tutorials/player/PlayerNodes.h"

namespace gx {
class Event;
class Texture2D;
class Touch;
}  // namespace gx

class CurrentStep;
class PlayerPanel;
struct PlayerLayout;

class PlayerInput {
public:
    // The input's timers. They run on the player's scene, so that the
    // player's unscheduling of every callback (a step shown anew) cancels
    // them too.
    enum class Timer {
        LongPress,      // onLongPress
        DoubleTapLock,  // releaseDoubleTapLock
        DragAnimation,  // updateDragAnimation, every frame
    };

    // What the input asks of the player.
    class Player {
    public:
        // The step is done: the next one starts.
        virtual void completeStep() = 0;
        // The next step becomes the current one without starting: the
        // watch-mode key presses, which the player starts after a wait.
        virtual void passStep() = 0;
        // Shows a step already played, or one ahead (the slider).
        virtual void showStepAt(int step) = 0;
        // Runs a timer once after `delay` seconds (LongPress,
        // DoubleTapLock), or every frame (DragAnimation); stops one.
        virtual void startTimer(Timer timer, float delay) = 0;
        virtual void stopTimer(Timer timer) = 0;

    protected:
        ~Player() = default;
    };

    // How long taps are ignored after a double tap.
    static constexpr float kDoubleTapLock = 0.6f;
    // The longest wait between the two taps of a double tap, in ms.
    static constexpr std::int64_t kDoubleTapWindow = 600;

    // `layout`, `step` and `panel` are the player's and outlive the input.
    PlayerInput(const PlayerNodes& nodes, const PlayerLayout& layout, const CurrentStep& step, PlayerPanel& panel,
                Player& player);
    PlayerInput(const PlayerInput&) = delete;
    PlayerInput& operator=(const PlayerInput&) = delete;

    // ---- touches (the player's all-at-once listener) -------------------------------
    void onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
    void onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
    void onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
    // The host took the touches back (the window lost the focus or was
    // minimised): they end as touches let go without effect. Nothing
    // completes, a long press waiting for its time is called off, and the
    // next touch starts afresh.
    void onTouchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event* event);

    // ---- markers and keys ------------------------------------------------------------
    // Shows the current step's target markers (a star per point, or the bar
    // for a wide target) and, for a stroke in interactive mode, the hand.
    void showTargetMarkers();
    void playHandPath();
    // Hides the explanation bubble and, unless the previous step holds a
    // modifier key, the key buttons with their captions.
    void hideKeyButtons();

    // ---- timers ------------------------------------------------------------------------
    void onLongPress();
    void releaseDoubleTapLock();
    void updateDragAnimation();
    // The player has cancelled every timer of its scene: a double-tap lock
    // that is on still ends on time.
    void restoreTimers();

    // ---- watch mode ----------------------------------------------------------------------
    void playWatchCursor();
    void cursorTapped(const std::string& file, int index);
    void onWatchStepDone();
    void startDragAnimation();
    void pressKeysInWatchMode();

private:
    gx::Node* content(int tag) const;
    gx::Vec2 touchPoint(const std::vector<gx::Touch*>& touches, size_t index = 0) const;
    void playRightAnswer(int audioKind, bool allowAlert);
    // The ended touch as the step takes it; true when it was a stroke or a
    // drag that stopped short of its end.
    bool judgeTouchEnd(const std::vector<gx::Touch*>& touches);
    // A stroke or a drag that did not complete its step, whichever way its
    // touch ended: the step's markers, its drag image and, after a drag
    // under way, the explanation and the hand come back as they were before
    // the touch, so that only a new stroke can complete the step.
    void letGo(bool dragUnderWay);
    // Whether the markers of the step's first `count` points are all hidden;
    // shows them all again.
    bool markersHidden(size_t count) const;
    void showMarkers(size_t count);
    void stopAndHideDrag();
    // Nothing the player draws to explain the step stays over what the
    // learner drags: the tip bubble and the demonstration hand step aside
    // while the drag is under way, and come back when it ends without
    // completing the step. As the drag begins, the filtering of the drag
    // image's texture is noted too, for the let-go to draw it as before.
    void beginDragInSight();
    void endDragInSight();

    // A key cap a touch pressed, of the step `step`: the touch's slot, the
    // cap's index and whether its pressed cap (a held modifier's) showed
    // before.
    struct KeyDown {
        int touch = -1;
        int step = 0;
        int index = 0;
        bool pressedShown = false;
    };
    // The key caps `touches` pressed, which they no longer hold.
    std::vector<KeyDown> takeKeysDown(const std::vector<gx::Touch*>& touches);

    const PlayerNodes _nodes;
    const PlayerLayout& _layout;
    const CurrentStep& _step;
    PlayerPanel& _panel;
    Player& _player;
    bool _longPressFired = false;
    bool _doubleTapLocked = false;
    int _sliderDragged = 0;
    std::int64_t _firstTapMillis = 0;
    // A drag under way (the finger has taken it from its first star), and
    // whether the tip bubble stepped aside for it.
    bool _dragUnderWay = false;
    bool _tipAside = false;
    // The drag image's texture as the step drew it before the drag (only
    // compared, never read), and whether it was drawn with linear
    // filtering: the drag may draw it otherwise.
    const gx::Texture2D* _dragTexture = nullptr;
    bool _dragTextureLinear = true;
    // The key caps that touches still down have pressed.
    std::vector<KeyDown> _keysDown;
};
