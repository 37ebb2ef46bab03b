// Instant actions: show, hide and callbacks, alone and inside timelines.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionFixture.h"
#include "scene/actions/ActionInstant.h"

namespace action_instant_test {

using gx::CallFunc;
using gx::CallFuncN;
using gx::DelayTime;
using gx::Hide;
using gx::Node;
using gx::Sequence;
using gx::Show;
using gxtest::make;
using gxtest::Probe;
using Strings = std::vector<std::string>;

// Counts the calls of its member callbacks.
class Counter : public gx::Ref {
public:
    void hit() { ++hits; }
    void hitNode(Node* target) { nodes.push_back(target); }
    int hits = 0;
    // Plain pointers that are compared and not followed; they hold no reference to the nodes.
    std::vector<Node*> nodes;
};

// Callbacks through a selector target, which no create function sets.
class SelectorCall : public CallFunc {
public:
    // Sets both a function and a selector, so a test can tell which of them gets called. The
    // action comes back autoreleased, so a caller who keeps it past a drain must retain it or hand
    // it to a manager.
    static SelectorCall* create(gx::Ref* target, Callback callback, std::function<void()> function)
    {
        auto* action = new SelectorCall();
        action->initWithFunction(function);
        action->setSelector(target, callback);
        action->autorelease();
        return action;
    }
};

// The variant whose member callback receives the node. It sets no function, so the selector is all
// it has to call.
class SelectorCallN : public CallFuncN {
public:
    static SelectorCallN* create(gx::Ref* target, NodeCallback callback)
    {
        auto* action = new SelectorCallN();
        action->setSelector(target, callback);
        action->autorelease();
        return action;
    }
};

class ActionInstantTest : public gxtest::ActionTest {};

TEST_F(ActionInstantTest, ACallbackRunByItsNodeIsCalledOnceAtTheNextPass)
{
    // runAction() adds to the node's own manager; without this, step() would drive a manager that
    // does not hold the action.
    node->setActionManager(manager);
    node->onEnter();  // running: its actions are not paused
    int calls = 0;
    node->runAction(CallFunc::create([&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // A second pass shows that the finished action was removed and not just idle.
    step();
    EXPECT_EQ(calls, 1);
    node->onExit();
}

TEST_F(ActionInstantTest, ShowAndHideActWhereTheTimelineReachesThem)
{
    // Hidden first, so that the effect of Show can be seen.
    node->setVisible(false);
    run(Sequence::create(Show::create(), DelayTime::create(1.0f), Hide::create(), nullptr));
    // The first step counts no time, yet Show acts on it because it lies at progress 0.
    step(0.0f);
    EXPECT_TRUE(node->isVisible());
    for (int i = 0; i < 3; ++i) {
        step(0.25f);
        EXPECT_TRUE(node->isVisible()) << "step " << i;
    }
    step(0.25f);  // the delay completes
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // Dereferencing makes typeid look at the object's dynamic class, so this checks what was
    // really created and not the declared return type.
    EXPECT_EQ(typeid(*Show::create()->reverse()), typeid(Hide));
    EXPECT_EQ(typeid(*Hide::create()->reverse()), typeid(Show));
    EXPECT_EQ(typeid(*Show::create()->clone()), typeid(Show));
    EXPECT_EQ(typeid(*Hide::create()->clone()), typeid(Hide));
}

TEST_F(ActionInstantTest, EmptyCallbacksStillFinish)
{
    // Having nothing to call must not keep an action from completing, or it would stay on its
    // node.
    run(CallFunc::create(nullptr));
    run(CallFuncN::create(nullptr));
    run(CallFunc::create(nullptr)->clone());
    step();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionInstantTest, ACallbackWithNodeGetsTheNodeItRunsOnAlsoWhenCloned)
{
    std::vector<Node*> seen;
    CallFuncN* original = CallFuncN::create([&](Node* target) { seen.push_back(target); });
    run(original);
    step();
    Probe* other = make("other");
    run(original->clone(), other);
    run(original->reverse(), other);
    step();
    // Clone and reverse both keep the callback but not the node: each passes the target it was
    // started on.
    EXPECT_EQ(seen, std::vector<Node*>({node, other, other}));
}

TEST_F(ActionInstantTest, AReversedSequenceStillCallsItsCallbacks)
{
    run(Sequence::create(note("a"), DelayTime::create(0.5f), note("b"), nullptr)->reverse());
    step({0.0f, 0.5f});
    // The order is turned round while the callbacks stay the same: "b" runs at 0 and "a" once the
    // delay is over.
    EXPECT_EQ(log, Strings({"b", "a"}));
}

TEST_F(ActionInstantTest, TheActionIsDoneBeforeItsCallbackRuns)
{
    // Captured by reference and assigned when run() returns, which is before the pass that calls
    // the lambda.
    CallFunc* action = nullptr;
    bool doneInside = false;
    action = run(CallFunc::create([&] { doneInside = action->isDone(); }));
    EXPECT_FALSE(action->isDone());
    step();
    EXPECT_TRUE(doneInside);
    // Started again, it is not done until it acts again.
    action->startWithTarget(node);
    // The pass has removed the action from the manager, but it can still be used here because the
    // release pool has not been drained.
    EXPECT_FALSE(action->isDone());
}

TEST_F(ActionInstantTest, ASelectorTargetIsPreferredRetainedAndCopied)
{
    auto* counter = new Counter();
    bool functionCalled = false;
    // The cast to a pointer to a member of the base class is valid as long as the target really is
    // a Counter.
    SelectorCall* call = SelectorCall::create(counter, static_cast<CallFunc::Callback>(&Counter::hit),
                                              [&] { functionCalled = true; });
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    CallFunc* copy = call->clone();
    // One reference is the test's, one belongs to the action and one to its clone, so either
    // action may go first.
    EXPECT_EQ(counter->getReferenceCount(), 3u);
    run(call);
    run(copy);
    SelectorCallN* withNode =
        run(SelectorCallN::create(counter, static_cast<CallFuncN::NodeCallback>(&Counter::hitNode)));
    run(withNode->clone());
    step();
    EXPECT_EQ(counter->hits, 2);
    // The function was set as well, but the selector takes precedence in both the original and the
    // copy.
    EXPECT_FALSE(functionCalled);
    EXPECT_EQ(counter->nodes, std::vector<Node*>({node, node}));

    // Four actions hold the counter by now, two of each kind, so its count falls from 5 to the
    // test's own 1.
    drain();  // the actions go, and with them their references
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    counter->release();
}

}  // namespace action_instant_test
