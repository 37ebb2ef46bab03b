// Entering and leaving the running scene, and the node's timers, updates and
// listeners; nodes deleted from inside callbacks.
#include <string>
#include <vector>

#include "SceneGraphFixture.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/Scheduler.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/Scene.h"

namespace node_lifecycle_test {

using gx::Node;
using gxtest::Log;
using gxtest::make;
using gxtest::only;
using gxtest::Probe;
using Strings = std::vector<std::string>;
using TestScene = gxtest::Recording<gx::Scene>;

// Nodes made by make() are left to the autorelease pool, which a frame or a drain() empties. After
// that a node lives on through its parent or an explicit retain(). So a test retains a node it
// wants to inspect after removal, and drains first when removal itself should delete the node.
class NodeLifecycleTest : public gxtest::SceneGraphTest {
protected:
    // A scene run by the director and entered by one frame.
    TestScene* runScene(const std::string& label = "scene")
    {
        TestScene* scene = make<TestScene>(label, &log);
        director->runWithScene(scene);
        // The scene is running once this frame is over, so a child that a test adds afterwards
        // enters inside addChild itself.
        frame();
        return scene;
    }

    // The selector identifies the timer: unschedule(tick()) finds what schedule(tick()) registered
    // because both pass the same one.
    static gx::ScheduleSelector tick() { return gx::scheduleSelector(&Probe::tick); }
};

// --- entering and leaving -------------------------------------------------------

TEST_F(NodeLifecycleTest, TheRunningSceneEntersAndLeavesItsTreeInOrder)
{
    TestScene* scene = make<TestScene>("scene", &log);
    Probe* a = make("a", &log);
    Probe* a1 = make("a1", &log);
    Probe* b = make("b", &log);
    scene->addChild(a);
    a->addChild(a1);
    scene->addChild(b);
    for (Probe* node : {a, a1, b})
        node->retain();  // observed after their scene is gone

    // The callback runs first, before the children enter and before the node
    // counts as running; running is set last.
    a->onEnterCallback = [&] {
        // Goes into the log the probes write to, so the expected list fixes both when the callback
        // runs and what it sees.
        log.push_back(std::string("a.callback running=") + (a->isRunning() ? "yes" : "no") +
                      " a1=" + (a1->isRunning() ? "yes" : "no"));
    };
    a1->onEnterCallback = [&] { log.push_back(std::string("a1.callback a=") + (a->isRunning() ? "yes" : "no")); };
    // On exit the node is paused and no longer running before its children
    // exit.
    a1->onExitCallback = [&] { log.push_back(std::string("a1.exit a=") + (a->isRunning() ? "yes" : "no")); };

    director->runWithScene(scene);
    frame();
    EXPECT_TRUE(scene->isRunning() && a->isRunning() && a1->isRunning() && b->isRunning());
    // Entering is two separate walks. The first calls onEnter on parents before children and
    // siblings in the order they were added; onEnterTransitionDidFinish starts at the scene again
    // once b, the last node, has entered.
    EXPECT_EQ(log, (Strings{"scene.onEnter", "a.onEnter", "a.callback running=no a1=no", "a1.onEnter",
                            "a1.callback a=no", "b.onEnter", "scene.onEnterTransitionDidFinish",
                            "a.onEnterTransitionDidFinish", "a1.onEnterTransitionDidFinish",
                            "b.onEnterTransitionDidFinish"}));

    log.clear();
    director->replaceScene(make<TestScene>("next", &log));
    frame();
    EXPECT_FALSE(a->isRunning() || a1->isRunning() || b->isRunning());
    // The next scene writes its entering to this log too; the filter leaves those entries out.
    const Strings leaving = only(log, {"onExitTransitionDidStart", "onExit", "exit a=no", "cleanup"});
    // Leaving is three whole walks, each parent first. Cleanup starts after b, the last node, has
    // exited, so an exit callback still finds the timers, actions and listeners of the tree
    // registered.
    EXPECT_EQ(leaving, (Strings{"scene.onExitTransitionDidStart", "a.onExitTransitionDidStart",
                                "a1.onExitTransitionDidStart", "b.onExitTransitionDidStart", "scene.onExit",
                                "a.onExit", "a1.onExit", "a1.exit a=no", "b.onExit", "scene.cleanup", "a.cleanup",
                                "a1.cleanup", "b.cleanup"}));
    for (Probe* node : {a, a1, b})
        node->release();
}

TEST_F(NodeLifecycleTest, AChildAddedToARunningNodeEntersAtOnce)
{
    TestScene* scene = runScene();
    log.clear();
    Probe* child = make("child", &log);
    scene->addChild(child);
    EXPECT_TRUE(child->isRunning());
    // Both calls happen inside addChild, with no frame in between, because the scene has already
    // finished its own transition.
    EXPECT_EQ(log, (Strings{"child.onEnter", "child.onEnterTransitionDidFinish"}));

    // A parent still in its transition enters the child but does not finish
    // it.
    Probe* entering = make("entering", &log);
    // Calling onEnter by hand, without onEnterTransitionDidFinish, leaves the node running but in
    // mid-transition, a state that a scene started by runScene has already passed.
    entering->onEnter();
    log.clear();
    entering->addChild(make("late", &log));
    EXPECT_EQ(log, (Strings{"late.onEnter"}));
    // Balances the manual onEnter: this node belongs to no scene, so no scene change would exit
    // it.
    entering->onExit();
}

TEST_F(NodeLifecycleTest, RemovingARunningChildExitsIt)
{
    TestScene* scene = runScene();
    Probe* child = make("child", &log);
    scene->addChild(child);
    log.clear();
    // With false the cleanup step is left out, which is why the exact comparison below has no
    // "child.cleanup" entry. The pool still holds the child, as no frame has passed since it was
    // made, so isRunning() can be read afterwards.
    scene->removeChild(child, false);
    EXPECT_EQ(log, (Strings{"child.onExitTransitionDidStart", "child.onExit"}));
    EXPECT_FALSE(child->isRunning());
}

// --- timers and updates -----------------------------------------------------------

TEST_F(NodeLifecycleTest, CallbacksRegisteredBeforeEnteringWaitForTheNodeToRun)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    node->retain();  // kept across the frames' pool drains
    // The node is not running, so both registrations are accepted but start out paused; entering
    // the scene resumes them.
    node->scheduleUpdate();
    node->schedule(tick());
    frame();
    frame();
    EXPECT_TRUE(node->updateTimes.empty());
    EXPECT_TRUE(node->tickTimes.empty());

    scene->addChild(node);
    // The update gets its 0.25 s in this frame and again in the next, two entries. The timer
    // spends this frame starting its clock and fires in the next, one entry.
    frame(0.25f);  // a timer's first step only starts its clock
    frame(0.25f);
    EXPECT_EQ(node->updateTimes, (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(node->tickTimes.size(), 1u);
    node->release();
}

TEST_F(NodeLifecycleTest, PauseAndResumeStopAndRestartTheNodesCallbacksOnly)
{
    TestScene* scene = runScene();
    Probe* parent = make("parent", &log);
    Probe* child = make("child", &log);
    parent->addChild(child);
    scene->addChild(parent);
    parent->scheduleUpdate();
    child->scheduleUpdate();

    // Pausing works on the callbacks registered for this very node; the child has its own
    // registration and its own paused state.
    parent->pause();
    frame();
    EXPECT_EQ(parent->updateTimes.size(), 0u);
    EXPECT_EQ(child->updateTimes.size(), 1u);  // children are not paused

    parent->resume();
    frame();
    // The frame missed while paused is not made up for: the parent goes from 0 to 1 while the
    // child goes from 1 to 2.
    EXPECT_EQ(parent->updateTimes.size(), 1u);
    EXPECT_EQ(child->updateTimes.size(), 2u);
}

TEST_F(NodeLifecycleTest, RemovalWithoutCleanupKeepsCallbacksPausedForALaterReturn)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    // removeChild drops the scene's reference and the next frame drains the pool, so without this
    // the node would be gone before it is added back.
    node->retain();
    scene->addChild(node);
    node->scheduleUpdate();
    node->schedule(tick(), 0.0f);

    // No frame has passed since scheduling, so the timer is put on hold before its clock has
    // started.
    scene->removeChild(node, false);
    frame();
    EXPECT_TRUE(node->updateTimes.empty());
    EXPECT_TRUE(node->tickTimes.empty());

    scene->addChild(node);
    // The first frame after the return starts the timer's clock and the second fires it, while the
    // update runs in both: 2 updates and 1 tick.
    frame();
    frame();
    EXPECT_EQ(node->updateTimes.size(), 2u);
    EXPECT_EQ(node->tickTimes.size(), 1u);

    // With cleanup they are gone for good.
    scene->removeChild(node, true);
    // Entering resumes what is registered, and after the cleanup nothing is, so the counts stay at
    // 2 and 1.
    scene->addChild(node);
    frame();
    frame();
    EXPECT_EQ(node->updateTimes.size(), 2u);
    EXPECT_EQ(node->tickTimes.size(), 1u);
    node->release();
}

TEST_F(NodeLifecycleTest, TimersFollowTheirIntervalDelayAndUnscheduling)
{
    TestScene* scene = runScene();
    Probe* every = make("every", &log);
    Probe* interval = make("interval", &log);
    Probe* once = make("once", &log);
    scene->addChild(every);
    scene->addChild(interval);
    scene->addChild(once);
    every->schedule(tick());
    interval->schedule(tick(), 0.5f);
    once->scheduleOnce(tick(), 0.3f);

    // Frame 1 starts the clocks; frames 2 to 6 bring the elapsed time to 0.25, 0.5, 0.75, 1.0 and
    // 1.25 s. That gives 5 ticks for `every`, 2 for `interval` (at 0.5 and 1.0), and 1 for `once`,
    // in frame 3, the first to pass 0.3. Quarters are exact in binary, so no rounding can move a
    // tick to another frame.
    for (int i = 0; i < 6; ++i)
        frame(0.25f);
    // The first step starts the clocks; then every frame, every 0.5 s, once
    // after 0.3 s.
    EXPECT_EQ(every->tickTimes.size(), 5u);
    EXPECT_EQ(interval->tickTimes.size(), 2u);
    EXPECT_EQ(once->tickTimes.size(), 1u);

    every->unschedule(tick());
    // A null selector names no timer; the call has to be tolerated.
    every->unschedule(nullptr);
    interval->unscheduleAllCallbacks();
    // One second is long enough for either timer to fire again if it were still registered.
    frame(1.0f);
    EXPECT_EQ(every->tickTimes.size(), 5u);
    EXPECT_EQ(interval->tickTimes.size(), 2u);
}

TEST_F(NodeLifecycleTest, UpdatesRunByPriorityAndUnscheduleUpdateStopsThem)
{
    TestScene* scene = runScene();
    Probe* late = make("late", &log);
    Probe* early = make("early", &log);
    Probe* middle = make("middle", &log);
    scene->addChild(late);
    scene->addChild(early);
    scene->addChild(middle);
    // Lower numbers run first, and scheduleUpdate() falls between -5 and 5. The nodes are added
    // and scheduled in a different order from the expected one, so insertion order cannot produce
    // the result.
    late->scheduleUpdateWithPriority(5);
    early->scheduleUpdateWithPriority(-5);
    middle->scheduleUpdate();
    log.clear();
    frame();
    EXPECT_EQ(only(log, {"update"}), (Strings{"early.update", "middle.update", "late.update"}));

    middle->unscheduleUpdate();
    log.clear();
    frame();
    EXPECT_EQ(only(log, {"update"}), (Strings{"early.update", "late.update"}));
}

TEST_F(NodeLifecycleTest, ANewSchedulerTakesOverAndTheOldOneForgetsTheNode)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    scene->addChild(node);
    node->scheduleUpdate();

    auto* own = new gx::Scheduler();
    // The switch unregisters the node from the old scheduler and does not carry its callbacks
    // over. The count of 2 is the test's own reference plus the node's.
    node->setScheduler(own);
    EXPECT_EQ(own->getReferenceCount(), 2u);
    // A frame drives the director's scheduler, not `own`, so an update here could only come from a
    // registration left behind.
    frame();
    EXPECT_TRUE(node->updateTimes.empty());  // the director's scheduler forgot it

    // After a switch the callbacks have to be scheduled again. The node is running, so this one is
    // active at once, and `own` is advanced by hand.
    node->scheduleUpdate();
    own->update(0.5f);
    EXPECT_EQ(node->updateTimes, (std::vector<float>{0.5f}));

    node->setScheduler(own);  // the same one: nothing
    EXPECT_EQ(own->getReferenceCount(), 2u);
    node->setScheduler(nullptr);
    EXPECT_EQ(own->getReferenceCount(), 1u);
    // Setting null unregistered the node before its reference was dropped, so this step reaches
    // nothing and the count stays at 1.
    own->update(0.5f);
    EXPECT_EQ(node->updateTimes.size(), 1u);
    node->scheduleUpdate();  // without a scheduler: nothing, and no crash
    own->release();
}

// --- actions ------------------------------------------------------------------------

TEST_F(NodeLifecycleTest, ActionsWaitForTheNodeToRunAndStopWithCleanup)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    node->retain();
    int calls = 0;
    // An action given to a node that is not running is counted at once but held until the node
    // enters.
    node->runAction(gx::CallFunc::create([&] { ++calls; }));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frame();
    EXPECT_EQ(calls, 0);  // not running: paused

    scene->addChild(node);
    frame();
    // An instant action completes in its first step and is then taken off the node, hence one call
    // and no running action.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    gx::Action* forever = node->runAction(gx::RepeatForever::create(gx::DelayTime::create(1.0f)));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAction(forever);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Two actions, so that stopAllActions has to do more than stop the first it finds.
    node->runAction(gx::RepeatForever::create(gx::DelayTime::create(1.0f)));
    node->runAction(gx::RepeatForever::create(gx::DelayTime::create(1.0f)));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    node->runAction(gx::RepeatForever::create(gx::DelayTime::create(1.0f)));
    scene->removeChild(node, true);
    // The node can still be asked because of the retain() above; cleanup has stopped the action
    // that would otherwise repeat forever.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->release();
}

TEST_F(NodeLifecycleTest, AnActionMayRemoveItsOwnNode)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    Probe* child = make("child", &log);
    node->addChild(child);
    scene->addChild(node);
    drain();
    // Gives the child an action of its own that is still pending when the subtree goes, so
    // deletion has to clear that one too.
    child->runAction(gx::RepeatForever::create(gx::DelayTime::create(0.01f)));
    node->runAction(gx::CallFunc::create([&] { node->removeFromParent(); }));
    frame();
    // A second frame would step any action still held for the deleted nodes.
    frame();
    EXPECT_EQ(only(log, {"deleted"}), (Strings{"node.deleted", "child.deleted"}));
}

// --- listeners bound to nodes -------------------------------------------------------

class NodeListenerTest : public NodeLifecycleTest {
protected:
    void SetUp() override
    {
        NodeLifecycleTest::SetUp();
        dispatcher = director->getEventDispatcher();
        // ping() delivers nothing through a disabled dispatcher, so the state is set here rather
        // than taken as found.
        dispatcher->setEnabled(true);
    }

    // A listener for "ping" bound to `node` that counts what it hears.
    gx::EventListenerCustom* listen(Node* node, int* heard, std::function<void()> also = nullptr)
    {
        // The counter is captured as a pointer and has to outlive the last ping the listener can
        // hear. It is raised before `also` runs, so a callback that deletes the node is still
        // counted.
        auto* listener = gx::EventListenerCustom::create("ping", [heard, also](gx::EventCustom*) {
            ++*heard;
            if (also)
                also();
        });
        // Binding to the node ties the listener to the node's running and paused state; for a node
        // outside the running scene it starts paused.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // Dispatching is synchronous: the listeners have run by the time this returns, so counts can
    // be compared straight after it.
    void ping() { dispatcher->dispatchCustomEvent("ping"); }

    gx::EventDispatcher* dispatcher = nullptr;
};

TEST_F(NodeListenerTest, ANodesListenersFollowItsLifecycle)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    node->retain();
    int heard = 0;
    listen(node, &heard);

    ping();
    EXPECT_EQ(heard, 0);  // not running yet: paused

    scene->addChild(node);
    ping();
    EXPECT_EQ(heard, 1);

    node->pause();
    ping();
    EXPECT_EQ(heard, 1);
    node->resume();
    ping();
    EXPECT_EQ(heard, 2);

    scene->removeChild(node, false);  // exit pauses
    ping();
    EXPECT_EQ(heard, 2);
    scene->addChild(node);
    ping();
    EXPECT_EQ(heard, 3);

    node->cleanup();  // removes them for good
    // Cleanup was called with the node still in the scene. Resuming shows that the listener is
    // gone and not merely paused, as pause() and removal without cleanup leave it.
    node->resume();
    ping();
    EXPECT_EQ(heard, 3);
    node->release();
}

TEST_F(NodeListenerTest, ANodeDeletedByAListenerDuringTheDispatchIsSafe)
{
    TestScene* scene = runScene();
    // Two nodes that both hear "ping"; whichever hears it first deletes both
    // (removing them from the scene drops the last references).
    Probe* a = make("a", &log);
    Probe* b = make("b", &log);
    scene->addChild(a);
    scene->addChild(b);
    drain();
    int heardA = 0, heardB = 0;
    // Both pointers are captured by reference and cleared once used, since the nodes are deleted
    // by then. Removing the node whose listener is running is part of the case.
    auto removeBoth = [&] {
        if (a) {
            a->removeFromParent();
            a = nullptr;
        }
        if (b) {
            b->removeFromParent();
            b = nullptr;
        }
    };
    listen(a, &heardA, removeBoth);
    listen(b, &heardB, removeBoth);

    ping();
    // The sum is compared because the test does not depend on which listener comes first. The
    // other one belongs to a node deleted in the same dispatch and has to be skipped.
    EXPECT_EQ(heardA + heardB, 1);
    EXPECT_EQ(only(log, {"deleted"}).size(), 2u);
    ping();
    EXPECT_EQ(heardA + heardB, 1);
}

TEST_F(NodeListenerTest, AnotherDispatcherTakesOverAndTheOldOneDropsTheListeners)
{
    TestScene* scene = runScene();
    Probe* node = make("node", &log);
    scene->addChild(node);
    int heard = 0;
    listen(node, &heard);
    ping();
    EXPECT_EQ(heard, 1);

    auto* own = new gx::EventDispatcher();
    node->setEventDispatcher(own);
    // Goes to the director's dispatcher, which let go of the listener when the node changed over;
    // the count stays at 1.
    ping();
    EXPECT_EQ(heard, 1);
    // Detaches the node from `own` before the test gives up its reference.
    node->setEventDispatcher(nullptr);
    own->release();
}

// --- deleting nodes from inside callbacks ---------------------------------------------

TEST_F(NodeLifecycleTest, AnUpdateMayDeleteOtherNodesThatHaveCallbacksPending)
{
    TestScene* scene = runScene();
    Probe* killer = make("killer", &log);
    Probe* victim = make("victim", &log);
    Probe* victimChild = make("victimChild", &log);
    victim->addChild(victimChild);
    scene->addChild(killer);
    scene->addChild(victim);
    drain();  // the tree holds the only references

    // The victims would run after the killer in this very pass.
    killer->scheduleUpdateWithPriority(-1);
    // Each victim has an update and a timer pending, so its deletion has to remove both kinds of
    // registration while the scheduler is in the middle of its pass.
    victim->scheduleUpdateWithPriority(1);
    victim->schedule(tick());
    victimChild->scheduleUpdateWithPriority(1);
    victimChild->schedule(tick());
    killer->onUpdate = [&] {
        if (victim) {
            victim->removeFromParent();
            victim = nullptr;
        }
    };

    frame();
    frame();
    // The deletions fall right after the first "killer.update", with no victim update or tick
    // before them. The second frame finds `victim` null and adds just the killer's own entry.
    EXPECT_EQ(only(log, {"update", "tick", "deleted"}),
              (Strings{"killer.update", "victim.deleted", "victimChild.deleted", "killer.update"}));
}

TEST_F(NodeLifecycleTest, ATimerMayDeleteItsOwnNode)
{
    TestScene* scene = runScene();
    // The count is compared with this baseline, so the test does not assume that a new scene has
    // no children.
    const ssize_t before = scene->getChildrenCount();
    Probe* node = make("node", &log);
    Probe* child = make("child", &log);
    node->addChild(child);
    scene->addChild(node);
    drain();
    node->schedule(tick(), 0.0f);
    node->scheduleUpdate();
    child->schedule(tick(), 0.0f);
    node->onTick = [&] { node->removeFromParent(); };

    frame();  // starts the timers' clocks
    // Both timers are due in this frame. The node's was scheduled first, and its callback deletes
    // the child too, so "child.tick" must not appear.
    frame();
    frame();
    // Nothing of the deleted nodes runs afterwards.
    EXPECT_EQ(only(log, {"tick", "deleted"}), (Strings{"node.tick", "node.deleted", "child.deleted"}));
    EXPECT_EQ(scene->getChildrenCount(), before);
}

TEST_F(NodeLifecycleTest, AnUpdateMayEmptyTheWholeScene)
{
    TestScene* scene = runScene();
    Node* layer = make("layer");
    scene->addChild(layer);
    std::vector<Probe*> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(make("n" + std::to_string(i), &log));
        layer->addChild(nodes.back());
        nodes.back()->scheduleUpdate();
        nodes.back()->schedule(tick());
    }
    drain();
    // n1 deletes itself as well as its siblings: n0, which has already updated, and n2 and n3,
    // which are still to come.
    nodes[1]->onUpdate = [layer] { layer->removeAllChildren(); };
    frame();
    frame();
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(only(log, {"deleted"}).size(), 4u);
    // n0 and n1 updated once; the pass stopped reaching the deleted nodes.
    EXPECT_EQ(only(log, {"update"}), (Strings{"n0.update", "n1.update"}));
}

TEST_F(NodeLifecycleTest, ExitCallbacksMayRemoveSiblingsDuringRemoveAll)
{
    TestScene* scene = runScene();
    Node* layer = make("layer");
    scene->addChild(layer);
    Probe* a = make("a", &log);
    Probe* b = make("b", &log);
    Probe* c = make("c", &log);
    layer->addChild(a);
    layer->addChild(b);
    layer->addChild(c);
    drain();
    a->onExitCallback = [&] { c->removeFromParent(); };  // c is deleted here

    // The expected log has c's exit nested in a's callback, then b's exit, and the three deletions
    // after that in child order. So c, though detached first, stays alive until the loop has
    // passed it.
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0);
    // Each node exits once; the one removed by a callback is not exited
    // again by the loop.
    EXPECT_EQ(only(log, {"onExit", "deleted"}),
              (Strings{"a.onExit", "c.onExit", "b.onExit", "a.deleted", "b.deleted", "c.deleted"}));
}

TEST_F(NodeLifecycleTest, ExitCallbacksMayRemoveSiblingsDuringASceneChange)
{
    TestScene* scene = runScene();
    Probe* a = make("a", &log);
    Probe* b = make("b", &log);
    scene->addChild(a);
    scene->addChild(b);
    drain();
    a->onExitCallback = [&] { b->removeFromParent(); };
    // This entry is absent from the expected list, which shows that b is cleaned up without its
    // exit being run.
    b->onExitCallback = [&] { log.push_back("b.exitCallback"); };
    log.clear();

    // "b.deleted" stands before "scene.cleanup", so the cleanup walk that follows has to manage
    // without b and goes on to a alone.
    director->replaceScene(make<TestScene>("next", &log));
    frame();
    // b leaves through a's callback. The scene no longer counts as running
    // by then, so b is only cleaned up, and the scene's own walk skips it.
    EXPECT_EQ(only(log, {"onExit", "exitCallback", "cleanup", "deleted"}),
              (Strings{"scene.onExit", "a.onExit", "b.cleanup", "b.deleted", "scene.cleanup", "a.cleanup",
                       "scene.deleted", "a.deleted"}));
}

TEST_F(NodeLifecycleTest, AnEnterCallbackMayRemoveSiblings)
{
    TestScene* scene = make<TestScene>("scene", &log);
    Probe* a = make("a", &log);
    Probe* b = make("b", &log);
    scene->addChild(a);
    scene->addChild(b);
    const ssize_t withBoth = scene->getChildrenCount();
    // Runs while the scene is still walking its children to enter them, so the walk has to cope
    // with b leaving the list ahead of it.
    a->onEnterCallback = [&] {
        b->removeFromParent();
        b = nullptr;
    };
    director->runWithScene(scene);
    frame();
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(scene->getChildrenCount(), withBoth - 1);

    // Added while the scene runs: entered at once.
    Probe* added = make("added", &log);
    scene->addChild(added);
    EXPECT_TRUE(added->isRunning());
}

TEST_F(NodeLifecycleTest, DetachingAChildWhoseCallbackDropsTheLastOtherReferenceIsSafe)
{
    TestScene* scene = runScene();
    const ssize_t before = scene->getChildrenCount();
    Probe* holder = make("holder", &log);
    Probe* child = make("child", &log);
    scene->addChild(holder);
    scene->addChild(child);
    drain();
    // The holder keeps the child as its user object; the child's exit lets
    // go of it. removeChild still owns the child until it is done with it.
    holder->setUserObject(child);
    // After the drain the child has two references, the scene's and the holder's. The callback
    // drops the holder's in the middle of removeChild, leaving the scene's, which goes last; the
    // child is then deleted once.
    child->onExitCallback = [&] { holder->setUserObject(nullptr); };
    scene->removeChild(child);
    EXPECT_EQ(only(log, {"deleted"}), (Strings{"child.deleted"}));
    EXPECT_EQ(scene->getChildrenCount(), before + 1);
}

}  // namespace node_lifecycle_test
