// The interval stepping rule and the action manager: ordering, pausing, tags
// and flags, and removals (of actions and of nodes) from inside a pass.
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "foundation/Scheduler.h"
#include "scene/actions/ActionInstant.h"

namespace action_manager_test {

using gx::ActionManager;
using gx::CallFunc;
using gx::DelayTime;
using gx::Node;
using gx::Sequence;
using gxtest::Log;
using gxtest::LogCapture;
using gxtest::make;
using gxtest::Probe;
using gxtest::Recorder;
using Strings = std::vector<std::string>;

class ActionManagerTest : public gxtest::ActionTest {};

// --- the stepping rule ----------------------------------------------------------

TEST_F(ActionManagerTest, IntervalProgressFollowsTheSummedDeltasAfterTheFirstStep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;  // what update saw, one per step
        bool logged;                  // the duration was refused
    };
    const Case cases[] = {
        // The first step counts no time, whatever its delta.
        {"one second", 1.0f, {10.0f, 0.25f, 0.25f, 0.5f}, {0.0f, 0.25f, 0.5f, 1.0f}, false},
        {"overshoot clamps", 1.0f, {0.0f, 0.75f, 0.75f}, {0.0f, 0.75f, 1.0f}, false},
        {"zero", 0.0f, {0.5f}, {1.0f}, false},
        // Durations from data that would hang or run backwards finish at once.
        {"negative", -2.0f, {0.5f}, {1.0f}, true},
        {"not a number", nan, {0.5f}, {1.0f}, true},
        {"infinite", inf, {0.5f}, {1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        steps.clear();
        Recorder* action = run(Recorder::create("r", &steps, c.duration));
        for (size_t i = 0; i < c.dts.size(); ++i) {
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1) << "before step " << i;
            step(c.dts[i]);
        }
        EXPECT_EQ(action->times, c.progress);
        // Done after the last step: stopped and removed by the pass.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
        EXPECT_EQ(steps.back(), "r.stop");
        EXPECT_EQ(capture.count() != 0, c.logged);
        drain();
    }
}

TEST_F(ActionManagerTest, ActionsRunBeforeEveryOtherPerFrameUpdate)
{
    // The director's manager is scheduled at the lowest priority there is.
    gx::Scheduler* scheduler = director->getScheduler();
    scheduler->schedulePerFrame([this](float) { log.push_back("update"); }, this, gx::SYSTEM_PRIORITY + 1, false);
    director->getActionManager()->addAction(note("action"), node, false);

    frame();
    scheduler->unscheduleUpdate(this);
    EXPECT_EQ(log, Strings({"action", "update"}));
}

TEST_F(ActionManagerTest, ThePassWalksTargetsInCreationOrderAndActionsInAdditionOrder)
{
    Probe* second = make("second");
    run(note("node.1"));
    run(note("second.1"), second);
    run(note("node.2"));
    run(note("second.2"), second);

    step();
    EXPECT_EQ(log, Strings({"node.1", "node.2", "second.1", "second.2"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

// --- removals during the pass ---------------------------------------------------

TEST_F(ActionManagerTest, AnActionThatRemovesItselfIsReleasedOnceAndTheNextStillSteps)
{
    Sequence* sequence = nullptr;
    sequence = run(Sequence::create(CallFunc::create([&] { manager->removeAction(sequence); }),
                                    Recorder::create("tail", &steps), nullptr));
    run(Recorder::create("next", &steps));
    drain();  // the manager alone holds the actions

    step();
    // The sequence's step ran on after its removal; it was deleted when the
    // pass let go of it, and the action that moved into its place was
    // stepped in the same pass.
    EXPECT_EQ(steps, Strings({"tail@0", "tail.deleted", "next@0"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionManagerTest, StoppingAllOfItsNodesActionsFromACallbackEndsThePassForThatNode)
{
    // The fixture's node uses the director's manager: point it at ours.
    node->setActionManager(manager);
    run(Recorder::create("before", &steps));
    run(CallFunc::create([this] { node->stopAllActions(); }));
    run(Recorder::create("after", &steps));
    drain();  // the manager alone holds the actions

    step();
    // "after" is released without ever being stepped, then the rest from
    // the last to the first; nothing is stopped.
    EXPECT_EQ(steps, Strings({"before@0", "after.deleted", "before.deleted"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // The element went at the end of the pass: a new action starts afresh.
    run(note("again"));
    step();
    EXPECT_EQ(log, Strings({"again"}));
}

TEST_F(ActionManagerTest, RemovalNeverStopsAnAction)
{
    Recorder* action = run(Recorder::create("r", &steps));
    drain();
    step();
    manager->removeAction(action);
    EXPECT_EQ(steps, Strings({"r@0", "r.deleted"}));
}

TEST_F(ActionManagerTest, ActionsRunDuringThePassAreSteppedByWhereTheirTargetStands)
{
    Probe* earlier = make("earlier");
    Probe* later = make("later");
    run(note("earlier.first"), earlier);
    run(DelayTime::create(10.0f), earlier);  // keeps its element
    run(CallFunc::create([&] {
        run(note("node.added"));
        run(note("later.added"), later);
        run(note("earlier.added"), earlier);
    }));
    run(note("later.first"), later);

    step();
    // The current node and a node whose element comes later are stepped in
    // this pass; the node whose element came earlier waits for the next.
    EXPECT_EQ(log, Strings({"earlier.first", "node.added", "later.first", "later.added"}));
    log.clear();
    step();
    EXPECT_EQ(log, Strings({"earlier.added"}));
}

TEST_F(ActionManagerTest, ANodeRemovedFromItsParentInsideItsOwnCallbackStaysAliveForThePass)
{
    Probe* parent = make("parent", &log);
    parent->retain();
    Probe* child = make("child", &log);
    parent->addChild(child);
    child->setActionManager(manager);

    child->runAction(Sequence::create(gx::CallFuncN::create([&](Node* target) {
                                          target->removeFromParent();
                                          log.push_back("child.removed");
                                      }),
                                      Recorder::create("tail", &steps), nullptr));
    manager->resumeTarget(child);
    child->runAction(Recorder::create("other", &steps));
    drain();  // the parent and the manager alone hold the child

    step();
    // The removal cleaned the node up (its actions went), but the pass kept
    // it until its end; then it was deleted with its actions.
    EXPECT_EQ(gxtest::only(log, {"removed", "deleted", "cleanup"}),
              Strings({"child.cleanup", "child.removed", "child.deleted"}));
    EXPECT_EQ(steps, Strings({"other.deleted", "tail@0", "tail.deleted"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    parent->release();
}

TEST_F(ActionManagerTest, ANodeHeldOnlyByItsActionsIsReleasedAtTheNextPassEvenWhenPaused)
{
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        log.clear();
        steps.clear();
        Probe* orphan = make("orphan", &log);
        manager->addAction(Recorder::create("r", &steps, 10.0f), orphan, paused);
        drain();  // only the manager holds it now
        EXPECT_EQ(log, Strings());

        step();
        EXPECT_EQ(log, Strings({"orphan.deleted"}));
        EXPECT_EQ(steps, paused ? Strings({"r.deleted"}) : Strings({"r@0", "r.deleted"}));
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionManagerTest, ATargetWhoseDeletionRemovesTheNextTargetLeavesTheWalkIntact)
{
    // Deleting an orphan's element releases the orphan; its destructor stops
    // the actions of the node whose element comes next, which deletes that
    // element at once. The walk must go on with the one after it.
    Probe* orphan = make("orphan", &log);
    Probe* doomed = make("doomed", &log);
    Probe* last = make("last", &log);
    doomed->retain();
    last->retain();
    orphan->onDeleted = [&] { manager->removeAllActionsFromTarget(doomed); };
    run(Recorder::create("orphan", &steps, 10.0f), orphan);
    run(Recorder::create("doomed", &steps, 10.0f), doomed);
    run(Recorder::create("last", &steps, 10.0f), last);
    drain();

    step();
    EXPECT_EQ(steps, Strings({"orphan@0", "orphan.deleted", "doomed.deleted", "last@0"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1);
    doomed->release();
    last->release();
}

// --- pausing --------------------------------------------------------------------

TEST_F(ActionManagerTest, ANodeThatIsNotRunningGetsItsActionsPausedUntilItResumes)
{
    node->setActionManager(manager);
    ASSERT_FALSE(node->isRunning());
    node->runAction(Recorder::create("r", &steps));
    // Started at once, not stepped.
    step();
    EXPECT_EQ(steps, Strings());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // An existing element keeps its paused state whatever addAction says.
    manager->addAction(Recorder::create("s", &steps), node, false);
    step();
    EXPECT_EQ(steps, Strings());

    node->resume();
    step({0.25f, 0.5f});
    EXPECT_EQ(steps, Strings({"r@0", "s@0", "r@0.5", "s@0.5"}));
}

TEST_F(ActionManagerTest, PauseAllReturnsTheTargetsItPausedAndResumeTargetsUndoesIt)
{
    Probe* a = make("a");
    Probe* b = make("b");
    Probe* c = make("c");
    Probe* const targets[] = {a, b, c};
    gx::Action* forever[3] = {};
    for (size_t i = 0; i < std::size(targets); ++i)
        forever[i] = run(gx::RepeatForever::create(DelayTime::create(1.0f)), targets[i]);
    manager->pauseTarget(b);
    // What a pass steps: nothing of a paused target or of one without actions.
    EXPECT_EQ(manager->getUnpausedActionsInTarget(c).size(), 1u);
    EXPECT_EQ(manager->getUnpausedActionsInTarget(c).at(0), forever[2]);
    EXPECT_TRUE(manager->getUnpausedActionsInTarget(b).empty());
    EXPECT_TRUE(manager->getUnpausedActionsInTarget(make("none")).empty());

    gx::Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);

    Recorder* added = run(Recorder::create("a", &steps), a);
    step();
    EXPECT_EQ(steps, Strings());
    EXPECT_TRUE(manager->getUnpausedActionsInTarget(a).empty());

    manager->resumeTargets(paused);
    const gx::Vector<gx::Action*> ofA = manager->getUnpausedActionsInTarget(a);
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA.at(0), forever[0]);
    EXPECT_EQ(ofA.at(1), added);
    step();
    EXPECT_EQ(steps, Strings({"a@0"}));
    manager->resumeTarget(b);  // b stayed paused until now
    manager->pauseTarget(nullptr);
    manager->resumeTarget(make("unknown"));
}

// --- tags, flags and queries ----------------------------------------------------

TEST_F(ActionManagerTest, TagLookupIgnoresTheStartNodeButTagRemovalsRequireIt)
{
    Probe* other = make("other");
    other->retain();
    // An action started on `other` but held in the node's list: the same
    // object run again elsewhere changes its start node.
    Recorder* moved = run(Recorder::create("moved", &steps));
    moved->setTag(7);
    moved->startWithTarget(other);
    Recorder* own = run(Recorder::create("own", &steps));
    own->setTag(7);
    Recorder* own2 = run(Recorder::create("own2", &steps));
    own2->setTag(7);
    drain();

    EXPECT_EQ(manager->getActionByTag(7, node), moved);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 7), 3u);

    manager->removeActionByTag(7, node);
    EXPECT_EQ(steps, Strings({"own.deleted"}));
    manager->removeAllActionsByTag(7, node);
    EXPECT_EQ(steps, Strings({"own.deleted", "own2.deleted"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    // Put the moved action back on the node so it can go.
    moved->startWithTarget(node);
    manager->removeAllActionsByTag(7, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    other->release();
}

TEST_F(ActionManagerTest, FlagRemovalTakesEveryActionSharingABit)
{
    const unsigned int flags[] = {0x1, 0x2, 0x3, 0x4, 0x1};
    for (size_t i = 0; i < std::size(flags); ++i)
        run(Recorder::create(std::to_string(i), &steps))->setFlags(flags[i]);
    drain();

    manager->removeActionsByFlags(0, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 5);
    manager->removeActionsByFlags(0x1, node);
    EXPECT_EQ(steps, Strings({"0.deleted", "2.deleted", "4.deleted"}));
    manager->removeActionsByFlags(0x6, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, NullArgumentsAreIgnored)
{
    manager->addAction(nullptr, node, false);
    manager->addAction(DelayTime::create(1.0f), nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeActionByTag(1, nullptr);
    manager->removeAllActionsByTag(1, nullptr);
    manager->removeActionsByFlags(1, nullptr);
    EXPECT_EQ(manager->getActionByTag(1, nullptr), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, RemoveAllActionsAndTheDestructorReleaseEverything)
{
    Probe* other = make("other", &log);
    other->retain();
    run(Recorder::create("a", &steps));
    run(Recorder::create("b", &steps), other);
    drain();
    manager->removeAllActions();
    EXPECT_EQ(steps, Strings({"a.deleted", "b.deleted"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);

    auto* second = new ActionManager();
    second->addAction(Recorder::create("c", &steps), other, false);
    drain();
    other->release();
    EXPECT_EQ(log, Strings());
    // The manager holds the last reference to `other`.
    second->release();
    EXPECT_EQ(steps.back(), "c.deleted");
    EXPECT_EQ(log, Strings({"other.deleted"}));
}

}  // namespace action_manager_test
