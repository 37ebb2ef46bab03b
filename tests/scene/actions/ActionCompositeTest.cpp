// Timelines of the composite actions: sequences, spawns, repeats, delays.
#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "scene/actions/ActionInstant.h"

namespace action_composite_test {

using gx::CallFunc;
using gx::DelayTime;
using gx::FiniteTimeAction;
using gx::MoveBy;
using gx::MoveTo;
using gx::Repeat;
using gx::RepeatForever;
using gx::Sequence;
using gx::Spawn;
using gx::Vec2;
using gxtest::Log;
using gxtest::LogCapture;
using gxtest::make;
using gxtest::Probe;
using gxtest::Recorder;
using Strings = std::vector<std::string>;

// Drives composites through the fixture's manager, or calls their update directly where a test
// needs progress to jump or go back. Recorders write to `steps` and callbacks made by note() write
// to `log`, so a test reads the timeline back as an ordered list of strings.
class ActionCompositeTest : public gxtest::ActionTest {
protected:
    // Steps until the node has no action left (at most `limit` steps);
    // returns the number of steps taken.
    static void expectAt(const gx::Node* target, float x, float y)
    {
        // Positions are built up from fractions of a move in float arithmetic, so they are
        // compared with a tolerance instead of exactly.
        EXPECT_NEAR(target->getPositionX(), x, 1e-4f);
        EXPECT_NEAR(target->getPositionY(), y, 1e-4f);
    }
    int stepUntilDone(float dt, int limit = 100)
    {
        int steps = 0;
        // The limit keeps an action that does not finish, such as a RepeatForever, from hanging
        // the test. The first step counts no time, so a 1 s action stepped by 0.5 takes three
        // steps: 0, 0.5 and 1.
        while (manager->getNumberOfRunningActionsInTarget(node) > 0 && steps < limit) {
            step(dt);
            ++steps;
        }
        return steps;
    }
};

// --- sequences ------------------------------------------------------------------

TEST_F(ActionCompositeTest, ASequenceHandsTimeToEachChildInTurn)
{
    // Both recorders last the default 1 s, so each child owns half of the sequence's progress.
    Sequence* sequence = run(Sequence::create(Recorder::create("a", &steps), Recorder::create("b", &steps), nullptr));
    EXPECT_FLOAT_EQ(sequence->getDuration(), 2.0f);

    // Elapsed 0, 0.25, 0.75, 1.25, 2: progress 0, 0.125, 0.375, 0.625, 1.
    step({0.0f, 0.25f, 0.5f, 0.5f, 0.75f});
    EXPECT_EQ(steps, Strings({"a@0", "a@0.25", "a@0.75", "a@1", "a.stop", "b@0.25", "b@1", "b.stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionCompositeTest, ASequenceRunsAChildThatTimeJumpedOverAndRewindsWhenTimeGoesBack)
{
    // The sequence is started and updated by hand, because the manager's summed frame times could
    // not take progress backwards.
    Sequence* sequence = Sequence::create(Recorder::create("a", &steps), Recorder::create("b", &steps), nullptr);
    sequence->startWithTarget(node);

    sequence->update(0.75f);
    // "a" was not updated before the jump, yet it still gets its end value and a stop. Without
    // that, a skipped move would leave its node at the old position. "b" then gets (0.75 - 0.5) /
    // 0.5 = 0.5.
    EXPECT_EQ(steps, Strings({"a@1", "a.stop", "b@0.5"}));
    steps.clear();
    sequence->update(0.25f);
    // Going back past the boundary first resets "b" to its start and stops it, then puts "a" at
    // 0.25 / 0.5 = 0.5. The order matters when both children change the same property.
    EXPECT_EQ(steps, Strings({"b@0", "b.stop", "a@0.5"}));
}

TEST_F(ActionCompositeTest, CallbacksInSequencesRunWhenTheTimelineReachesThem)
{
    struct Case {
        const char* name;
        // A factory, so that the actions are built when their case runs and not while the table is
        // set up.
        std::function<Sequence*()> make;
        // The log after each step of 0.25 s until the sequence is gone.
        std::vector<Strings> after;
    };
    const Case cases[] = {
        {"two instants: both on the first step",
         [&] { return Sequence::create(note("a"), note("b"), nullptr); },
         {{"a", "b"}}},
        {"callback first: on the very first step",
         [&] { return Sequence::create(note("call"), DelayTime::create(1.0f), nullptr); },
         {{"call"}, {"call"}, {"call"}, {"call"}, {"call"}}},
        {"callback last: on the step that completes the delay",
         [&] { return Sequence::create(DelayTime::create(1.0f), note("call"), nullptr); },
         {{}, {}, {}, {}, {"call"}}},
        {"callbacks around a delay",
         [&] { return Sequence::create(note("a"), DelayTime::create(0.5f), note("b"), nullptr); },
         {{"a"}, {"a"}, {"a", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of `after` are cumulative: each is the whole log since this clear, not what one
        // step added. That is why a callback that ran on the first step is repeated in the later
        // rows.
        log.clear();
        run(c.make());
        for (size_t i = 0; i < c.after.size(); ++i) {
            // Checked before each step, so a sequence that ends too early fails here, while the
            // check after the loop catches one that ends too late. A 1 s delay needs five rows,
            // for elapsed 0, 0.25, 0.5, 0.75 and 1.
            ASSERT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1) << "before step " << i;
            step(0.25f);
            EXPECT_EQ(log, c.after[i]) << "after step " << i;
        }
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
}

TEST_F(ActionCompositeTest, ASequenceRestartedByItsOwnLastCallbackRunsItOncePerRun)
{
    // Declared before the callback because the lambda captures it by reference; it is assigned
    // before the first step can call the lambda.
    gx::Sequence* sequence = nullptr;
    int calls = 0;
    auto* callback = gx::CallFunc::create([&] {
        ++calls;
        // Start over: the manager steps actions added during its pass in
        // that pass too.
        manager->removeAction(sequence);
        run(sequence);
    });
    sequence = gx::Sequence::create(gx::DelayTime::create(0.5f), callback, nullptr);
    // The callback removes the sequence from the manager while the sequence is still being
    // stepped, then adds the same object again. This reference keeps it alive across that gap.
    sequence->retain();
    run(sequence);

    std::vector<int> perFrame;
    for (int frame = 0; frame < 7; ++frame) {
        // Counting per frame shows a callback that runs twice in one pass as a 2, which a total at
        // the end would not place.
        const int before = calls;
        step(0.25f);
        perFrame.push_back(calls - before);
    }
    // Elapsed 0 (its first frame), 0.25, 0.5: called once, restarted, and
    // the new run's first frame (0) in the same pass; 0.25, 0.5 ...
    EXPECT_EQ(perFrame, (std::vector<int>{0, 0, 1, 0, 1, 0, 1}));
    sequence->release();
}

TEST_F(ActionCompositeTest, ListsOfOneActionPairItWithAnEmptyAction)
{
    Sequence* sequence = Sequence::create(Recorder::create("a", &steps, 1.5f), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.5f);
    Spawn* spawn = Spawn::create(Recorder::create("b", &steps, 2.5f), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.5f);

    run(sequence);
    run(spawn);
    // Elapsed is 0, 1.5 and 2.5, so the sequence ends on the second step and the spawn on the
    // third. That fixes the order of the two stops.
    step({0.0f, 1.5f, 1.0f});
    EXPECT_EQ(gxtest::only(steps, {"stop"}), Strings({"a.stop", "b.stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // An empty list gives null in both forms, variadic and vector, so a caller that builds its
    // list from data has to check the result.
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    gx::Vector<FiniteTimeAction*> none;
    EXPECT_EQ(Sequence::create(none), nullptr);
    gx::Vector<FiniteTimeAction*> three;
    for (float d : {1.0f, 2.0f, 3.0f})
        three.pushBack(DelayTime::create(d));
    ASSERT_NE(Sequence::create(three), nullptr);
    // A list longer than two still adds up all its durations: 1 + 2 + 3 = 6.
    EXPECT_FLOAT_EQ(Sequence::create(three)->getDuration(), 6.0f);
}

TEST_F(ActionCompositeTest, ATrailingCallbackRunsOnEveryRunOfARepeatedSequence)
{
    // The callback sits exactly on the end of each run, the point where a repeat also starts the
    // next one, so a boundary handled wrongly would lose or double a call.
    run(Repeat::create(Sequence::create(DelayTime::create(0.5f), note("repeat"), nullptr), 3));
    run(RepeatForever::create(Sequence::create(DelayTime::create(0.5f), note("forever"), nullptr)));
    // Elapsed 0, 0.5, 1.0, 1.5 (the repeat of 1.5 s ends on the last).
    step({0.0f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(std::count(log.begin(), log.end(), "repeat"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "forever"), 3);
    // The action left over is the RepeatForever; the Repeat finished on the last step.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

// --- spawns ---------------------------------------------------------------------

TEST_F(ActionCompositeTest, ASpawnPadsTheShorterChildWithADelay)
{
    node->setPosition(0.0f, 0.0f);
    // The spawn lasts as long as its longer child, 3 s, and the 1 s move is filled up with 2 s of
    // delay.
    Spawn* spawn = run(Spawn::create(MoveBy::create(1.0f, Vec2(90.0f, 0.0f)), gx::FadeTo::create(3.0f, 0), nullptr));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);

    step({0.0f, 0.5f});
    // The spawn is at 0.5 / 3, but the move keeps its own pace: half of its 1 s, so 45 of 90.
    EXPECT_FLOAT_EQ(node->getPositionX(), 45.0f);
    step(0.5f);  // a third of the spawn: the move is complete
    EXPECT_FLOAT_EQ(node->getPositionX(), 90.0f);
    step(0.5f);  // half of the fade: 255 - 127.5, truncated
    EXPECT_EQ(node->getOpacity(), 127);
    // The move holds its end position while its padding runs.
    EXPECT_FLOAT_EQ(node->getPositionX(), 90.0f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    step(1.5f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// --- repeats --------------------------------------------------------------------

TEST_F(ActionCompositeTest, ARepeatCompletesEveryRunAJumpOfTimeSkipped)
{
    // Updated by hand, so that a single update can pass two run ends, at 1/3 and 2/3.
    Repeat* repeat = Repeat::create(Recorder::create("r", &steps), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(node);

    repeat->update(0.0f);
    repeat->update(0.9f);  // past two run ends
    // Two runs completed (update 1, stop, start again), then the third is a
    // third of the way: 0.9 - 2/3.
    EXPECT_EQ(steps, Strings({"r@0", "r@1", "r.stop", "r@1", "r.stop", "r@0.233333"}));
    EXPECT_FALSE(repeat->isDone());

    steps.clear();
    repeat->update(1.0f);
    // The third run ends with its update and stop like the others, and the end of the repeat stops
    // the inner action once more. An action used inside a repeat has to bear two stops in a row.
    EXPECT_EQ(steps, Strings({"r@1", "r.stop", "r.stop"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(ActionCompositeTest, RepeatsOfCallbacksCallThemAllAlsoInsideASequence)
{
    // A repeat of instant actions lasts no time: every run completes at once.
    run(Repeat::create(note("alone"), 3));
    // The repeat takes up no time in the sequence, so its three calls all fall on the step that
    // completes the delay.
    run(Sequence::create(DelayTime::create(0.5f), Repeat::create(note("sequenced"), 3), nullptr));
    step({0.0f, 0.5f});
    EXPECT_EQ(log, Strings({"alone", "alone", "alone", "sequenced", "sequenced", "sequenced"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    log.clear();
    // Zero runs means no call at all, but the action must still finish, or it would stay on the
    // node.
    run(Repeat::create(note("never"), 0));
    step();
    EXPECT_EQ(log, Strings());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionCompositeTest, RepeatForeverCarriesTheOvershootIntoTheNextRun)
{
    run(RepeatForever::create(Recorder::create("r", &steps)));
    step({0.0f, 0.5f, 0.75f});
    // Elapsed reaches 1.25 on the last step: the run is completed at 1, the next one starts at 0
    // and at once gets the 0.25 left over, so loops don't drift from the clock. No stop is
    // recorded between the runs.
    EXPECT_EQ(steps, Strings({"r@0", "r@0.5", "r@1", "r@0", "r@0.25"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

// --- creation, reverse and clone -------------------------------------------------

TEST_F(ActionCompositeTest, MisuseIsLoggedAndAnsweredWithNull)
{
    // In the reversed cases the null comes from the MoveTo child. The composite passes it on to
    // its own creation, which refuses it, so the expected line is the same as for a null argument.
    struct Case {
        const char* name;
        std::function<bool()> attempt;  // true when the result is null
        const char* line;
    };
    const Case cases[] = {
        {"sequence of null", [] { return !Sequence::createWithTwoActions(DelayTime::create(1), nullptr); },
         "Sequence::initWithTwoActions error: action is nullptr!!"},
        {"spawn of null", [] { return !Spawn::createWithTwoActions(nullptr, DelayTime::create(1)); },
         "Spawn::initWithTwoActions error: action is nullptr!"},
        {"repeat forever of null", [] { return !RepeatForever::create(nullptr); },
         "RepeatForever::initWithAction error:action is nullptr!"},
        {"repeat of null", [] { return !Repeat::create(nullptr, 2); },
         "Repeat::initWithAction error:action is nullptr!"},
        // A move to a position has no reverse.
        {"reversed sequence",
         [] { return !Sequence::create(MoveBy::create(1, Vec2(1, 1)), MoveTo::create(1, Vec2()), nullptr)->reverse(); },
         "Sequence::initWithTwoActions error: action is nullptr!!"},
        {"reversed spawn",
         [] { return !Spawn::create(MoveTo::create(1, Vec2()), MoveBy::create(1, Vec2()), nullptr)->reverse(); },
         "Spawn::initWithTwoActions error: action is nullptr!"},
        {"reversed repeat", [] { return !Repeat::create(MoveTo::create(1, Vec2()), 2)->reverse(); },
         "Repeat::initWithAction error:action is nullptr!"},
        {"reversed repeat forever", [] { return !RepeatForever::create(MoveTo::create(1, Vec2()))->reverse(); },
         "RepeatForever::initWithAction error:action is nullptr!"},
        {"sequence on null",
         [] {
             Sequence::create(DelayTime::create(1), DelayTime::create(1), nullptr)->startWithTarget(nullptr);
             // Starting returns nothing to check, so the attempt counts as passed if it gets here
             // without touching the null target; the log line is the real check.
             return true;
         },
         "Sequence::startWithTarget error: target is nullptr!"},
        {"spawn on null",
         [] {
             Spawn::create(DelayTime::create(1), DelayTime::create(1), nullptr)->startWithTarget(nullptr);
             return true;
         },
         "Spawn::startWithTarget error: target is nullptr!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, so a line is looked for among the messages of its own case.
        LogCapture capture;
        EXPECT_TRUE(c.attempt());
        EXPECT_TRUE(capture.hasLine(c.line));
    }
}

TEST_F(ActionCompositeTest, ReversesRunTheChildrenBackwards)
{
    node->setPosition(0.0f, 0.0f);
    auto* forward = Sequence::create(MoveBy::create(1.0f, Vec2(10.0f, 0.0f)), MoveBy::create(1.0f, Vec2(0.0f, 20.0f)),
                                     nullptr);
    // The manager drops the sequence when it finishes, and it is still needed afterwards for
    // reverse().
    forward->retain();
    run(forward);
    stepUntilDone(0.5f);
    expectAt(node, 10.0f, 20.0f);

    // Up first, then left; halfway through, the node has only come down.
    run(forward->reverse());
    // Elapsed 1 of 2 s: the reverse of the second move, (0, -20), is complete and that of the
    // first has not begun.
    step({0.0f, 0.5f, 0.5f});
    expectAt(node, 10.0f, 0.0f);
    stepUntilDone(0.5f);
    expectAt(node, 0.0f, 0.0f);

    // A repeat reverses its inner action; a spawn reverses both children.
    run(Repeat::create(MoveBy::create(1.0f, Vec2(1.0f, 2.0f)), 3)->reverse());
    run(Spawn::create(MoveBy::create(1.0f, Vec2(5.0f, 0.0f)), DelayTime::create(2.0f), nullptr)->reverse());
    stepUntilDone(0.25f);
    // Both reversed actions move the node at the same time and their offsets add up: 3 x (-1, -2)
    // from the repeat and (-5, 0) from the spawn.
    expectAt(node, -8.0f, -6.0f);
    forward->release();
}

TEST_F(ActionCompositeTest, ClonesRunTheSameTimelineIndependently)
{
    Probe* other = make("other");
    node->setPosition(0.0f, 0.0f);
    // A different start for each node shows that the copy moves from its own target's position and
    // not from the original's.
    other->setPosition(100.0f, 100.0f);
    auto* original = Sequence::create(MoveBy::create(1.0f, Vec2(10.0f, 0.0f)),
                                      Spawn::create(MoveBy::create(1.0f, Vec2(0.0f, 10.0f)),
                                                    Repeat::create(MoveBy::create(0.5f, Vec2(1.0f, 1.0f)), 2),
                                                    nullptr),
                                      nullptr);
    run(original);
    // Cloned after the original was started, so the copy must not take over its target or
    // progress.
    Sequence* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
    run(copy, other);
    int steps = 0;
    // Waits for the actions of both nodes, which stepUntilDone() does not do, as it watches the
    // fixture's node alone. The local counter hides the fixture's `steps` log.
    while (manager->getNumberOfRunningActions() > 0 && steps++ < 100)
        step(0.25f);
    // (10, 0) + (0, 10) + 2 x (1, 1) = (12, 12); the copy adds the same to (100, 100).
    expectAt(node, 12.0f, 12.0f);
    expectAt(other, 112.0f, 112.0f);

    auto* delay = DelayTime::create(2.5f);
    EXPECT_FLOAT_EQ(delay->clone()->getDuration(), 2.5f);
    EXPECT_FLOAT_EQ(delay->reverse()->getDuration(), 2.5f);
}

}  // namespace action_composite_test
