// Easing curves at their key points, and the eased actions around them.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionFixture.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/EasingCurves.h"

namespace ease_test {

using gx::ActionEase;
using gx::ActionInterval;
using gx::MoveBy;
using gx::Vec2;
using gxtest::LogCapture;
using gxtest::Recorder;
namespace curves = gx::EasingCurves;

using Curve = std::function<float(float)>;

TEST(EasingCurvesTest, EveryCurveRunsFromZeroToOne)
{
    struct Case {
        const char* name;
        // std::function lets plain functions and lambdas with a bound rate share one table.
        Curve curve;
    };
    std::vector<Case> cases = {
        {"sineIn", curves::sineIn},   {"sineOut", curves::sineOut},
        {"backIn", curves::backIn},   {"backOut", curves::backOut},
        {"quintEaseOut", curves::quintEaseOut},
    };
    // Rates below, at and above 1. The lambdas capture `rate` by value because they are called
    // after this loop has ended.
    for (float rate : {0.5f, 1.0f, 2.0f, 3.0f}) {
        cases.push_back({"rateIn", [rate](float t) { return curves::rateIn(t, rate); }});
        cases.push_back({"rateOut", [rate](float t) { return curves::rateOut(t, rate); }});
        cases.push_back({"rateInOut", [rate](float t) { return curves::rateInOut(t, rate); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance is needed since, for example, the cosine of a float π/2 is not exactly 0.
        EXPECT_NEAR(c.curve(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(c.curve(1.0f), 1.0f, 1e-6f);
    }
}

TEST(EasingCurvesTest, KeyPoints)
{
    struct Case {
        const char* name;
        Curve curve;
        float t, value;
    };
    // The back curves mirror each other, out(t) = 1 - in(1 - t): 1 + 0.0876975 at 0.5, and the
    // extremes lie at 0.4198975 and 1 - 0.4198975. The rate rows are powers: 0.5^3 = 0.125 for in,
    // 0.25^(1/2) = 0.5 for out. In-out at 0.25 is 0.5 * 0.5^2 = 0.125, and at 0.75 it is 1 -
    // 0.125.
    const Case cases[] = {
        {"sineIn", curves::sineIn, 0.5f, 0.2928932f},      // 1 - cos(π/4)
        {"sineOut", curves::sineOut, 0.5f, 0.7071068f},    // sin(π/4)
        {"backIn", curves::backIn, 0.5f, -0.0876975f},
        {"backIn low", curves::backIn, 0.4198975f, -0.1000041f},  // its lowest point
        {"backOut", curves::backOut, 0.5f, 1.0876975f},
        {"backOut high", curves::backOut, 0.5801025f, 1.1000041f},  // its highest point
        {"quintEaseOut", curves::quintEaseOut, 0.5f, 0.96875f},     // 1 - 1/32
        {"rateIn 3", [](float t) { return curves::rateIn(t, 3.0f); }, 0.5f, 0.125f},
        {"rateOut 2", [](float t) { return curves::rateOut(t, 2.0f); }, 0.25f, 0.5f},
        {"rateInOut 2 first half", [](float t) { return curves::rateInOut(t, 2.0f); }, 0.25f, 0.125f},
        {"rateInOut 2 middle", [](float t) { return curves::rateInOut(t, 2.0f); }, 0.5f, 0.5f},
        {"rateInOut 2 second half", [](float t) { return curves::rateInOut(t, 2.0f); }, 0.75f, 0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(c.t), c.value, 1e-6f);
    }
}

TEST(EasingCurvesTest, RateOneIsLinear)
{
    // The points lie on both sides of 0.5, so both halves of rateInOut are covered.
    for (float t : {0.1f, 0.25f, 0.5f, 0.7f, 0.9f}) {
        EXPECT_FLOAT_EQ(curves::rateIn(t, 1.0f), t);
        EXPECT_FLOAT_EQ(curves::rateOut(t, 1.0f), t);
        EXPECT_FLOAT_EQ(curves::rateInOut(t, 1.0f), t);
    }
}

// Adds nothing to ActionTest; it gives these tests their own suite name.
class EaseTest : public gxtest::ActionTest {};

TEST_F(EaseTest, EachEaseFeedsItsCurveToTheInnerAction)
{
    struct Case {
        const char* name;
        // Returns the base pointer so that eases with and without a rate fit the same table;
        // `curve` is what the wrapped action should receive.
        std::function<ActionEase*(ActionInterval*)> wrap;
        Curve curve;
    };
    const Case cases[] = {
        {"sine in", [](ActionInterval* a) { return gx::EaseSineIn::create(a); }, curves::sineIn},
        {"sine out", [](ActionInterval* a) { return gx::EaseSineOut::create(a); }, curves::sineOut},
        {"back in", [](ActionInterval* a) { return gx::EaseBackIn::create(a); }, curves::backIn},
        {"back out", [](ActionInterval* a) { return gx::EaseBackOut::create(a); }, curves::backOut},
        {"in 2", [](ActionInterval* a) { return gx::EaseIn::create(a, 2.0f); },
         [](float t) { return curves::rateIn(t, 2.0f); }},
        {"out 3", [](ActionInterval* a) { return gx::EaseOut::create(a, 3.0f); },
         [](float t) { return curves::rateOut(t, 3.0f); }},
        {"in out 2", [](ActionInterval* a) { return gx::EaseInOut::create(a, 2.0f); },
         [](float t) { return curves::rateInOut(t, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases, and the check of its last entry must see this case's
        // events.
        steps.clear();
        Recorder* inner = Recorder::create("inner", &steps, 2.0f);
        ActionEase* ease = run(c.wrap(inner));
        // The ease takes its duration from the inner action, so steps of 0.5 s advance the
        // progress by 0.25.
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
        EXPECT_EQ(ease->getInnerAction(), inner);
        // Progress 0, 0.25, 0.5, 0.75, 1.
        step({0.0f, 0.5f, 0.5f, 0.5f, 0.5f});
        // Fatal on a mismatch, because the loop below indexes five entries. It also rules out
        // extra updates, such as a second one at the end.
        ASSERT_EQ(inner->times.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(inner->times[i], c.curve(0.25f * static_cast<float>(i))) << "at step " << i;
        // Only driven, never stepped; stopped with the ease.
        EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f);
        // Finishing the ease must stop the inner action as well, since the manager runs only the
        // ease.
        EXPECT_EQ(steps.back(), "inner.stop");
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
}

TEST_F(EaseTest, ABackOutMoveOvershootsItsDestinationAndSettlesOnIt)
{
    node->setPosition(0.0f, 0.0f);
    auto* ease = gx::EaseBackOut::create(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
    ease->startWithTarget(node);
    // Close to the curve's highest point, 1.1 at about 0.5801, so the move of 100 is carried to
    // about 110. The inner move has to accept progress above 1 for this.
    ease->update(0.58f);
    EXPECT_NEAR(node->getPositionX(), 110.0f, 0.1f);
    ease->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
}

TEST_F(EaseTest, ReversesSwapInAndOutOrInvertTheRate)
{
    // Makes a new move per call, so no two eases in the table share an inner action.
    auto move = [] { return MoveBy::create(1.0f, Vec2(10.0f, 0.0f)); };
    struct Case {
        const char* name;
        ActionEase* ease;
        // A reference, because std::type_info cannot be copied. The objects typeid refers to live
        // until the program ends.
        const std::type_info& reversed;
        float reversedRate;  // 0 for eases without a rate
    };
    const Case cases[] = {
        {"sine in", gx::EaseSineIn::create(move()), typeid(gx::EaseSineOut), 0.0f},
        {"sine out", gx::EaseSineOut::create(move()), typeid(gx::EaseSineIn), 0.0f},
        {"back in", gx::EaseBackIn::create(move()), typeid(gx::EaseBackOut), 0.0f},
        {"back out", gx::EaseBackOut::create(move()), typeid(gx::EaseBackIn), 0.0f},
        {"in", gx::EaseIn::create(move(), 4.0f), typeid(gx::EaseIn), 0.25f},
        {"out", gx::EaseOut::create(move(), 2.0f), typeid(gx::EaseOut), 0.5f},
        {"in out", gx::EaseInOut::create(move(), 0.5f), typeid(gx::EaseInOut), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gx::Action* reversed = c.ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), c.reversed);
        // Also guards the cast: only the eases with a rate are an EaseRateAction. They keep their
        // type and invert the rate, so 4 becomes 0.25, while the sine and back eases change type
        // instead.
        if (c.reversedRate != 0.0f) {
            EXPECT_FLOAT_EQ(static_cast<gx::EaseRateAction*>(reversed)->getRate(), c.reversedRate);
        }
        // The inner action is reversed too: the node moves left.
        node->setPosition(0.0f, 0.0f);
        auto* ease = static_cast<ActionEase*>(reversed);
        ease->startWithTarget(node);
        // The curve is 1 at progress 1, so the full reversed move of -10 shows whatever the ease.
        ease->update(1.0f);
        EXPECT_FLOAT_EQ(node->getPositionX(), -10.0f);

        // Cloned from the original after reversing it, so reverse() must have left the original
        // whole.
        gx::Action* copy = c.ease->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*c.ease));
        // The copy needs an inner action of its own; a shared one would have its target and start
        // values overwritten by whichever ease started last.
        EXPECT_NE(static_cast<ActionEase*>(copy)->getInnerAction(), c.ease->getInnerAction());
    }
    // Around an action without a reverse, there is none either.
    EXPECT_EQ(gx::EaseSineIn::create(gx::MoveTo::create(1.0f, Vec2()))->reverse(), nullptr);
    EXPECT_EQ(gx::EaseIn::create(gx::MoveTo::create(1.0f, Vec2()), 2.0f)->reverse(), nullptr);
}

TEST_F(EaseTest, AnEaseNeedsAnInnerActionAndATarget)
{
    // create() passes the missing inner action on as a null result, for eases with and without a
    // rate.
    EXPECT_EQ(gx::EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(gx::EaseBackOut::create(nullptr), nullptr);
    EXPECT_EQ(gx::EaseIn::create(nullptr, 2.0f), nullptr);

    LogCapture capture;
    Recorder* inner = Recorder::create("inner", &steps);
    auto* ease = gx::EaseSineOut::create(inner);
    // The ease logs the error and returns before starting the inner action, which is why the inner
    // target and start node are still null below.
    ease->startWithTarget(nullptr);
    EXPECT_TRUE(capture.hasLine("ActionEase::startWithTarget error: target or _inner is nullptr!"));
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(inner->getStartNode(), nullptr);
}

}  // namespace ease_test
