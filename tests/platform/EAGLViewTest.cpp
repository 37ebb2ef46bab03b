// The platform view: its size in pixels, touches passed on in pixels, keys
// and typed text reaching the engine, the soft-keyboard bookkeeping and the
// layout that draws a frame.
#include "platform/GXEAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventKeyboard.h"
#include "foundation/EventListenerKeyboard.h"
#include "foundation/ReleasePool.h"
#include "host/DeviceProfile.h"
#include "host/RunLoop.h"
#include "platform/GLView.h"
#include "platform/GLViewImpl.h"
#include "platform/TextInputRouter.h"

namespace e_a_g_l_view_test {

using gx::Director;
using gx::GXEAGLView;
using gx::Rect;
using host::Key;
using host::TouchPhase;
using host::TouchPoint;
using KeyCode = gx::EventKeyboard::KeyCode;

// A GL view that records the touch calls it gets.
class RecordingGLView : public gx::GLView {
public:
    // One touch call as it arrived. Entries with the same index in `ids`, `xs` and `ys` belong to
    // the same finger; `forces` is filled for moves only.
    struct Call {
        std::string what;
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys, forces;
    };

    RecordingGLView()
    {
        _screenSize = gx::Size(64, 64);
        _designResolutionSize = gx::Size(64, 64);
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("begin", num, ids, xs, ys, nullptr);
    }
    // The last array is not recorded; only the forces themselves are compared by the tests.
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float* forces, float*) override
    {
        record("move", num, ids, xs, ys, forces);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("end", num, ids, xs, ys, nullptr);
    }
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("cancel", num, ids, xs, ys, nullptr);
    }

    std::vector<Call> calls;

private:
    void record(const char* what, int num, intptr_t ids[], float xs[], float ys[], float* forces)
    {
        // The arrays are copied, `num` entries each, because the pointers belong to the caller and
        // need not outlive the call.
        Call call{what, std::vector<intptr_t>(ids, ids + num), std::vector<float>(xs, xs + num),
                  std::vector<float>(ys, ys + num), {}};
        // Without a force array the list stays empty, which a test can tell from an array holding
        // zeros.
        if (forces)
            call.forces.assign(forces, forces + num);
        calls.push_back(call);
    }
};

// Each insertion is kept as an entry of its own, so the tests see how the text was split into
// calls as well as what it was. Keyboard notifications go into one list by name, which keeps their
// order and a copy of the rectangles as the client got them.
class TextClient : public gx::TextInputClient {
public:
    // Built from the length, so the string holds exactly the bytes announced and does not depend
    // on a terminator.
    void onInsertText(const char* text, size_t length) override { inserted.emplace_back(text, length); }
    void onDeleteBackward() override { ++deletes; }
    void onKeyboardWillShow(gx::KeyboardNotificationInfo& info) override { notes.push_back({"willShow", info}); }
    void onKeyboardDidShow(gx::KeyboardNotificationInfo& info) override { notes.push_back({"didShow", info}); }
    void onKeyboardWillHide(gx::KeyboardNotificationInfo& info) override { notes.push_back({"willHide", info}); }
    void onKeyboardDidHide(gx::KeyboardNotificationInfo& info) override { notes.push_back({"didHide", info}); }

    std::vector<std::string> inserted;
    int deletes = 0;
    std::vector<std::pair<std::string, gx::KeyboardNotificationInfo>> notes;
};

// Stands in for a native control on top of the view. Whether it is a text input and has the focus
// is chosen by the test; resigning clears the focus and is counted, so a test can tell which
// control was asked and how often.
class FakeTextField : public GXEAGLView::Subview {
public:
    FakeTextField(bool text, bool focused) : text(text), focused(focused) {}
    bool isTextInput() const override { return text; }
    bool isFirstResponder() const override { return focused; }
    void resignFirstResponder() override
    {
        focused = false;
        ++resigned;
    }
    bool text;
    bool focused;
    int resigned = 0;
};

// A view of `frame` points at the device's scale, with its own context, and
// a director drawing into it.
class EAGLViewTest : public ::testing::Test {
protected:
    void makeView(const Rect& frame, float scale, const std::string& systemVersion = "13.0")
    {
        host::DeviceProfile profile;
        profile.scale = scale;
        profile.systemVersion = systemVersion;
        // The profile has to be current before the view is made, so that the view is created under
        // the scale and system version the test asked for.
        host::setCurrentDeviceProfile(profile);
        view = GXEAGLView::viewWithFrame(frame, gx::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false, nullptr,
                                         false, 0);
        ASSERT_NE(view, nullptr);
        view->didMoveToWindow();
        drain();
        // Stays null until a view exists; TearDown takes a non-null director as the sign that
        // there is one to end.
        director = Director::getInstance();
    }

    RecordingGLView* useRecordingGLView()
    {
        auto* glview = new RecordingGLView();
        director->setOpenGLView(glview);
        // Gives up the reference from `new`. From here on the director's hold keeps the object
        // alive, so the returned pointer is borrowed and must not be released by the test.
        glview->release();
        return glview;
    }

    // Order matters here. The client is a member, so the router must forget it before the fixture
    // goes. The context is made current before the director ends, since freeing GL objects needs
    // it, and the extra mainLoop lets a shutdown put off to the next pass happen while the view
    // still exists. Only then does the view go, and the global profile and main loop are reset for
    // the next test.
    void TearDown() override
    {
        gx::TextInputRouter::getInstance()->removeClient(&client);
        if (director) {
            view->context()->makeCurrent();
            director->end();
            director->mainLoop();
        }
        drain();
        view.reset();
        host::setCurrentDeviceProfile(host::DeviceProfile());
        host::RunLoop::setMain(nullptr);
    }

    // Empties the current autorelease pool at once, rather than waiting for a frame to do it.
    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // The client is first registered and then made the keyboard's owner, which is the role typed
    // text is delivered to. The owner request must succeed, or the tests that expect no text would
    // pass for the wrong reason.
    void listenToText()
    {
        gx::TextInputRouter* router = gx::TextInputRouter::getInstance();
        router->addClient(&client);
        ASSERT_TRUE(router->setKeyboardOwner(&client));
    }

    std::unique_ptr<GXEAGLView> view;
    Director* director = nullptr;
    TextClient client;
};

TEST_F(EAGLViewTest, TheViewIsItsPointsTimesTheScaleInPixels)
{
    makeView(Rect(0, 0, 414, 896), 3.0f);
    // 414 x 3 = 1242 and 896 x 3 = 2688; the context below must have the same size as the view
    // reports.
    EXPECT_EQ(view->getWidth(), 1242);
    EXPECT_EQ(view->getHeight(), 2688);
    EXPECT_EQ(view->context()->width(), 1242);
    EXPECT_EQ(view->context()->height(), 2688);
    EXPECT_TRUE(view->context()->isCurrent());
    GLint depth = 0, stencil = 0, alpha = 0;
    // These queries answer for the current context, hence the check just above. The bits are
    // compared with at least, as an implementation may give more than was asked for.
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_GE(alpha, 8);
    EXPECT_EQ(GXEAGLView::convertPixelFormat("EAGLColorFormat565"), 0x8D62u);
    EXPECT_EQ(GXEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), 0x8058u);
    // An unknown name falls back to the value of RGBA8.
    EXPECT_EQ(GXEAGLView::convertPixelFormat("anything"), 0x8058u);

    // A GL view made over it takes its pixels as frame and design size.
    gx::GLViewImpl* glview = gx::GLViewImpl::createWithEAGLView(view.get());
    ASSERT_NE(glview, nullptr);
    EXPECT_EQ(glview->getFrameSize(), gx::Size(1242, 2688));
    EXPECT_EQ(glview->getDesignResolutionSize(), gx::Size(1242, 2688));
    EXPECT_EQ(glview->getContentScaleFactor(), 3.0f);
    EXPECT_FALSE(glview->isRetinaDisplay());
    EXPECT_EQ(glview->getEAGLView(), view.get());
    // Without a view there is no GL view either: the result is null.
    EXPECT_EQ(gx::GLViewImpl::createWithEAGLView(nullptr), nullptr);
}

TEST_F(EAGLViewTest, TouchesReachTheGLViewInPixelsAtMostTenAtATime)
{
    makeView(Rect(0, 0, 100, 80), 3.0f);
    RecordingGLView* glview = useRecordingGLView();
    view->setMultipleTouchEnabled(true);

    // At scale 3 the point (100.5, 200) becomes (301.5, 600). The y lies below the view's 80
    // points and is still passed on, so positions are not clipped to the view.
    view->input().touch(TouchPhase::Began, 77, 100.5f, 200.0f);
    ASSERT_EQ(glview->calls.size(), 1u);
    EXPECT_EQ(glview->calls[0].what, "begin");
    EXPECT_EQ(glview->calls[0].ids, std::vector<intptr_t>{77});
    EXPECT_FLOAT_EQ(glview->calls[0].xs[0], 301.5f);
    EXPECT_FLOAT_EQ(glview->calls[0].ys[0], 600.0f);

    view->input().touch(TouchPhase::Moved, 77, 1, 2, 0.25f, 1.0f);
    EXPECT_EQ(glview->calls[1].what, "move");
    EXPECT_EQ(glview->calls[1].forces, std::vector<float>{0.25f});
    view->input().touch(TouchPhase::Ended, 77, 1, 2);
    EXPECT_EQ(glview->calls[2].what, "end");

    std::vector<TouchPoint> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(TouchPoint{100 + i, static_cast<float>(i), 0, 0, 0});
    // Twelve fingers in one event become one call with the first ten, ids 100 to 109; 110 and 111
    // are dropped and do not come in a second call.
    view->input().touches(TouchPhase::Began, twelve);
    ASSERT_EQ(glview->calls.size(), 4u);
    ASSERT_EQ(glview->calls[3].ids.size(), 10u);
    EXPECT_EQ(glview->calls[3].ids.front(), 100);
    EXPECT_EQ(glview->calls[3].ids.back(), 109);
    // Fingers are still down from the event above, so cancelling everything has something to
    // report.
    view->input().cancelAll();
    EXPECT_EQ(glview->calls.back().what, "cancel");
}

TEST_F(EAGLViewTest, OldSystemsReportNoForce)
{
    makeView(Rect(0, 0, 100, 80), 1.0f, "8.4");
    RecordingGLView* glview = useRecordingGLView();
    view->setMultipleTouchEnabled(true);
    view->input().touch(TouchPhase::Began, 1, 1, 1);
    view->input().touch(TouchPhase::Moved, 1, 2, 2, 0.5f, 1.0f);
    // The force of 0.5 is replaced by zero under system version 8.4, but the array itself is still
    // there with one entry per finger.
    EXPECT_EQ(glview->calls.at(1).forces, std::vector<float>{0.0f});
    view->input().touch(TouchPhase::Ended, 1, 2, 2);
}

TEST_F(EAGLViewTest, WithoutMultipleTouchOnlyTheFirstFingerCounts)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    RecordingGLView* glview = useRecordingGLView();
    // Of two fingers landing together only id 1 is taken, and finger 3 is ignored because 1 is
    // still down. The move lists finger 2 first and must still report 1, so the view goes by the
    // id and not by the position in the list. Once 1 has ended, finger 4 can be taken. That makes
    // four calls: begin, move and end for 1, then begin for 4.
    view->input().touches(TouchPhase::Began, {{1, 1, 1}, {2, 2, 2}});
    view->input().touch(TouchPhase::Began, 3, 3, 3);
    view->input().touches(TouchPhase::Moved, {{2, 5, 5}, {1, 4, 4}});
    view->input().touches(TouchPhase::Ended, {{1, 4, 4}, {2, 5, 5}, {3, 3, 3}});
    view->input().touch(TouchPhase::Began, 4, 9, 9);
    ASSERT_EQ(glview->calls.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(glview->calls[i].ids, std::vector<intptr_t>{1}) << glview->calls[i].what;
    EXPECT_EQ(glview->calls[3].ids, std::vector<intptr_t>{4});
    view->input().touch(TouchPhase::Ended, 4, 9, 9);
}

TEST_F(EAGLViewTest, KeysBecomeKeyboardEventsOfTheEngine)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    useRecordingGLView();
    // Presses and releases share one list, so their order relative to each other is checked too.
    std::vector<std::pair<KeyCode, bool>> keys;
    auto* listener = gx::EventListenerKeyboard::create();
    listener->onKeyPressed = [&keys](KeyCode code, gx::Event*) { keys.emplace_back(code, true); };
    listener->onKeyReleased = [&keys](KeyCode code, gx::Event*) { keys.emplace_back(code, false); };
    // A fixed priority ties the listener to no scene node, so the test needs no running scene.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    view->input().key(Key::A, true);
    view->input().key(Key::A, false);
    view->input().key(Key::Num7, true);
    view->input().key(Key::Left, true);
    view->input().key(Key::Unknown, true);  // no engine key: nothing posted
    view->input().key(Key::Back, true);
    // The unknown key leaves no gap and no placeholder, and keys that were not let go get no
    // release of their own.
    EXPECT_EQ(keys, (std::vector<std::pair<KeyCode, bool>>{{KeyCode::KEY_A, true},
                                                           {KeyCode::KEY_A, false},
                                                           {KeyCode::KEY_7, true},
                                                           {KeyCode::KEY_LEFT_ARROW, true},
                                                           {KeyCode::KEY_BACK, true}}));
}

TEST_F(EAGLViewTest, TypedTextReachesTheKeyboardOwnerOnlyWhileTheViewHasTheKeyboard)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    listenToText();
    gx::GLViewImpl* glview = gx::GLViewImpl::createWithEAGLView(view.get());
    director->setOpenGLView(glview);

    // The client already owns the keyboard in the router, but the view is not first responder, so
    // both the text and the backspace are lost.
    view->input().text("lost");
    view->input().key(Key::Backspace, true);
    EXPECT_TRUE(client.inserted.empty());
    EXPECT_EQ(client.deletes, 0);

    EXPECT_FALSE(view->canBecomeFirstResponder());
    // Asking for the keyboard through the GL view is what makes the platform view first responder,
    // and able to be it; the same call with false undoes both.
    glview->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->canBecomeFirstResponder());
    // The two bytes of the accented letter stay together and unchanged in a single insertion.
    view->input().text("h\xC3\xA9llo");
    view->input().key(Key::Backspace, true);
    view->input().key(Key::Backspace, false);  // a release deletes nothing
    view->input().key(Key::Enter, true);
    // Enter arrives as an inserted newline, while backspace takes the separate delete call and
    // adds no text.
    EXPECT_EQ(client.inserted, (std::vector<std::string>{"h\xC3\xA9llo", "\n"}));
    EXPECT_EQ(client.deletes, 1);

    glview->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->canBecomeFirstResponder());
    view->input().text("after");
    // Still the two insertions from before: the text typed after the keyboard was given up went
    // nowhere.
    EXPECT_EQ(client.inserted.size(), 2u);
}

TEST_F(EAGLViewTest, MarkedTextIsCommittedOnceByUnmark)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    listenToText();
    view->unmarkText();  // nothing marked: nothing sent
    EXPECT_TRUE(client.inserted.empty());

    view->becomeFirstResponder();
    view->input().textEditing("ni");
    // Each editing event carries the whole composition and replaces the last one, so the marked
    // text is "nih" and not "ninih".
    view->input().textEditing("nih");
    ASSERT_TRUE(view->markedText().has_value());
    EXPECT_EQ(*view->markedText(), "nih");
    view->unmarkText();
    // The first unmark sent the text and cleared it, so the second finds nothing to send.
    view->unmarkText();
    EXPECT_EQ(client.inserted, std::vector<std::string>{"nih"});
    EXPECT_FALSE(view->markedText().has_value());

    // Committed text replaces what was being composed.
    view->input().textEditing("ha");
    view->input().text("\xE4\xBD\xA0");
    EXPECT_FALSE(view->markedText().has_value());
    // The composed "ha" is gone from the marked text, and the newest insertion is the committed
    // character with its three UTF-8 bytes.
    EXPECT_EQ(client.inserted.back(), "\xE4\xBD\xA0");
    view->resignFirstResponder();
}

TEST_F(EAGLViewTest, TheKeyboardNotificationsKeepTheCaretAndReachTheClientsInDesignPoints)
{
    makeView(Rect(0, 0, 667, 375), 2.0f);
    listenToText();
    gx::GLViewImpl* glview = gx::GLViewImpl::createWithEAGLView(view.get());
    director->setOpenGLView(glview);
    glview->setDesignResolutionSize(667, 375, gx::ResolutionPolicy::EXACT_FIT);  // two pixels per point

    host::KeyboardNotification note;
    // The notification is in points with y growing downwards: 375 is the bottom edge of the view,
    // so the keyboard starts just out of sight and ends covering 200 to 375.
    note.begin = {0, 375, 667, 175};  // below the screen
    note.end = {0, 200, 667, 175};    // the lower part of the screen
    note.duration = 0.25;

    note.kind = host::KeyboardNotificationKind::WillShow;
    view->input().keyboardNotification(note);
    // A will-show is only remembered; the keyboard counts as shown from the did-show on.
    EXPECT_FALSE(view->isKeyboardShown());
    ASSERT_TRUE(view->keyboardShowNotification().has_value());

    note.kind = host::KeyboardNotificationKind::DidShow;
    view->input().keyboardNotification(note);
    EXPECT_TRUE(view->isKeyboardShown());
    ASSERT_EQ(client.notes.size(), 2u);
    // Entry 0 is the will-show, entry 1 the did-show.
    const gx::KeyboardNotificationInfo& info = client.notes[1].second;
    // Flipped to a bottom-left origin, in pixels, then in design points.
    EXPECT_TRUE(info.end.equals(Rect(0, 0, 667, 175)));
    // The flip takes the view's height less the rectangle's bottom edge: 375 - (375 + 175) = -175
    // for the start and 375 - (200 + 175) = 0 for the end. Doubling to pixels and halving to
    // design points then cancel out.
    EXPECT_TRUE(info.begin.equals(Rect(0, -175, 667, 175)));
    EXPECT_FLOAT_EQ(info.duration, 0.25f);
    const Rect caret = view->caretRectForPosition();
    EXPECT_FLOAT_EQ(caret.size.height, 0.0f);
    // Uses the flipped end rectangle, with y 0 and height 175: 375 - (0 + 175 + 12) = 188.
    EXPECT_FLOAT_EQ(caret.origin.y, 375.0f - (0.0f + 175.0f + 12.0f));

    note.kind = host::KeyboardNotificationKind::WillHide;
    view->input().keyboardNotification(note);
    note.kind = host::KeyboardNotificationKind::DidHide;
    view->input().keyboardNotification(note);
    EXPECT_FALSE(view->isKeyboardShown());
    // Hiding also forgets the caret's rectangle, so a stale position is not handed out.
    EXPECT_TRUE(view->caretRectForPosition().equals(Rect::ZERO));
    ASSERT_EQ(client.notes.size(), 4u);
    EXPECT_EQ(client.notes[2].first, "willHide");
    EXPECT_EQ(client.notes[3].first, "didHide");

    // Another edit box clicked: the will-show runs again.
    view->doAnimationWhenAnotherEditBeClicked();
    // The keyboard has been hidden by now, so this shows that the remembered will-show outlives
    // the hide and can be sent again.
    EXPECT_EQ(client.notes.back().first, "willShow");

    // Moving out of the keyboard's way: distance in design points.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 50.0f);
    // 50 design points are 100 pixels at two pixels each, and 50 view points at scale 2; the view
    // moves up, so y is negative.
    EXPECT_FLOAT_EQ(view->frame().origin.y, -50.0f * 2.0f / 2.0f);
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, -10.0f);
    // A negative distance does not push the view down: y stops at 0 instead of becoming 10.
    EXPECT_FLOAT_EQ(view->frame().origin.y, 0.0f);
    // Moving changes the frame only; the original rectangle still holds where the view belongs.
    EXPECT_TRUE(view->originalRect().equals(Rect(0, 0, 667, 375)));
}

TEST_F(EAGLViewTest, ATouchWhileTheKeyboardIsShownFirstEndsTheFocusedTextField)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    RecordingGLView* glview = useRecordingGLView();
    view->setMultipleTouchEnabled(true);
    // `button` has the focus but takes no text, so it must be passed over; `field` and `other`
    // both qualify, and the one added first wins.
    FakeTextField button(false, true), field(true, true), other(true, true);
    view->addSubview(&button);
    view->addSubview(&field);
    view->addSubview(&other);

    view->input().touch(TouchPhase::Began, 1, 1, 1);  // keyboard hidden: nobody resigns
    EXPECT_EQ(field.resigned, 0);

    host::KeyboardNotification shown;
    // Only the kind matters here; the rectangles keep their defaults.
    shown.kind = host::KeyboardNotificationKind::DidShow;
    view->input().keyboardNotification(shown);
    view->input().touch(TouchPhase::Began, 2, 1, 1);
    EXPECT_EQ(button.resigned, 0);
    EXPECT_EQ(field.resigned, 1);
    EXPECT_EQ(other.resigned, 0) << "only the first one";
    // Finger 1 is still down, so the second begin is counted only because multiple touch is on.
    EXPECT_EQ(glview->calls.size(), 2u) << "the touches still go on";
    view->input().cancelAll();
    // The view was given pointers to locals of this test and lives on until TearDown, so they must
    // be taken out before they go out of scope.
    view->removeSubview(&button);
    view->removeSubview(&field);
    view->removeSubview(&other);
}

TEST_F(EAGLViewTest, NotificationsReachOnlyAViewInTheWindow)
{
    makeView(Rect(0, 0, 100, 80), 1.0f);
    // makeView has put the view into the window; taking it out again must make it deaf to a
    // did-show that would otherwise mark the keyboard as shown.
    view->removeFromSuperview();
    host::KeyboardNotification shown;
    shown.kind = host::KeyboardNotificationKind::DidShow;
    view->input().keyboardNotification(shown);
    EXPECT_FALSE(view->isKeyboardShown());
}

TEST_F(EAGLViewTest, LayoutDrawsAFrameUnlessTheAnimationIsStopped)
{
    // Installed before the view is made, so layouts asked for later wait on this loop and run only
    // when the test calls runOnce.
    host::RunLoop loop(std::make_shared<host::ManualClock>());
    host::RunLoop::setMain(&loop);
    makeView(Rect(0, 0, 80, 60), 1.0f);
    gx::GLViewImpl* glview = gx::GLViewImpl::createWithEAGLView(view.get());
    director->setOpenGLView(glview);

    director->stopAnimation();
    // Called directly, without the loop, so only the stopped animation can be what keeps the frame
    // from being drawn.
    view->layoutSubviews();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(view->surfaceSize(), gx::Size(0, 0)) << "not even resized";

    director->startAnimation();
    view->setNeedsLayout();
    view->setNeedsLayout();
    EXPECT_EQ(director->getTotalFrames(), 0u) << "laid out in a later pass";
    // Both requests above are served by this one pass, which also gives the surface its size.
    loop.runOnce();
    EXPECT_EQ(director->getTotalFrames(), 1u) << "once, however often asked";
    EXPECT_EQ(view->surfaceSize(), gx::Size(80, 60));

    // A layout still pending when the view goes is dropped.
    view->setNeedsLayout();
    view->context()->makeCurrent();
    director->end();
    director->mainLoop();
    // The view is torn down by hand here, in the order TearDown uses, because the pending layout
    // has to meet a view already gone. The null tells TearDown not to end the director again
    // through the view reset below.
    director = nullptr;
    drain();
    view.reset();
    // The layout asked for above would run in this pass; it must not touch the destroyed view.
    loop.runOnce();
}

TEST_F(EAGLViewTest, PresentingKeepsTheColourAndRaisesNoGLError)
{
    makeView(Rect(0, 0, 32, 32), 1.0f);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<uint8_t> pixels = view->context()->readPixels();
    ASSERT_EQ(pixels.size(), 32u * 32u * 4u);
    // The pixels are four bytes each, so index 1 is the green of the first one, cleared to 1.0 and
    // read back as 255.
    EXPECT_EQ(pixels[1], 255);
    view->swapBuffers();
    // GL keeps an error until it is asked for, so this covers the clear and the read as well as
    // the swap.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(view->isDiscardFramebufferSupported());
}

}  // namespace e_a_g_l_view_test
