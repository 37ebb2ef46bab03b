// Property actions: exact values at chosen times, stacking, reverses and
// clones.
#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include "ActionFixture.h"

namespace action_property_test {

using gx::Blink;
using gx::FadeIn;
using gx::FadeOut;
using gx::FadeTo;
using gx::JumpTo;
using gx::MoveBy;
using gx::MoveTo;
using gx::RotateBy;
using gx::RotateTo;
using gx::ScaleTo;
using gx::Vec2;
using gx::Vec3;
using gxtest::LogCapture;
using gxtest::make;
using gxtest::Probe;
using Strings = std::vector<std::string>;

// Records which rotation setters an action uses.
class RotationProbe : public Probe {
public:
    using Probe::Probe;
    // The call is logged before it is forwarded to Probe, so `calls` keeps the order of use while
    // the getters still return real angles.
    void setRotation(float angle) override
    {
        calls.push_back("rotation");
        Probe::setRotation(angle);
    }
    void setRotationSkewX(float angle) override
    {
        calls.push_back("skewX");
        Probe::setRotationSkewX(angle);
    }
    void setRotationSkewY(float angle) override
    {
        calls.push_back("skewY");
        Probe::setRotationSkewY(angle);
    }
    // Setter names in call order. It also records calls made by a test itself, so tests clear it
    // after preparing the angles and before starting an action.
    Strings calls;
};

// Fixture for driving actions by hand at an exact progress, next to the run() and step() route
// through the manager.
class ActionPropertyTest : public gxtest::ActionTest {
protected:
    // Starts `action` on the node and applies one progress time.
    template <class T>
    T* at(T* action, float t, gx::Node* target = nullptr)
    {
        // With a null `target` the fixture's node is used. The start values are read here, so
        // whatever the node holds at this moment is the start of the action. Nothing calls stop(),
        // so a test that depends on it does so itself through the returned pointer.
        action->startWithTarget(target ? target : node);
        action->update(t);
        return action;
    }
    static void expectAt(const gx::Node* target, float x, float y)
    {
        // An absolute tolerance, because the expected positions are themselves float sums and
        // products.
        EXPECT_NEAR(target->getPositionX(), x, 1e-4f);
        EXPECT_NEAR(target->getPositionY(), y, 1e-4f);
    }
};

// --- moves and jumps ------------------------------------------------------------

TEST_F(ActionPropertyTest, MovesApplyStartPlusChangeTimesProgress)
{
    // The depth of 5 gives the 2-D move something to change; the last check of z relies on it.
    node->setPosition3D(Vec3(10.0f, 20.0f, 5.0f));
    MoveTo* to = MoveTo::create(2.0f, Vec2(110.0f, 220.0f));
    to->startWithTarget(node);
    // The overshoot 1.5 comes before 1.0 on purpose of order: it puts the node at (160, 320), and
    // the next update must bring it back to (110, 220). That holds only if each update is computed
    // from the start values. The list must end on 1.0 for the depth check below.
    for (float t : {0.25f, 0.5f, 1.5f, 1.0f}) {
        to->update(t);
        expectAt(node, 10.0f + 100.0f * t, 20.0f + 200.0f * t);
    }
    // A 2-D end position has depth 0.
    EXPECT_FLOAT_EQ(node->getPositionZ(), 0.0f);

    node->setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
    // The products 0.75 * (4, 8, 12) = (3, 6, 9) are exact in binary floating point, so the
    // vectors can be compared with plain equality.
    at(MoveBy::create(1.0f, Vec3(4.0f, 8.0f, 12.0f)), 0.75f);
    EXPECT_EQ(node->getPosition3D(), Vec3(3.0f, 6.0f, 9.0f));
}

TEST_F(ActionPropertyTest, MovesRunningTogetherAddUp)
{
    node->setPosition(50.0f, 50.0f);
    run(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
    run(MoveBy::create(1.0f, Vec2(0.0f, 50.0f)));
    // Elapsed time is 0.75 s, so x = 50 + 75 and y = 50 + 37.5. Both actions write the whole
    // position, so each has to keep what the other added since its own last update.
    step({0.0f, 0.25f, 0.5f});
    expectAt(node, 125.0f, 87.5f);
    step(0.25f);
    expectAt(node, 150.0f, 100.0f);

    // A move to beside a move by ends at its end shifted by the other's delta.
    Probe* other = make("other");
    other->setPosition(0.0f, 0.0f);
    run(MoveTo::create(1.0f, Vec2(10.0f, 10.0f)), other);
    run(MoveBy::create(1.0f, Vec2(5.0f, -5.0f)), other);
    // The move to fixed its change as (10, 10) when it started at the origin and does not aim
    // again: (10, 10) + (5, -5) = (15, 5).
    step({0.0f, 0.5f, 0.5f});
    expectAt(other, 15.0f, 5.0f);
}

TEST_F(ActionPropertyTest, JumpsRiseInParabolasOverTheStraightLine)
{
    struct Case {
        int jumps;
        float t;
        float x, y;  // from (0, 0) to (100, 20), height 50
    };
    // The height over the line is a parabola per jump. With 2 jumps, t = 0.25 is the middle of the
    // first: 4 * 50 * 0.5 * 0.5 = 50, plus 20 * 0.25 = 5 from the line, gives 55. At t = 0.5 the
    // first jump has just landed, leaving the line's 10.
    const Case cases[] = {
        {0, 0.25f, 25.0f, 5.0f},  {0, 0.5f, 50.0f, 10.0f},    // straight
        {2, 0.25f, 25.0f, 55.0f}, {2, 0.5f, 50.0f, 10.0f},    // top, touch
        {2, 0.75f, 75.0f, 65.0f}, {2, 1.0f, 100.0f, 20.0f},   // top, end
        {1, 0.5f, 50.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jumps << " jumps at " << c.t);
        // The jump's change is measured from the position at start, so each case has to begin at
        // the origin again.
        node->setPosition(0.0f, 0.0f);
        at(JumpTo::create(1.0f, Vec2(100.0f, 20.0f), 50.0f, c.jumps), c.t);
        expectAt(node, c.x, c.y);
    }

    // Jumps stack with other movement too.
    node->setPosition(0.0f, 0.0f);
    run(JumpTo::create(1.0f, Vec2(100.0f, 0.0f), 50.0f, 1));
    run(MoveBy::create(1.0f, Vec2(0.0f, -10.0f)));
    // Halfway, the single jump is at its top of 50 and the move has taken off 5, hence 45.
    step({0.0f, 0.5f});
    expectAt(node, 50.0f, 45.0f);
}

// --- rotation -------------------------------------------------------------------

TEST_F(ActionPropertyTest, RotateToTurnsTheShortWayWithOneCorrection)
{
    struct Case {
        float start, destination;
        float half, end;  // the rotation at t = 0.5 and t = 1
    };
    // The change is the destination minus the start, corrected by one full turn when it exceeds
    // half a turn. From 350 to 10 that is -340 + 360 = 20, and the result is left at 370, not
    // brought back under 360. For 180000 one correction leaves 179640, whose half is 89820.
    const Case cases[] = {
        {350.0f, 10.0f, 360.0f, 370.0f},   // +20, not -340
        {-350.0f, 0.0f, -355.0f, -360.0f}, // -10
        {10.0f, 350.0f, 0.0f, -10.0f},     // -20
        {720.0f, 90.0f, 45.0f, 90.0f},     // the start is taken within a turn
        {0.0f, 180000.0f, 89820.0f, 179640.0f},  // one correction only: a spin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.destination);
        node->setRotation(c.start);
        RotateTo* rotate = at(RotateTo::create(1.0f, c.destination), 0.5f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.half);
        // Updates the action already started, so the angle reached at half time does not become a
        // new start.
        rotate->update(1.0f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.end);
        // With equal angles the Y skew has to follow the single rotation setter.
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), c.end);
    }
}

// The blocks build on each other: the probe goes from 30 to 75, then to skews of 85 and 95, then
// to 0. Reordering them changes the expected numbers.
TEST_F(ActionPropertyTest, EqualAnglesUseTheSingleRotationAndUnequalOnesTheSkews)
{
    auto* probe = make<RotationProbe>("probe");
    // This call logs "rotation" too, which is why the log is cleared before the action starts.
    probe->setRotation(30.0f);
    probe->calls.clear();
    at(RotateBy::create(1.0f, 90.0f), 0.5f, probe);
    EXPECT_EQ(probe->calls, Strings({"rotation"}));
    EXPECT_FLOAT_EQ(probe->getRotation(), 75.0f);

    probe->calls.clear();
    // Starts from the 75 left by the previous rotation: 75 + 10 = 85 and 75 + 20 = 95.
    at(RotateBy::create(1.0f, 10.0f, 20.0f), 1.0f, probe);
    EXPECT_EQ(probe->calls, Strings({"skewX", "skewY"}));
    EXPECT_FLOAT_EQ(probe->getRotationSkewX(), 85.0f);
    EXPECT_FLOAT_EQ(probe->getRotationSkewY(), 95.0f);

    // Skewed start angles also need the two setters, even for one angle.
    probe->calls.clear();
    at(RotateTo::create(1.0f, 0.0f), 1.0f, probe);
    EXPECT_EQ(probe->calls, Strings({"skewX", "skewY"}));
    EXPECT_FLOAT_EQ(probe->getRotationSkewX(), 0.0f);
    EXPECT_FLOAT_EQ(probe->getRotationSkewY(), 0.0f);

    // The reverse negates the two angles separately and keeps the duration.
    RotateBy* back = RotateBy::create(2.0f, 10.0f, 20.0f)->reverse();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.0f);
    // Levels both skews at 0, so the end values are the negated angles themselves.
    probe->setRotation(0.0f);
    at(back, 1.0f, probe);
    EXPECT_FLOAT_EQ(probe->getRotationSkewX(), -10.0f);
    EXPECT_FLOAT_EQ(probe->getRotationSkewY(), -20.0f);
}

// --- scale, blink, fade ---------------------------------------------------------

TEST_F(ActionPropertyTest, ScaleToScalesEachAxisFromItsStart)
{
    node->setScale(1.0f);
    // A depth scale other than 1 shows that the two-factor form also animates z: 3 + (1 - 3) * 0.5
    // = 2.
    node->setScaleZ(3.0f);
    at(ScaleTo::create(1.0f, 2.0f, 4.0f), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2.0f);  // on its way to 1

    // The single factor applies to three axes, each starting from a different scale left by the
    // action above.
    at(ScaleTo::create(1.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 0.5f);
}

TEST_F(ActionPropertyTest, BlinkHidesTheFirstHalfOfEachSliceAndStopRestoresVisibility)
{
    // 5 blinks in 1 s: slices of 0.2 s, visible in their second halves.
    run(Blink::create(1.0f, 5));
    std::vector<bool> seen;
    // The zero step gives progress 0, which lies in the hidden half of the first slice. It
    // accounts for the first of the eleven entries in `seen`.
    step(0.0f);
    seen.push_back(node->isVisible());
    for (int i = 0; i < 10; ++i) {
        // Samples fall in the middle of each half slice, away from the multiples of 0.1 where
        // rounding could decide the result. For example, 0.15 lies past the middle of the slice
        // from 0 to 0.2, so the node is visible.
        step(i == 0 ? 0.05f : 0.1f);  // elapsed 0.05, 0.15, ... 0.95
        seen.push_back(node->isVisible());
    }
    EXPECT_EQ(seen, std::vector<bool>({false, false, true, false, true, false, true, false, true, false, true}));
    step(0.1f);  // past the end: stop restores the visibility at start
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // No blinks: hidden for the whole duration, restored at the end.
    Blink* none = at(Blink::create(1.0f, 0), 0.9f);
    EXPECT_FALSE(node->isVisible());
    // at() bypasses the manager, so the stop that would come at the end of a run is called by
    // hand.
    none->stop();
    EXPECT_TRUE(node->isVisible());

    // The visibility at start is what stop restores.
    node->setVisible(false);
    // Two blinks make slices of 0.5, and 0.4 is in the second half of the first. The node is shown
    // there although it was hidden at the start.
    Blink* blink = at(Blink::create(1.0f, 2), 0.4f);
    EXPECT_TRUE(node->isVisible());
    blink->stop();
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionPropertyTest, FadesRunFromTheOpacityAtTheirStart)
{
    FadeTo* fade = FadeTo::create(1.0f, 200);
    node->setOpacity(100);  // after creation: read when the fade starts
    at(fade, 0.255f);
    EXPECT_EQ(node->getOpacity(), 125);  // 100 + 25.5, truncated
    fade->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 200);

    // Starts from the 200 just reached, so half way out is 100; the fade in below then starts from
    // that 100.
    at(FadeOut::create(1.0f), 0.5f);
    EXPECT_EQ(node->getOpacity(), 100);
    at(FadeIn::create(1.0f), 0.5f);
    EXPECT_EQ(node->getOpacity(), 177);  // 100 + 77.5
}

TEST_F(ActionPropertyTest, AnOvershootingFadeIsHeldAtTheEndsInsteadOfWrapping)
{
    node->setOpacity(0);
    // Progress outside 0 to 1 is what a back ease passes to its inner action, so a fade has to
    // cope with it in both directions.
    FadeIn* in = at(FadeIn::create(1.0f), 1.1f);  // 280.5 would wrap to 24
    EXPECT_EQ(node->getOpacity(), 255);
    in->update(-0.1f);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionPropertyTest, AReversedFadeReturnsToTheOpacityItsOriginalStartedFrom)
{
    node->setOpacity(80);
    FadeOut* out = FadeOut::create(1.0f);
    // The reverse is made before `out` has started, when the opacity to return to is not known
    // yet. It has to be looked up from `out` later, so `out` must start before `back` does.
    gx::FadeTo* back = out->reverse();
    // reverse() returns the base type FadeTo, so the concrete type is checked at run time.
    ASSERT_NE(dynamic_cast<FadeIn*>(back), nullptr);
    run(gx::Sequence::create(out, back, nullptr));
    step({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 0);
    step(1.0f);
    EXPECT_EQ(node->getOpacity(), 80);

    node->setOpacity(40);
    FadeIn* in = FadeIn::create(1.0f);
    // Here the way back ends at 40; a plain fade out would go on to 0.
    run(gx::Sequence::create(in, in->reverse(), nullptr));
    step({0.0f, 1.0f});
    EXPECT_EQ(node->getOpacity(), 255);
    step(1.0f);
    EXPECT_EQ(node->getOpacity(), 40);
}

TEST_F(ActionPropertyTest, AReversedFadeKeepsItsOriginalAlive)
{
    FadeOut* out = FadeOut::create(1.0f);
    // The two retains keep both pointers usable across drain(); each is balanced by a release
    // further down.
    out->retain();
    gx::FadeTo* back = out->reverse();
    back->retain();
    out->startWithTarget(node);  // from 255
    drain();
    out->release();  // the reversed fade still holds it

    node->setOpacity(0);
    // Starting `back` needs the opacity recorded by `out`, to which the test itself no longer
    // holds a reference.
    at(back, 1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    back->release();
}

// --- failures, reverses and clones ----------------------------------------------

TEST_F(ActionPropertyTest, NegativeCountsAreRefused)
{
    // The capture has to exist before the failing calls, because their messages are checked
    // through it. A count of zero is accepted, as the jump and blink tests above show.
    LogCapture capture;
    EXPECT_EQ(JumpTo::create(1.0f, Vec2(), 10.0f, -1), nullptr);
    EXPECT_TRUE(capture.hasLine("JumpTo::initWithDuration error:Number of jumps must be >= 0"));
    EXPECT_EQ(Blink::create(1.0f, -1), nullptr);
    EXPECT_TRUE(capture.hasLine("Blink::initWithDuration error:blinks should be >= 0"));
}

TEST_F(ActionPropertyTest, ActionsToAnEndHaveNoReverse)
{
    EXPECT_EQ(MoveTo::create(1.0f, Vec2(1.0f, 1.0f))->reverse(), nullptr);
    EXPECT_EQ(JumpTo::create(1.0f, Vec2(1.0f, 1.0f), 1.0f, 1)->reverse(), nullptr);
    EXPECT_EQ(RotateTo::create(1.0f, 10.0f)->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1.0f, 2.0f)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1.0f, 10)->reverse(), nullptr);

    node->setPosition3D(Vec3(1.0f, 2.0f, 3.0f));
    // A relative move can be reversed without knowing its start: (1, 2, 3) - (4, 5, 6) = (-3, -3,
    // -3).
    at(MoveBy::create(1.0f, Vec3(4.0f, 5.0f, 6.0f))->reverse(), 1.0f);
    EXPECT_EQ(node->getPosition3D(), Vec3(-3.0f, -3.0f, -3.0f));
}

TEST_F(ActionPropertyTest, ClonesDoWhatTheirOriginalsDo)
{
    struct Case {
        const char* name;
        // A factory, so the action is created inside the loop for its own case.
        std::function<gx::ActionInterval*()> make;
    };
    const Case cases[] = {
        {"move by", [] { return MoveBy::create(2.0f, Vec3(3.0f, 4.0f, 5.0f)); }},
        {"move to", [] { return MoveTo::create(2.0f, Vec2(-3.0f, 4.0f)); }},
        {"jump to", [] { return JumpTo::create(2.0f, Vec2(30.0f, 0.0f), 10.0f, 3); }},
        {"rotate to", [] { return RotateTo::create(2.0f, 200.0f); }},
        {"rotate by", [] { return RotateBy::create(2.0f, 10.0f, -30.0f); }},
        {"scale to", [] { return ScaleTo::create(2.0f, 2.0f, 3.0f, 4.0f); }},
        {"blink", [] { return Blink::create(2.0f, 3); }},
        {"fade to", [] { return FadeTo::create(2.0f, 90); }},
        {"fade in", [] { return FadeIn::create(2.0f); }},
        {"fade out", [] { return FadeOut::create(2.0f); }},
    };
    // State as text, so a mismatch prints both nodes in full. Three decimals hide tiny rounding
    // differences.
    auto snapshot = [](const gx::Node* n) {
        return gx::StringUtils::format("%.3f %.3f %.3f | %.3f %.3f | %.3f %.3f %.3f | %d %d", n->getPositionX(),
                                       n->getPositionY(), n->getPositionZ(), n->getRotationSkewX(),
                                       n->getRotationSkewY(), n->getScaleX(), n->getScaleY(), n->getScaleZ(),
                                       n->isVisible() ? 1 : 0, n->getOpacity());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gx::ActionInterval* original = c.make();
        gx::ActionInterval* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        // typeid of the dereferenced pointers compares dynamic types: a cloned FadeIn must be a
        // FadeIn again, not just a FadeTo.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
        Probe* a = make("a");
        Probe* b = make("b");
        // Both nodes need the same start, since most of these actions read it. Fade to 90, for
        // instance, goes from 60 to 69 at 0.3.
        for (Probe* n : {a, b}) {
            n->setOpacity(60);
            n->setRotation(5.0f);
        }
        at(original, 0.3f, a);
        at(copy, 0.3f, b);
        EXPECT_EQ(snapshot(a), snapshot(b));
    }
}

TEST_F(ActionPropertyTest, WithoutATargetUpdatesChangeNothing)
{
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (gx::ActionInterval* action :
         {static_cast<gx::ActionInterval*>(MoveBy::create(1.0f, Vec2(1.0f, 1.0f))),
          static_cast<gx::ActionInterval*>(JumpTo::create(1.0f, Vec2(1.0f, 1.0f), 1.0f, 1)),
          static_cast<gx::ActionInterval*>(RotateTo::create(1.0f, 1.0f)),
          static_cast<gx::ActionInterval*>(ScaleTo::create(1.0f, 2.0f)),
          static_cast<gx::ActionInterval*>(Blink::create(1.0f, 2)),
          static_cast<gx::ActionInterval*>(FadeIn::create(1.0f))}) {
        action->update(0.5f);
        // Called directly because at() would replace the null target with the node. Updates are
        // thus tried both before any start and after a start on null.
        action->startWithTarget(nullptr);
        action->update(0.5f);
        action->stop();
    }
}

}  // namespace action_property_test
