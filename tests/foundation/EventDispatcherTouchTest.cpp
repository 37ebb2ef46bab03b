// Delivery through the scene graph: node order, pausing, touches claimed and
// swallowed, cameras, and nodes destroyed from inside callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/EventTouch.h"
#include "foundation/ReleasePool.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"

namespace event_dispatcher_touch_test {

using gx::Director;
using gx::Event;
using gx::EventListenerCustom;
using gx::EventListenerTouchAllAtOnce;
using gx::EventListenerTouchOneByOne;
using gx::EventTouch;
using gx::Node;
using gx::Touch;
using Code = gx::EventTouch::EventCode;
using Log = std::vector<std::string>;

// A running scene under a fresh director (purged at the end), with its
// dispatcher enabled.
class SceneDispatchTest : public gxtest::DirectorFixture {
protected:
    // The base fixture runs first because the lines after it already use `director`, which is not
    // set up here.
    void SetUp() override
    {
        gxtest::DirectorFixture::SetUp();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = gx::Scene::create();
        director->runWithScene(scene);
        // One loop step of zero seconds runs before the checks, so every test starts with the
        // scene current and running. Nodes added to it later enter at once and their listeners are
        // live.
        director->mainLoop(0.0f);
        ASSERT_EQ(director->getRunningScene(), scene);
        ASSERT_TRUE(scene->isRunning());
    }

    // The touches go before the base fixture ends, while the dispatcher still exists. Each release
    // matches the single `new` in newTouch().
    void TearDown() override
    {
        for (Touch* touch : touches)
            touch->release();
        gxtest::DirectorFixture::TearDown();
    }

    // The returned pointer is borrowed: the parent holds the node, and after drain() that is the
    // only reference left. Removing the node from its parent can then destroy it, so a test must
    // not use the pointer after that.
    Node* addNode(Node* parent, const std::string& name, int localZOrder = 0)
    {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node, localZOrder);
        return node;
    }

    // A custom listener of "ping" bound to `node`, logging `name`.
    EventListenerCustom* listenPing(Node* node, const std::string& name)
    {
        // The name is captured by value, because the callback outlives this call and its
        // arguments. `this` is enough for the log, since the fixture outlives the dispatches of
        // its test.
        EventListenerCustom* listener =
            EventListenerCustom::create("ping", [this, name](gx::EventCustom*) { log.push_back(name); });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // A single-touch listener logging "name:phase:id". It claims the touches
    // whose ids `claims` accepts (all by default). Bound to `node`, or with
    // `priority` when node is null.
    EventListenerTouchOneByOne* listenOne(Node* node, const std::string& name, bool swallow = false,
                                          std::function<bool(Touch*)> claims = nullptr, int priority = 0)
    {
        // The listener is configured completely before it is registered at the end, as the
        // dispatcher refuses a single-touch listener that has no onTouchBegan.
        auto* listener = EventListenerTouchOneByOne::create();
        // Each callback below takes its own copy of this lambda, and with it of the name, so
        // nothing refers back to this stack frame. Touch 3 beginning at listener "above" is logged
        // as "above:began:3".
        auto record = [this, name](const char* phase, Touch* touch) {
            log.push_back(name + ":" + phase + ":" + std::to_string(touch->getId()));
        };
        // The touch is logged before the claim is decided, so a refused touch shows up in the log
        // as well. An empty `claims` counts as false in the condition and leads to the default,
        // which is to claim.
        listener->onTouchBegan = [record, claims](Touch* touch, Event*) {
            record("began", touch);
            return claims ? claims(touch) : true;
        };
        listener->onTouchMoved = [record](Touch* touch, Event*) { record("moved", touch); };
        listener->onTouchEnded = [record](Touch* touch, Event*) { record("ended", touch); };
        listener->onTouchCancelled = [record](Touch* touch, Event*) { record("cancelled", touch); };
        listener->setSwallowTouches(swallow);
        if (node)
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        else
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // A multi-touch listener logging "name:phase:[ids]".
    EventListenerTouchAllAtOnce* listenAll(Node* node, const std::string& name, int priority = 0)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this, name](const char* phase, const std::vector<Touch*>& list) {
            // The comma goes in front of each id but the first, so ids 0 and 1 give "[0,1]" and a
            // single id 1 gives "[1]". An empty list would show as "[]".
            std::string ids;
            for (Touch* touch : list)
                ids += (ids.empty() ? "" : ",") + std::to_string(touch->getId());
            log.push_back(name + ":" + phase + ":[" + ids + "]");
        };
        // onTouchesCancelled stays unset, so a cancelled touch leaves no entry from this listener.
        listener->onTouchesBegan = [record](const std::vector<Touch*>& t, Event*) { record("began", t); };
        listener->onTouchesMoved = [record](const std::vector<Touch*>& t, Event*) { record("moved", t); };
        listener->onTouchesEnded = [record](const std::vector<Touch*>& t, Event*) { record("ended", t); };
        if (node)
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        else
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // The fixture keeps the reference that `new` gives and drops it in TearDown(), so the pointer
    // holds for the whole test. A test that must end a touch midway has to create it itself, or it
    // would be released twice. The position follows from the id: id 3 lies at (30, 10).
    Touch* newTouch(int id)
    {
        auto* touch = new Touch();
        touch->updatePoint(id, 10.0f * id, 10.0f);
        touches.push_back(touch);
        return touch;
    }

    // The event lives on the stack and is gone when this returns. That works because delivery
    // happens inside dispatchEvent(), which is also why tests can read the log straight after a
    // send.
    void send(Code code, const std::vector<Touch*>& list)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    // Swapping with an empty log hands over the entries and clears them in one step, so the next
    // check sees just what was logged since this one.
    Log take()
    {
        Log out;
        out.swap(log);
        return out;
    }

    gx::EventDispatcher* dispatcher = nullptr;
    gx::Scene* scene = nullptr;
    std::vector<Touch*> touches;
    Log log;
};

// --- order ------------------------------------------------------------------

TEST_F(SceneDispatchTest, NegativeFixedListenersComeFirstAndPositiveOnesLast)
{
    Node* node = addNode(scene, "node");
    // No priority is given here, yet this listener is expected last, among the positive ones. It
    // is registered first and the -1 listener last, so registration order alone would fail the
    // check.
    dispatcher->addCustomEventListener("ping", [this](gx::EventCustom*) { log.push_back("+1"); });
    listenPing(node, "scene-graph");
    auto* first = EventListenerCustom::create("ping", [this](gx::EventCustom*) { log.push_back("-1"); });
    dispatcher->addEventListenerWithFixedPriority(first, -1);

    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(log, (Log{"-1", "scene-graph", "+1"}));
}

// Delivery runs opposite to drawing: what is drawn last lies on top and hears first. Each case
// builds a small tree, gives every node a listener and compares the order of the log.
TEST_F(SceneDispatchTest, NodesDrawnLaterHearFirst)
{
    struct Spec {
        const char* name;
        // A parent has to stand earlier in the list than its children, since it is looked up by
        // name among the nodes already built and `at` throws for an unknown name.
        const char* parent;  // null: the scene
        int localZOrder;
        float globalZOrder;
    };
    struct Case {
        const char* title;
        std::vector<Spec> nodes;
        Log expected;
    };
    // In the last case the global Z values 2, 1, 0 and 0 put "high" and "mid" first, although
    // "high" has local Z -5. "deep" and "other" tie at 0, so the tree decides: the child with
    // local Z 3 is drawn after its parent and hears before it.
    const Case cases[] = {
        {"siblings: the one added later is on top", {{"a", nullptr, 0, 0}, {"b", nullptr, 0, 0}}, {"b", "a"}},
        {"a larger local Z draws later", {{"a", nullptr, 1, 0}, {"b", nullptr, 0, 0}}, {"a", "b"}},
        {"a child of negative Z is drawn before its parent",
         {{"parent", nullptr, 0, 0}, {"child", "parent", -1, 0}},
         {"parent", "child"}},
        {"a child of non-negative Z is drawn after its parent",
         {{"parent", nullptr, 0, 0}, {"child", "parent", 0, 0}},
         {"child", "parent"}},
        {"a higher global Z beats any tree position",
         {{"high", nullptr, -5, 2}, {"other", nullptr, 0, 0}, {"deep", "other", 3, 0}, {"mid", nullptr, 0, 1}},
         {"high", "mid", "deep", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Every case hangs its nodes under a root of its own, so one removal at the end takes the
        // whole tree away.
        Node* root = addNode(scene, "root");
        std::map<std::string, Node*> nodes;
        for (const Spec& spec : c.nodes) {
            Node* node = addNode(spec.parent ? nodes.at(spec.parent) : root, spec.name, spec.localZOrder);
            node->setGlobalZOrder(spec.globalZOrder);
            nodes[spec.name] = node;
        }
        // Registered in reverse order: only the scene graph decides.
        for (auto it = c.nodes.rbegin(); it != c.nodes.rend(); ++it)
            listenPing(nodes.at(it->name), it->name);

        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(take(), c.expected);
        // Without this the listeners of this case would also answer the next case's "ping" and add
        // their names to its log.
        root->removeFromParent();
    }
}

// The listeners are registered once and never touched again, so each new order must come from the
// nodes' Z values alone.
TEST_F(SceneDispatchTest, ReorderingANodeReordersItsListeners)
{
    Node* a = addNode(scene, "a");
    Node* b = addNode(scene, "b");
    listenPing(a, "a");
    listenPing(b, "b");
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"b", "a"}));

    // Local Z 5 against b's 0 puts a on top, although b was added later.
    a->setLocalZOrder(5);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"a", "b"}));

    // Global Z is compared before local Z, so b's 1 beats a's 0 and the local 5 of a no longer
    // counts.
    b->setGlobalZOrder(1.0f);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"b", "a"}));
}

TEST_F(SceneDispatchTest, ListenersOfNodesThatDoNotRunArePausedUntilTheNodeEnters)
{
    // The node has no parent and is not running, so the listener bound to it starts out paused and
    // the first "ping" reaches nobody.
    Node* loose = Node::create();
    EventListenerCustom* listener = listenPing(loose, "loose");
    EXPECT_TRUE(listener->isPaused());
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(take().empty());

    scene->addChild(loose);  // entered: resumed
    EXPECT_FALSE(listener->isPaused());
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), Log{"loose"});

    // Pausing a node silences its listeners without unregistering them, which is why resume()
    // alone brings the callback back.
    loose->pause();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(take().empty());
    loose->resume();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), Log{"loose"});

    // Taken off while its node was paused and registered again: the old
    // pause does not stick to it.
    loose->pause();
    // The listener can be used after its removal because the pool still holds a reference. Calling
    // drain() earlier in this test would take that away.
    dispatcher->removeEventListener(listener);
    loose->resume();
    // The node runs again by now, so the listener has to start unpaused. If the pause from before
    // the removal were kept, the next "ping" would log nothing.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, loose);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), Log{"loose"});

    // Cleanup removes the listener for good.
    loose->removeFromParent();
    // Leaving the parent ends the registration and clears the node pointer, unlike pause(), which
    // keeps both.
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getNode(), nullptr);
}

// Nodes destroyed by a callback while the walk goes on: their listeners are
// not called any more and nothing freed is touched.
TEST_F(SceneDispatchTest, CallbacksMayDestroyNodesDuringADispatch)
{
    // c is added last and hears first, so its callback runs while b and a are still to come in the
    // same walk.
    Node* a = addNode(scene, "a");
    Node* b = addNode(scene, "b");
    Node* c = addNode(scene, "c");
    listenPing(a, "a");
    listenPing(b, "b");
    auto* destroyer = EventListenerCustom::create("ping", [this, b, c](gx::EventCustom*) {
        log.push_back("c");
        b->removeFromParent();  // the next in the walk
        c->removeFromParent();  // its own node
    });
    dispatcher->addEventListenerWithSceneGraphPriority(destroyer, c);
    // If the pool still held b and c, removing them in the callback would not destroy them, and
    // the test would miss the case it is meant for.
    drain();  // the parents hold the only references now

    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"c", "a"}));
    EXPECT_EQ(scene->getChildrenCount(), 2);  // the camera and a

    // The second round shows that the listeners of b and c are gone for good and were not just
    // skipped during the first walk.
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), Log{"a"});
}

// The touch counterpart of the test above. Here the callback destroys its own node, another
// listener's node and the cameras that the delivery is walking through.
TEST_F(SceneDispatchTest, TouchCallbacksMayDestroyTheirNodesAndTheCameras)
{
    Node* a = addNode(scene, "a");
    Node* b = addNode(scene, "b");
    listenOne(a, "a");
    auto* killer = EventListenerTouchOneByOne::create();
    killer->onTouchBegan = [this, a, b](Touch*, Event*) {
        log.push_back("b");
        // a lies below b and has not heard the touch yet. If its listener survived this, the log
        // would also hold "a:began:0".
        a->removeFromParent();
        b->removeFromParent();
        scene->removeAllChildren();  // the default camera too
        return true;
    };
    killer->onTouchEnded = [this](Touch*, Event*) { log.push_back("b:ended"); };
    dispatcher->addEventListenerWithSceneGraphPriority(killer, b);
    // A second camera, walked first: the default one is still to come when
    // the callback destroys both.
    scene->addChild(gx::Camera::create());
    ASSERT_EQ(scene->getCameras().size(), 2u);
    drain();

    Touch* touch = newTouch(0);
    send(Code::BEGAN, {touch});
    // The killer claimed the touch by returning true, but its listener went away with node b. The
    // end must therefore reach nobody, and "b" stays the single entry even though two cameras were
    // there at the start.
    send(Code::ENDED, {touch});
    EXPECT_EQ(take(), Log{"b"});
}

// Removed and registered again, the other way, inside one dispatch.
TEST_F(SceneDispatchTest, AListenerMovedBetweenAFixedPriorityAndANodeDuringADispatch)
{
    listenPing(addNode(scene, "other"), "other");
    Node* node = addNode(scene, "node");
    auto* moved = EventListenerCustom::create("ping", [this](gx::EventCustom*) { log.push_back("moved"); });
    // The test's own reference keeps the listener alive while it is off the dispatcher and lets
    // its count be read at the end. The release() on the last line balances it.
    moved->retain();
    dispatcher->addEventListenerWithFixedPriority(moved, 5);
    bool toNode = true;
    // "move" is an event of its own, so the change happens inside one dispatch and "ping" then
    // shows the result. The lambda captures by reference, so setting `toNode` to false later
    // changes what the next "move" does.
    auto* mover = EventListenerCustom::create("move", [&](gx::EventCustom*) {
        dispatcher->removeEventListener(moved);
        if (toNode)
            dispatcher->addEventListenerWithSceneGraphPriority(moved, node);
        else
            dispatcher->addEventListenerWithFixedPriority(moved, 5);
    });
    dispatcher->addEventListenerWithFixedPriority(mover, 1);

    dispatcher->dispatchCustomEvent("move");
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"moved", "other"}));  // the node is on top
    EXPECT_EQ(moved->getNode(), node);

    // The second "move" goes the other way, from the node back to priority 5. A positive priority
    // is heard after the scene graph, so "moved" drops from first place to last.
    toNode = false;
    dispatcher->dispatchCustomEvent("move");
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"other", "moved"}));  // after every scene-graph listener
    EXPECT_EQ(moved->getNode(), nullptr);
    node->removeFromParent();  // no longer its node: it stays
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(take(), (Log{"other", "moved"}));

    dispatcher->removeEventListener(moved);
    drain();
    // With the registration removed and the pool drained, the retain() above must be the one
    // reference left. A higher count would mean that one of the switches kept a reference.
    EXPECT_EQ(moved->getReferenceCount(), 1u);
    moved->release();
}

// --- touches ----------------------------------------------------------------

TEST_F(SceneDispatchTest, OnlyClaimersHearMovesAndEnds)
{
    // Both nodes hear the beginning, because "above" claims the touch without swallowing it.
    // "below" refuses it by returning false, so the move and the end go to "above" alone.
    Node* below = addNode(scene, "below");
    Node* above = addNode(scene, "above");
    listenOne(below, "below", false, [](Touch*) { return false; });
    listenOne(above, "above");
    Touch* touch = newTouch(3);

    send(Code::BEGAN, {touch});
    send(Code::MOVED, {touch});
    send(Code::ENDED, {touch});
    EXPECT_EQ(take(), (Log{"above:began:3", "below:began:3", "above:moved:3", "above:ended:3"}));
}

// Two listeners may hold the same touch at once. Each hears every phase, the upper node first, and
// a cancelled touch is reported to the claimers just like an ended one.
TEST_F(SceneDispatchTest, ClaimersThatDoNotSwallowAllHearTheTouch)
{
    listenOne(addNode(scene, "below"), "below");
    listenOne(addNode(scene, "above"), "above");
    Touch* touch = newTouch(1);

    send(Code::BEGAN, {touch});
    send(Code::MOVED, {touch});
    send(Code::CANCELLED, {touch});
    EXPECT_EQ(take(), (Log{"above:began:1", "below:began:1", "above:moved:1", "below:moved:1", "above:cancelled:1",
                           "below:cancelled:1"}));
}

TEST_F(SceneDispatchTest, ASwallowingClaimerHidesItsTouchFromEveryoneAfterIt)
{
    // Priority 1 puts this listener behind both nodes, so it receives what they leave over.
    listenAll(nullptr, "all", 1);
    listenOne(addNode(scene, "below"), "below");
    // Claims touch 0 only.
    listenOne(addNode(scene, "above"), "above", true, [](Touch* t) { return t->getId() == 0; });
    Touch* t0 = newTouch(0);
    Touch* t1 = newTouch(1);

    // "above" is offered both touches, takes 0 and swallows it, and refuses 1. "below" is then
    // offered 1 alone and claims it without swallowing, so touch 1 also goes on to "all".
    send(Code::BEGAN, {t0, t1});
    EXPECT_EQ(take(), (Log{"above:began:0", "above:began:1", "below:began:1", "all:began:[1]"}));
    // The swallowing holds for later phases too: the end of touch 0 stops at "above", while that
    // of touch 1 reaches "below" and then "all".
    send(Code::ENDED, {t0, t1});
    EXPECT_EQ(take(), (Log{"above:ended:0", "below:ended:1", "all:ended:[1]"}));
}

// Same rule without a multi-touch listener behind the nodes. "above" claims and swallows both
// touches, so "below" must not appear in the log at all.
TEST_F(SceneDispatchTest, WithOnlySingleTouchListenersTheWalkStillStopsAtTheSwallower)
{
    listenOne(addNode(scene, "below"), "below");
    listenOne(addNode(scene, "above"), "above", true);
    Touch* t0 = newTouch(0);
    Touch* t1 = newTouch(1);
    send(Code::BEGAN, {t0, t1});
    EXPECT_EQ(take(), (Log{"above:began:0", "above:began:1"}));
}

TEST_F(SceneDispatchTest, StoppingATouchEventEndsItsDelivery)
{
    listenAll(nullptr, "all", 1);
    listenOne(addNode(scene, "below"), "below");
    auto* stopper = EventListenerTouchOneByOne::create();
    // The callback returns false, so nothing is claimed or swallowed and the silence afterwards
    // comes from stopPropagation() alone.
    stopper->onTouchBegan = [this](Touch*, Event* event) {
        log.push_back("stopper");
        event->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(stopper, addNode(scene, "top"));
    // The stop ends the whole event and not just the current touch: touch 1 is not even offered to
    // the stopper, so its name is logged once instead of twice.
    send(Code::BEGAN, {newTouch(0), newTouch(1)});
    EXPECT_EQ(take(), Log{"stopper"});
}

TEST_F(SceneDispatchTest, NodesHearTouchesOnlyThroughCamerasTheyAreMaskedFor)
{
    Node* hidden = addNode(scene, "hidden");
    Node* shown = addNode(scene, "shown");
    // Masks 2 and 3 differ in the lowest bit only. The default camera is expected to match 3 and
    // not 2, so it hands touches to "shown" but not to "hidden".
    hidden->setCameraMask(2);
    shown->setCameraMask(3);
    listenOne(hidden, "hidden");
    std::vector<gx::Camera*> visiting;
    auto* probe = EventListenerTouchOneByOne::create();
    // The visiting camera is recorded from inside the callback, since it is set during delivery
    // and null again once the event is through. One entry per call also counts how often the probe
    // was reached.
    probe->onTouchBegan = [&](Touch*, Event*) {
        visiting.push_back(gx::Camera::getVisitingCamera());
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(probe, shown);

    send(Code::BEGAN, {newTouch(0)});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(visiting, std::vector<gx::Camera*>{scene->getDefaultCamera()});
    EXPECT_EQ(gx::Camera::getVisitingCamera(), nullptr);

    // An invisible camera hands out nothing.
    scene->getDefaultCamera()->setVisible(false);
    send(Code::BEGAN, {newTouch(1)});
    // The one entry left from touch 0 is still the only one, so touch 1 did not reach the probe.
    EXPECT_EQ(visiting.size(), 1u);
}

// The listeners that hear a touch event are settled for its whole length: a removed one falls
// silent at once, while a new one has to wait for the next event.
TEST_F(SceneDispatchTest, ListenersAddedOrRemovedDuringATouchWaitForTheNextTouchEvent)
{
    Node* below = addNode(scene, "below");
    Node* above = addNode(scene, "above");
    EventListenerTouchOneByOne* victim = listenOne(below, "victim");
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("adder");
        // `victim` also serves as a flag that lets the swap happen once. For touch 1, and later
        // for touch 2, it is null, so no second "added" listener is registered.
        if (victim) {
            dispatcher->removeEventListener(victim);
            victim = nullptr;
            listenOne(below, "added");
        }
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(adder, above);

    // Both touches travel in one event. The swap happens at touch 0, so neither the removed
    // "victim" nor the new "added" may hear touch 0 or touch 1.
    send(Code::BEGAN, {newTouch(0), newTouch(1)});
    EXPECT_EQ(take(), (Log{"adder", "adder"}));
    send(Code::BEGAN, {newTouch(2)});
    EXPECT_EQ(take(), (Log{"adder", "added:began:2"}));
}

// A listener that does not hear a touch's end (paused, disabled, or the
// dispatcher off) must not keep the touch once it is gone.
TEST_F(SceneDispatchTest, AFinishedTouchLeavesEveryClaimedList)
{
    enum class Miss { Paused, Disabled, DispatcherOff };
    // Every pass uses a new node, listener and touch, so a claim left over from one way of missing
    // the end cannot show up in the next.
    for (Miss miss : {Miss::Paused, Miss::Disabled, Miss::DispatcherOff}) {
        SCOPED_TRACE(static_cast<int>(miss));
        Node* node = addNode(scene, "node");
        EventListenerTouchOneByOne* claimer = listenOne(node, "claimer");

        // Made by hand instead of with newTouch(), because the test has to release the touch
        // itself midway and TearDown() would release it a second time.
        auto* touch = new Touch();
        touch->updatePoint(0, 1, 1);
        send(Code::BEGAN, {touch});
        ASSERT_EQ(claimer->getClaimedTouches(), std::vector<Touch*>{touch});
        // A clone takes over the claimed touches but is not registered, so no event can clear its
        // list. It must still lose the touch when the touch is destroyed.
        EventListenerTouchOneByOne* copyWithClaim = claimer->clone();
        ASSERT_EQ(copyWithClaim->getClaimedTouches(), std::vector<Touch*>{touch});

        // Each branch makes the listener miss the end at a different level: through its node,
        // through its own switch, or because the dispatcher delivers nothing.
        switch (miss) {
        case Miss::Paused:
            node->pause();
            break;
        case Miss::Disabled:
            claimer->setEnabled(false);
            break;
        case Miss::DispatcherOff:
            dispatcher->setEnabled(false);
            break;
        }
        send(Code::ENDED, {touch});
        // Unheard: the claim is still there...
        EXPECT_EQ(claimer->getClaimedTouches(), std::vector<Touch*>{touch});
        // ...until the view lets the touch go.
        touch->release();
        // `touch` dangles from here on. Had either list kept the pointer, a later event could meet
        // freed memory or mistake a new touch at the same address for a claimed one.
        EXPECT_TRUE(claimer->getClaimedTouches().empty());
        EXPECT_TRUE(copyWithClaim->getClaimedTouches().empty());

        // Needed after the DispatcherOff pass, or later events would go unheard. After the other
        // two it changes nothing.
        dispatcher->setEnabled(true);
        node->removeFromParent();
        take();
    }
}

}  // namespace event_dispatcher_touch_test
