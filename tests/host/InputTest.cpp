// Input as the platform view receives it: finger tracking, the mouse as one
// finger, touch-screen fingers, keys and text.
#include "host/Input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace input_test {

using host::Input;
using host::Key;
using host::TouchPhase;
using host::TouchPoint;

struct Batch {
    TouchPhase phase;
    std::vector<TouchPoint> points;
};

class Recorder : public host::InputHandler {
public:
    void onTouches(TouchPhase phase, const TouchPoint* points, int count) override
    {
        batches.push_back(Batch{phase, std::vector<TouchPoint>(points, points + count)});
    }
    void onKey(Key key, bool pressed) override { keys.emplace_back(key, pressed); }
    void onText(const std::string& utf8) override { texts.push_back(utf8); }
    void onTextEditing(const std::string& utf8) override { editing.push_back(utf8); }
    void onKeyboardNotification(const host::KeyboardNotification& n) override { notifications.push_back(n); }

    std::vector<Batch> batches;
    std::vector<std::pair<Key, bool>> keys;
    std::vector<std::string> texts;
    std::vector<std::string> editing;
    std::vector<host::KeyboardNotification> notifications;
};

// A touch of the mouse's finger: its phase and place (x and y alike).
struct Touch {
    TouchPhase phase;
    float at;
};

void expectTouches(const Recorder& seen, const std::vector<Touch>& touches)
{
    ASSERT_EQ(seen.batches.size(), touches.size());
    for (size_t i = 0; i < touches.size(); ++i) {
        EXPECT_EQ(seen.batches[i].phase, touches[i].phase) << i;
        EXPECT_EQ(seen.batches[i].points.at(0).id, Input::kMouseTouchId) << i;
        EXPECT_FLOAT_EQ(seen.batches[i].points.at(0).x, touches[i].at) << i;
        EXPECT_FLOAT_EQ(seen.batches[i].points.at(0).y, touches[i].at) << i;
    }
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { input.setHandler(&recorder); }
    Input input;
    Recorder recorder;
};

TEST_F(InputTest, FingersAreTrackedFromBeganToEnded)
{
    input.touches(TouchPhase::Began, {{7, 1, 2}, {8, 3, 4}});
    input.touch(TouchPhase::Began, 7, 5, 6);   // already down: dropped
    input.touch(TouchPhase::Moved, 9, 5, 6);   // never went down: dropped
    input.touches(TouchPhase::Moved, {{9, 0, 0}, {8, 30, 40}});  // only 8 moves
    input.touch(TouchPhase::Ended, 7, 1, 2);
    input.touch(TouchPhase::Ended, 7, 1, 2);   // already up: dropped
    EXPECT_EQ(input.activeTouchCount(), 1u);

    ASSERT_EQ(recorder.batches.size(), 3u);
    EXPECT_EQ(recorder.batches[0].phase, TouchPhase::Began);
    EXPECT_EQ(recorder.batches[0].points.size(), 2u);
    EXPECT_EQ(recorder.batches[1].phase, TouchPhase::Moved);
    ASSERT_EQ(recorder.batches[1].points.size(), 1u);
    EXPECT_EQ(recorder.batches[1].points[0].id, 8);
    EXPECT_FLOAT_EQ(recorder.batches[1].points[0].x, 30.0f);
    EXPECT_EQ(recorder.batches[2].phase, TouchPhase::Ended);

    input.cancelAll();
    ASSERT_EQ(recorder.batches.size(), 4u);
    EXPECT_EQ(recorder.batches[3].phase, TouchPhase::Cancelled);
    EXPECT_EQ(recorder.batches[3].points[0].id, 8);
    EXPECT_EQ(input.activeTouchCount(), 0u);
}

TEST_F(InputTest, TheMouseIsOneFingerWhileItsButtonIsHeld)
{
    input.mouseMove(1, 1);  // hovering is not a touch
    input.mouseDown(10, 20);
    input.mouseMove(11, 21);
    input.mouseUp(12, 22);
    input.mouseMove(13, 23);
    ASSERT_EQ(recorder.batches.size(), 3u);
    EXPECT_EQ(recorder.batches[0].phase, TouchPhase::Began);
    EXPECT_EQ(recorder.batches[1].phase, TouchPhase::Moved);
    EXPECT_EQ(recorder.batches[2].phase, TouchPhase::Ended);
    for (const Batch& b : recorder.batches)
        EXPECT_EQ(b.points.at(0).id, Input::kMouseTouchId);
    EXPECT_FLOAT_EQ(recorder.batches[2].points[0].y, 22.0f);
}

// The window goes away with the mouse button held (a press the window may
// never see released): the mouse's finger is cancelled, and the button is
// followed while the window system's library still holds it. Only the button
// seen up and then down again over the window begins a touch (the press the
// library drops), which the library's release ends; a release of the library
// with no such touch, the button seen up in two pumps, is a whole click whose
// press the library dropped; seen up in one pump only, it may be the release
// of the press held before, which ends nothing. A release or press of the
// library ends the following.
TEST_F(InputTest, APressTheLibraryDropsAfterTheWindowWentAwayBeginsATouch)
{
    const struct {
        const char* name;
        std::function<void(Input&)> after;  // the press held, the window gone
        std::vector<Touch> touches;         // from the press on
    } cases[] = {
        {"released away, pressed over the window",
         [](Input& in) {
             in.mouseButtonNow(false, false, 0, 0);
             in.mouseButtonNow(true, true, 5, 5);
             in.mouseButtonNow(true, true, 6, 6);  // still down: the same touch
             in.mouseMove(7, 7);
             in.mouseUp(8, 8);
             in.mouseButtonNow(false, true, 8, 8);
             in.mouseButtonNow(true, true, 9, 9);  // the library's own press comes next
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}, {TouchPhase::Began, 5}, {TouchPhase::Moved, 7},
          {TouchPhase::Ended, 8}}},
        {"released away, pressed elsewhere",
         [](Input& in) {
             in.mouseButtonNow(false, true, 0, 0);
             in.mouseButtonNow(true, false, 5, 5);
             in.mouseMove(7, 7);
             in.mouseUp(8, 8);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}}},
        {"held all along", [](Input& in) { in.mouseButtonNow(true, true, 5, 5); },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}}},
        {"the library sees the release after all",
         [](Input& in) {
             in.mouseUp(3, 3);
             in.mouseButtonNow(false, true, 0, 0);
             in.mouseButtonNow(true, true, 5, 5);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}}},
        {"seen up just before the library's release comes",
         [](Input& in) {
             in.mouseButtonNow(false, true, 0, 0);
             in.mouseUp(3, 3);
             in.mouseButtonNow(true, true, 5, 5);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}}},
        {"released away, a click whose press and release came between two pumps",
         [](Input& in) {
             in.mouseButtonNow(false, false, 0, 0);
             in.mouseButtonNow(false, true, 0, 0);
             in.mouseUp(4, 4);                     // its press the library dropped
             in.mouseButtonNow(true, true, 5, 5);  // the library holds no button: not followed
             in.mouseDown(6, 6);
             in.mouseUp(6, 6);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}, {TouchPhase::Began, 4}, {TouchPhase::Ended, 4},
          {TouchPhase::Began, 6}, {TouchPhase::Ended, 6}}},
        {"gone again while the press it dropped is held",
         [](Input& in) {
             in.mouseButtonNow(false, true, 0, 0);
             in.mouseButtonNow(true, true, 5, 5);
             in.windowWentAway(true);
             in.mouseButtonNow(true, true, 6, 6);
             in.mouseButtonNow(false, true, 6, 6);
             in.mouseButtonNow(true, true, 7, 7);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}, {TouchPhase::Began, 5}, {TouchPhase::Cancelled, 5},
          {TouchPhase::Began, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        Recorder seen;
        in.setHandler(&seen);
        in.mouseDown(1, 1);
        in.windowWentAway(true);
        EXPECT_TRUE(in.followsMouseButton());
        c.after(in);
        expectTouches(seen, c.touches);
    }

    // Gone with no button held: nothing is followed.
    input.mouseDown(1, 1);
    input.mouseUp(1, 1);
    input.windowWentAway(false);
    EXPECT_FALSE(input.followsMouseButton());
    input.mouseButtonNow(false, true, 0, 0);
    input.mouseButtonNow(true, true, 5, 5);
    EXPECT_EQ(recorder.batches.size(), 2u);
}

// After the window went away, the library's place of a press or release is
// its last known one until motion reaches it: a window that comes back under
// a pointer that does not move gets none. Until then a press or release is
// taken where the pointer really is.
TEST_F(InputTest, APressOrReleaseBeforeTheLibrarysFirstMotionAfterTheWindowWentAwayIsWhereThePointerIs)
{
    const struct {
        const char* name;
        std::function<void(Input&, const Input::PointerReader&)> steps;
        std::vector<Touch> touches;
    } cases[] = {
        {"the star pressed, minimised, let go away, pressed and let go at an empty place",
         [](Input& in, const Input::PointerReader& at30) {
             in.mouseDown(1, 1, at30);
             in.windowWentAway(true);
             in.mouseButtonNow(false, false, 30, 30);
             in.mouseButtonNow(false, true, 30, 30);
             in.mouseButtonNow(true, true, 30, 30);
             in.mouseUp(1, 1, at30);  // the library's place: the star
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}, {TouchPhase::Began, 30}, {TouchPhase::Ended, 30}}},
        {"the same, clicked between two pumps",
         [](Input& in, const Input::PointerReader& at30) {
             in.mouseDown(1, 1, at30);
             in.windowWentAway(true);
             in.mouseButtonNow(false, false, 30, 30);
             in.mouseButtonNow(false, true, 30, 30);
             in.mouseUp(1, 1, at30);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Cancelled, 1}, {TouchPhase::Began, 30}, {TouchPhase::Ended, 30}}},
        {"a click after the focus came back",
         [](Input& in, const Input::PointerReader& at30) {
             in.mouseDown(1, 1, at30);
             in.mouseUp(1, 1, at30);
             in.windowWentAway(false);
             in.mouseDown(1, 1, at30);
             in.mouseUp(1, 1, at30);
         },
         {{TouchPhase::Began, 1}, {TouchPhase::Ended, 1}, {TouchPhase::Began, 30}, {TouchPhase::Ended, 30}}},
        {"the library's motion first",
         [](Input& in, const Input::PointerReader& at30) {
             in.windowWentAway(false);
             in.mouseMove(20, 20);
             in.mouseDown(21, 21, at30);
             in.mouseUp(22, 22, at30);
         },
         {{TouchPhase::Began, 21}, {TouchPhase::Ended, 22}}},
        {"the library's motion with the finger down",
         [](Input& in, const Input::PointerReader& at30) {
             in.windowWentAway(false);
             in.mouseDown(1, 1, at30);
             in.mouseMove(35, 35);
             in.mouseUp(36, 36, at30);
         },
         {{TouchPhase::Began, 30}, {TouchPhase::Moved, 35}, {TouchPhase::Ended, 36}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        Recorder seen;
        in.setHandler(&seen);
        c.steps(in, [](float* x, float* y) { *x = *y = 30; });  // where the pointer is
        expectTouches(seen, c.touches);
    }
}

TEST_F(InputTest, TouchScreenFingersGetIdsOfTheirOwnUntilTheyLift)
{
    input.fingerDown(1, 100, 5, 5, 0.5f);
    input.fingerDown(1, 101, 6, 6, 0.0f);
    input.fingerDown(1, 100, 7, 7, 0.5f);  // down twice: once
    input.fingerMove(1, 100, 8, 8, 0.75f);
    input.fingerUp(1, 100, 8, 8);
    input.fingerDown(1, 100, 9, 9, 0.5f);  // the same finger again: a new touch
    ASSERT_EQ(recorder.batches.size(), 5u);
    const intptr_t a = recorder.batches[0].points[0].id;
    const intptr_t b = recorder.batches[1].points[0].id;
    const intptr_t c = recorder.batches[4].points[0].id;
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, Input::kMouseTouchId);
    EXPECT_EQ(recorder.batches[2].points[0].id, a);
    EXPECT_FLOAT_EQ(recorder.batches[2].points[0].force, 0.75f);
    EXPECT_FLOAT_EQ(recorder.batches[2].points[0].maxForce, 1.0f);
    EXPECT_EQ(recorder.batches[3].phase, TouchPhase::Ended);
}

TEST_F(InputTest, KeysTextAndKeyboardNotificationsReachTheHandler)
{
    input.key(Key::A, true);
    input.key(Key::A, false);
    input.text("h\xC3\xA9");
    input.text("");  // nothing typed: nothing delivered
    input.textEditing("ni");
    host::KeyboardNotification shown;
    shown.kind = host::KeyboardNotificationKind::DidShow;
    input.keyboardNotification(shown);
    EXPECT_EQ(recorder.keys, (std::vector<std::pair<Key, bool>>{{Key::A, true}, {Key::A, false}}));
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"h\xC3\xA9"}));
    EXPECT_EQ(recorder.editing, (std::vector<std::string>{"ni"}));
    EXPECT_EQ(recorder.notifications.size(), 1u);

    // Without a handler, input goes nowhere and breaks nothing.
    input.setHandler(nullptr);
    input.mouseDown(1, 1);
    input.key(Key::B, true);
    EXPECT_EQ(recorder.batches.size(), 0u);
}

}  // namespace input_test
