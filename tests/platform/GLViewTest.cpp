// The GL view: fitting the design resolution to the screen by policy, the
// points-to-pixels conversions, and the touch slots that turn platform
// touches into touch events.
#include "platform/GLView.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/EventTouch.h"
#include "foundation/Touch.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace g_l_view_test {

using gx::Director;
using gx::ResolutionPolicy;
using gx::Size;
using gx::Touch;
using gx::Vec2;
using Code = gx::EventTouch::EventCode;

// A test view is given a frame size in pixels and a design size in points, and the scale, viewport
// and visible area it derives are compared with worked values. The same scale and viewport offset
// then convert scissor boxes and touch positions. Touch tests feed platform finger ids into the
// view, which maps them to small slot numbers and dispatches events that a recording listener
// stores for later checks. The subclass makes setFrameSize callable from tests. GL state and the
// context attributes outlive a single view, so tests that change them put them back.
class FrameGLView : public gxtest::TestGLView {
public:
    using gxtest::TestGLView::TestGLView;
    using gx::GLView::setFrameSize;
};

// One dispatched touch event as a listener saw it.
struct Seen {
    Code code;
    // Plain pointers that hold no reference. After a finger's end they may point to a deleted
    // touch, so compare them but do not read through them.
    std::vector<Touch*> touches;
    // Slot numbers and positions are copied while the event is handled, because the touch object
    // changes with later moves.
    std::vector<int> ids;
    std::vector<Vec2> points;
};

class GLViewTest : public gxtest::DirectorFixture {
protected:
    // Records every touch event (fixed priority: no scene is needed).
    void listen()
    {
        // This listener type receives all touches of one event in one vector, so one entry in
        // events stands for one dispatched event.
        auto* listener = gx::EventListenerTouchAllAtOnce::create();
        // Builds one handler per event code. The handler captures the fixture, so it must not be
        // called after the fixture is gone.
        auto record = [this](Code code) {
            return [this, code](const std::vector<Touch*>& touches, gx::Event*) {
                Seen seen{code, touches, {}, {}};
                for (Touch* t : touches) {
                    seen.ids.push_back(t->getId());
                    seen.points.push_back(t->getLocationInView());
                }
                events.push_back(seen);
            };
        };
        listener->onTouchesBegan = record(Code::BEGAN);
        listener->onTouchesMoved = record(Code::MOVED);
        listener->onTouchesEnded = record(Code::ENDED);
        listener->onTouchesCancelled = record(Code::CANCELLED);
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    static void begin(gx::GLView* view, intptr_t id, float x, float y)
    {
        // A single finger is passed as arrays of length one. The addresses belong to the
        // parameters and hold only during this call.
        view->handleTouchesBegin(1, &id, &x, &y);
    }
    static void end(gx::GLView* view, intptr_t id, float x, float y) { view->handleTouchesEnd(1, &id, &x, &y); }

    std::vector<Seen> events;
};

// --- design resolution --------------------------------------------------------

TEST_F(GLViewTest, EachPolicyFitsTheDesignToTheFrame)
{
    struct Case {
        const char* name;
        Size frame;
        Size design;
        ResolutionPolicy policy;
        // Exact fit scales each axis on its own; the other policies use one factor for both. Show
        // all takes the smaller ratio, 2732 / 2388 = 1.144, and no border the larger, 2048 / 1668
        // = 1.228.
        float scaleX, scaleY;
        // In pixels and centred in the frame. Show all: 1668 x 1.1440536 = 1908.281 high, and half
        // of the remaining 139.719 gives y = 69.859. No border is wider than the frame, so its x
        // is negative.
        gx::Rect viewport;
        // The fixed policies replace one design side. Fixed height: 2436 / 1.5 = 1624. Fixed
        // width: 1125 / 1.826087 = 616.07, rounded up to 617, which makes the viewport 1126.6957
        // high and moves it to y = -0.8478.
        Size designAfter;
        Size visibleSize;
        // In design points. For no border 2732 / 1.2278178 = 2225.086 of the 2388 points fit
        // across, and half of the hidden 162.914 is 81.457.
        Vec2 visibleOrigin;
    };
    const Case cases[] = {
        {"exact fit, same size", {2688, 1242}, {2688, 1242}, ResolutionPolicy::EXACT_FIT, 1.0f, 1.0f,
         {0, 0, 2688, 1242}, {2688, 1242}, {2688, 1242}, {0, 0}},
        {"exact fit, stretched", {2436, 1125}, {1334, 750}, ResolutionPolicy::EXACT_FIT, 1.8260870f, 1.5f,
         {0, 0, 2436, 1125}, {1334, 750}, {1334, 750}, {0, 0}},
        {"show all", {2732, 2048}, {2388, 1668}, ResolutionPolicy::SHOW_ALL, 1.1440536f, 1.1440536f,
         {0, 69.859f, 2732, 1908.281f}, {2388, 1668}, {2388, 1668}, {0, 0}},
        {"no border", {2732, 2048}, {2388, 1668}, ResolutionPolicy::NO_BORDER, 1.2278178f, 1.2278178f,
         {-100.0147f, 0, 2932.0291f, 2048}, {2388, 1668}, {2225.086f, 1668}, {81.457f, 0}},
        {"fixed height", {2436, 1125}, {1334, 750}, ResolutionPolicy::FIXED_HEIGHT, 1.5f, 1.5f,
         {0, 0, 2436, 1125}, {1624, 750}, {1624, 750}, {0, 0}},
        {"fixed width", {2436, 1125}, {1334, 750}, ResolutionPolicy::FIXED_WIDTH, 1.8260870f, 1.8260870f,
         {0, -0.8478f, 2436, 1126.6957f}, {1334, 617}, {1334, 617}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case gets a view of its own, so no scale or policy is left from the case before.
        FrameGLView* view = setView<FrameGLView>(c.frame.width, c.frame.height);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-5);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-5);
        const gx::Rect& vp = view->getViewportRect();
        // The tolerance is wider than for the scales because floats in the thousands have coarser
        // steps.
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 2e-3);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 2e-3);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 2e-3);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 2e-3);
        EXPECT_EQ(view->getDesignResolutionSize(), c.designAfter);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 2e-3);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 2e-3);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 2e-3);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 2e-3);
        const gx::Rect visible = view->getVisibleRect();
        EXPECT_EQ(visible.origin, view->getVisibleOrigin());
        EXPECT_EQ(visible.size, view->getVisibleSize());
        // The director lays out in the design size, and GL draws over the
        // whole frame.
        EXPECT_EQ(director->getWinSize(), c.designAfter);
        // GL reports x, y, width and height in that order.
        GLint glViewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, glViewport);
        EXPECT_EQ(glViewport[2], static_cast<GLint>(c.frame.width));
        EXPECT_EQ(glViewport[3], static_cast<GLint>(c.frame.height));
    }
}

TEST_F(GLViewTest, AZeroDesignSideChangesNothingNotEvenThePolicy)
{
    FrameGLView* view = setView<FrameGLView>(2732, 2048);
    view->setDesignResolutionSize(2388, 1668, ResolutionPolicy::SHOW_ALL);
    const float scale = view->getScaleX();
    // One call has a zero width and the next a zero height, so either side alone must be enough to
    // reject the call. Both pass another policy, which would show if it were stored first.
    view->setDesignResolutionSize(0, 750, ResolutionPolicy::NO_BORDER);
    view->setDesignResolutionSize(1334, 0, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(2388, 1668));
    EXPECT_EQ(view->getScaleX(), scale);
}

TEST_F(GLViewTest, BeforeAnyDesignTheScalesStayOneAndTheWholeFrameShows)
{
    FrameGLView* view = setView<FrameGLView>(1334, 750);
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_EQ(view->getVisibleSize(), Size(1334, 750));
    EXPECT_EQ(view->getVisibleOrigin(), Vec2::ZERO);
}

TEST_F(GLViewTest, SetFrameSizeGivesADesignOnlyToAViewWithout)
{
    // Created with an empty frame, so it has no design size yet and takes over the first frame
    // size it gets. It is not handed to setView, so the test releases it itself.
    auto* bare = new FrameGLView(0, 0);
    bare->setFrameSize(800, 600);
    EXPECT_EQ(bare->getFrameSize(), Size(800, 600));
    EXPECT_EQ(bare->getDesignResolutionSize(), Size(800, 600));
    bare->release();

    FrameGLView* view = setView<FrameGLView>(2732, 2048);
    view->setDesignResolutionSize(2388, 1668, ResolutionPolicy::SHOW_ALL);
    const gx::Rect viewport = view->getViewportRect();
    // The new frame has another aspect ratio, so a recomputed viewport could not equal the old
    // one.
    view->setFrameSize(1000, 500);
    EXPECT_EQ(view->getFrameSize(), Size(1000, 500));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(2388, 1668));
    EXPECT_TRUE(view->getViewportRect().equals(viewport)) << "nothing is recomputed";
}

TEST_F(GLViewTest, TheScissorBoxIsConvertedToPixelsAndBack)
{
    FrameGLView* view = setView<FrameGLView>(2732, 2048);
    view->setDesignResolutionSize(2388, 1668, ResolutionPolicy::SHOW_ALL);
    glEnable(GL_SCISSOR_TEST);
    // The test switched the scissor on through GL directly, so the view has to report GL's state
    // and not a flag of its own.
    EXPECT_TRUE(view->isScissorEnabled());
    view->setScissorInPoints(10, 20, 100, 50);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // 10 x 1.1440536 = 11.44; 20 x 1.1440536 + 69.859 = 92.74; truncated.
    EXPECT_EQ(box[0], 11);
    EXPECT_EQ(box[1], 92);
    // Sizes are scaled without the viewport offset: 100 x 1.1440536 = 114.4 and 50 x 1.1440536 =
    // 57.2, both truncated.
    EXPECT_EQ(box[2], 114);
    EXPECT_EQ(box[3], 57);
    // The way back starts from the truncated pixels, so it does not return the points that were
    // set: 11 / 1.1440536 is about 9.61, not 10.
    const gx::Rect back = view->getScissorRect();
    EXPECT_NEAR(back.origin.x, 11 / 1.1440536f, 1e-3);
    // The viewport offset is taken off before dividing, which gives about 19.35 instead of 20.
    EXPECT_NEAR(back.origin.y, (92 - 69.859f) / 1.1440536f, 1e-2);
    EXPECT_NEAR(back.size.width, 114 / 1.1440536f, 1e-3);
    EXPECT_NEAR(back.size.height, 57 / 1.1440536f, 1e-3);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
    // The scissor box is GL state, so it is opened to the whole surface again for whatever draws
    // next.
    glScissor(0, 0, surface->width(), surface->height());
}

TEST_F(GLViewTest, ContextAttributesAreKeptForTheProcess)
{
    // The attributes are static, so the old values are saved here and put back at the end.
    const gx::GLContextAttributes saved = gx::GLView::getGLContextAttrs();
    gx::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    const gx::GLContextAttributes now = gx::GLView::getGLContextAttrs();
    EXPECT_EQ(now.alphaBits, 8);
    EXPECT_EQ(now.depthBits, 24);
    EXPECT_EQ(now.stencilBits, 8);
    gx::GLView::setGLContextAttrs(saved);
}

// --- touches ------------------------------------------------------------------

TEST_F(GLViewTest, ANewFingerTakesTheLowestFreeSlot)
{
    FrameGLView* view = setView<FrameGLView>(1334, 750);
    listen();
    begin(view, 0xA, 1, 1);
    begin(view, 0xB, 2, 2);
    // Frees slot 0 while slot 1 stays taken, so the next new finger has to fill the gap and not
    // take slot 2.
    end(view, 0xA, 1, 1);
    begin(view, 0xC, 3, 3);
    begin(view, 0xB, 9, 9);  // already down, the only input: no event at all
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].ids, std::vector<int>{0});
    EXPECT_EQ(events[1].ids, std::vector<int>{1});
    EXPECT_EQ(events[2].code, Code::ENDED);
    EXPECT_EQ(events[3].code, Code::BEGAN);
    EXPECT_EQ(events[3].ids, std::vector<int>{0}) << "C reuses A's slot";

    intptr_t ids[] = {0xB, 0xC};
    float xs[] = {0, 0}, ys[] = {0, 0};
    view->handleTouchesCancel(2, ids, xs, ys);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].code, Code::CANCELLED);
    // The touches come in the order of the input, B then C, and not in slot order.
    EXPECT_EQ(events[4].ids, (std::vector<int>{1, 0}));
}

TEST_F(GLViewTest, OnlyFifteenFingersAreTracked)
{
    FrameGLView* view = setView<FrameGLView>(1334, 750);
    listen();
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    // The ids run from 1000 to 1015, one finger more than there are slots.
    for (int i = 0; i < 16; ++i) {
        ids.push_back(1000 + i);
        xs.push_back(static_cast<float>(i));
        ys.push_back(0.0f);
    }
    // One call makes one event, however many fingers it carries. The finger without a slot is left
    // out and the others still go through.
    view->handleTouchesBegin(16, ids.data(), xs.data(), ys.data());
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].touches.size(), 15u);
    EXPECT_EQ(events[0].ids.back(), 14);

    // The sixteenth never went down: its move and end are skipped.
    intptr_t last = 1015;
    float x = 0, y = 0;
    view->handleTouchesMove(1, &last, &x, &y);
    view->handleTouchesEnd(1, &last, &x, &y);
    // A call in which no finger is known dispatches nothing, not even an event with an empty list.
    EXPECT_EQ(events.size(), 1u);

    view->handleTouchesEnd(15, ids.data(), xs.data(), ys.data());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].touches.size(), 15u);
    // Every slot is free again.
    begin(view, 1, 0, 0);
    EXPECT_EQ(events.back().ids, std::vector<int>{0});
    end(view, 1, 0, 0);
}

TEST_F(GLViewTest, MovesKeepTheStartPointAndCarryTheForces)
{
    FrameGLView* view = setView<FrameGLView>(1334, 750);
    listen();
    begin(view, 7, 100, 200);
    // The temporary vectors live until the end of the whole statement, so their data stays valid
    // throughout the call.
    view->handleTouchesMove(1, std::vector<intptr_t>{7}.data(), std::vector<float>{110}.data(),
                            std::vector<float>{210}.data());
    Touch* touch = events.at(1).touches.at(0);
    // The call above passed no forces, and both then read as zero.
    EXPECT_EQ(touch->getCurrentForce(), 0.0f);
    EXPECT_EQ(touch->getMaxForce(), 0.0f);

    intptr_t id = 7;
    float x = 120, y = 220, force = 0.5f, maxForce = 6.5f;
    view->handleTouchesMove(1, &id, &x, &y, &force, &maxForce);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].touches[0], touch) << "a move reuses the finger's touch";
    EXPECT_EQ(touch->getStartLocationInView(), Vec2(100, 200));
    // The previous point is that of the last move, while the start point remains that of the
    // begin.
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(110, 210));
    EXPECT_EQ(touch->getLocationInView(), Vec2(120, 220));
    EXPECT_EQ(touch->getCurrentForce(), 0.5f);
    EXPECT_EQ(touch->getMaxForce(), 6.5f);
    end(view, 7, 120, 220);
}

TEST_F(GLViewTest, AnEndedTouchIsReleasedAndForgottenButARetainedOneStaysValid)
{
    FrameGLView* view = setView<FrameGLView>(1334, 750);
    listen();

    // A one-by-one listener claims the finger, then is switched off, so it
    // never hears the end.
    auto* claimer = gx::EventListenerTouchOneByOne::create();
    // Returning true claims the finger, which is what makes this listener type follow it until its
    // end.
    claimer->onTouchBegan = [](Touch*, gx::Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(claimer, 2);
    // Another keeps the ended touch.
    Touch* kept = nullptr;
    auto* keeper = gx::EventListenerTouchOneByOne::create();
    keeper->onTouchBegan = [](Touch*, gx::Event*) { return true; };
    keeper->onTouchEnded = [&kept](Touch* t, gx::Event*) {
        kept = t;
        // The view gives up its reference after the end, so the test needs one of its own to look
        // at the touch later.
        t->retain();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keeper, 3);

    begin(view, 42, 10, 20);
    ASSERT_EQ(claimer->getClaimedTouches().size(), 1u);
    // A disabled listener gets no end event, so its claim has to be removed by some other way than
    // its own callback.
    claimer->setEnabled(false);
    end(view, 42, 30, 40);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(claimer->getClaimedTouches().empty()) << "the finger is gone even though its object lives";
    // Only the reference taken in onTouchEnded is left.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(kept->getLocationInView(), Vec2(30, 40));

    // Its slot is free for the next finger, which gets a touch of its own.
    Touch* first = kept;
    begin(view, 43, 0, 0);
    EXPECT_EQ(events.back().ids, std::vector<int>{0});
    // The first touch is still alive, so a new object cannot have the same address by chance.
    EXPECT_NE(events.back().touches[0], first);
    end(view, 43, 0, 0);
    ASSERT_NE(kept, first);
    // Each of the two ends retained one touch, so each needs one release.
    kept->release();
    first->release();
}

TEST_F(GLViewTest, PixelsBecomeDesignPointsThroughTheViewport)
{
    FrameGLView* view = setView<FrameGLView>(2732, 2048);
    view->setDesignResolutionSize(2388, 1668, ResolutionPolicy::SHOW_ALL);
    listen();
    // The centre of the frame must become the centre of the design: 1366 / 1.1440536 = 1194 and
    // (1024 - 69.859) / 1.1440536 = 834. Without taking off the offset, y would be about 895.
    begin(view, 5, 1366, 1024);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].points[0].x, 1194.0f, 1e-2);
    EXPECT_NEAR(events[0].points[0].y, 834.0f, 1e-2);
    end(view, 5, 1366, 1024);
}

}  // namespace g_l_view_test
