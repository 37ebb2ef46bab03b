// Components: the container's rules, and their life on a node.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SceneGraphFixture.h"
#include "scene/Component.h"
#include "scene/ComponentContainer.h"

namespace component_test {

using gx::Node;
using gxtest::Log;
using gxtest::make;
using gxtest::Probe;
using Strings = std::vector<std::string>;

// Records its hooks as "label.hook".
class TestComponent : public gx::Component {
public:
    // Returns an autoreleased component. The label only shows up in the log and falls back to the
    // name, so two components that share a name can still be told apart: create("b", &log,
    // "stranger") is found under "b" but logs as "stranger".
    static TestComponent* create(const std::string& name, Log* log, std::string label = "")
    {
        auto* component = new TestComponent(label.empty() ? name : std::move(label), log);
        component->setName(name);
        component->autorelease();
        return component;
    }
    // The destructor still writes through _log, so the log has to outlive the component.
    ~TestComponent() override { record("deleted"); }

    void setOwner(Node* owner) override
    {
        // Logged before the base class stores the new owner, so the line appears even if a later
        // step fails.
        record(owner ? "setOwner" : "setOwner(null)");
        Component::setOwner(owner);
    }
    void update(float dt) override
    {
        record("update");
        dts.push_back(dt);
        if (onUpdate) {
            // The callback runs from a local copy, so the closure stays alive even if the call
            // drops the last reference to this component. No member is touched after the call for
            // the same reason.
            auto call = onUpdate;
            call();
        }
    }
    void onEnter() override { record("onEnter"); }
    void onExit() override { record("onExit"); }
    void onAdd() override { record("onAdd"); }
    // The two spellings show whether the owner is still set when the hook runs. The tests expect
    // plain "onRemove", which fixes the order: onRemove first, setOwner(null) after it.
    void onRemove() override { record(getOwner() ? "onRemove" : "onRemove(no owner)"); }

    std::vector<float> dts;
    std::function<void()> onUpdate;

private:
    TestComponent(std::string label, Log* log) : _label(std::move(label)), _log(log) {}
    void record(const char* what) { _log->push_back(_label + "." + what); }

    std::string _label;
    // Borrowed from the fixture and not deleted here.
    Log* _log;
};

class ComponentTest : public gxtest::SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        node = make("node", &log);
        // The fixture's own reference keeps the node alive when drain() or frame() empties the
        // release pool in the middle of a test.
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        SceneGraphTest::TearDown();
    }

    Probe* node = nullptr;
};

TEST_F(ComponentTest, AFreshComponentIsEnabledUnnamedAndUnowned)
{
    TestComponent* component = TestComponent::create("", &log, "c");
    EXPECT_TRUE(component->isEnabled());
    EXPECT_EQ(component->getName(), "");
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_TRUE(component->init());
    EXPECT_TRUE(component->serialize(nullptr));
}

TEST_F(ComponentTest, ASecondComponentOfTheSameNameIsRefused)
{
    // The empty name is held to the same rule as a real one, so two unnamed components clash as
    // well.
    for (const char* name : {"layout", ""}) {
        SCOPED_TRACE(name);
        log.clear();
        Probe* owner = make("owner");
        TestComponent* first = TestComponent::create(name, &log, "first");
        TestComponent* second = TestComponent::create(name, &log, "second");
        EXPECT_TRUE(owner->addComponent(first));
        EXPECT_FALSE(owner->addComponent(second));
        EXPECT_EQ(owner->getComponent(name), first);
        EXPECT_EQ(first->getOwner(), owner);
        // The second is neither retained nor told anything.
        EXPECT_EQ(second->getReferenceCount(), 1u);
        EXPECT_EQ(second->getOwner(), nullptr);
        // Nothing labelled "second" may appear here, and the owner is set before onAdd, so the
        // hook can already use it.
        EXPECT_EQ(log, Strings({"first.setOwner", "first.onAdd"}));
        // Frees this pass's owner and components. What their destructors log is wiped by the
        // clear() at the top of the next pass.
        drain();
    }
}

TEST_F(ComponentTest, RemovalTellsTheComponentBeforeItLetsGo)
{
    node->addComponent(TestComponent::create("a", &log));
    node->addComponent(TestComponent::create("b", &log));
    drain();  // the container alone holds them
    log.clear();

    EXPECT_FALSE(node->removeComponent("missing"));
    EXPECT_TRUE(node->removeComponent("a"));
    // Taken out of the container first, then told, orphaned and released.
    EXPECT_EQ(log, Strings({"a.onRemove", "a.setOwner(null)", "a.deleted"}));
    EXPECT_EQ(node->getComponent("a"), nullptr);

    log.clear();
    // This component has the name "b" but was never added. Passing it to removeComponent takes out
    // the real "b", and the stranger itself logs nothing.
    TestComponent* stranger = TestComponent::create("b", &log, "stranger");
    // Removal by component goes by its name.
    EXPECT_TRUE(node->removeComponent(stranger));
    EXPECT_EQ(log, Strings({"b.onRemove", "b.setOwner(null)", "b.deleted"}));
    // No "b" is left in the container by now, so the same call finds nothing and returns false.
    EXPECT_FALSE(node->removeComponent(stranger));
}

TEST_F(ComponentTest, ComponentsFollowTheirNodeInAndOutOfTheRunningTree)
{
    TestComponent* component = TestComponent::create("c", &log);
    node->addComponent(component);
    log.clear();

    node->onEnter();
    frame(0.25f);
    frame(0.5f);
    node->onExit();
    frame(0.5f);  // paused with its node
    // Entering and leaving, the node comes before its component; within a frame the component's
    // update comes before the node's. The third frame adds no line, because the node has left the
    // running tree.
    EXPECT_EQ(gxtest::only(log, {"onEnter", "onExit", "update"}),
              Strings({"node.onEnter", "c.onEnter", "c.update", "node.update", "c.update", "node.update",
                       "node.onExit", "c.onExit"}));
    EXPECT_EQ(component->dts, std::vector<float>({0.25f, 0.5f}));

    // Two components, one per-frame update of the node.
    node->addComponent(TestComponent::create("d", &log));
    node->onEnter();
    log.clear();
    frame(0.25f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "node.update"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c.update"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "d.update"), 1);
    node->onExit();
}

TEST_F(ComponentTest, RemovingAllComponentsAlsoStopsTheNodesOwnUpdate)
{
    node->onEnter();
    node->scheduleUpdate();
    node->addComponent(TestComponent::create("c", &log));
    frame();
    // The explicit scheduleUpdate() and the one that comes with a component do not add up: the
    // node is updated once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "node.update"), 1);

    log.clear();
    node->removeAllComponents();
    // The frame drained the release pool: the container held the last
    // reference.
    EXPECT_EQ(log, Strings({"c.onRemove", "c.setOwner(null)", "c.deleted"}));
    frame();
    // The node had asked for its own update before the component came, and removing all components
    // cancels that too.
    EXPECT_EQ(std::count(log.begin(), log.end(), "node.update"), 0);

    // An emptied container leaves the update alone.
    node->scheduleUpdate();
    node->addComponent(TestComponent::create("d", &log));
    node->removeComponent("d");
    node->removeAllComponents();
    log.clear();
    frame();
    // removeComponent("d") had already emptied the container, so removeAllComponents() found
    // nothing to remove and the scheduled update survived.
    EXPECT_EQ(std::count(log.begin(), log.end(), "node.update"), 1);
    node->onExit();
}

TEST_F(ComponentTest, TheOwnerOutlivesAStepThatDropsItsLastOtherReference)
{
    Node* owner = Node::create();
    owner->retain();
    TestComponent* component = TestComponent::create("c", &log);
    owner->addComponent(component);
    drain();  // only this test holds the owner, only the owner the component
    // The callback gives up the last reference to the owner while owner->update() is still
    // running. "released" is logged before "c.onRemove", which shows that the owner's destruction
    // waits until the step is over.
    component->onUpdate = [&] {
        owner->release();
        log.push_back("released");
    };
    log.clear();

    // Both owner and component are gone when this returns, so from here on only the log may be
    // read.
    owner->update(0.1f);
    // The owner went after the step, its destructor removing the component.
    EXPECT_EQ(log, Strings({"c.update", "released", "c.onRemove", "c.setOwner(null)", "c.deleted"}));
}

TEST_F(ComponentTest, TheContainerOnItsOwn)
{
    // A second container beside the one inside the node. It names the node as owner, but its hooks
    // are driven by hand here, without any frame.
    gx::ComponentContainer container(node);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_FALSE(container.add(nullptr));
    TestComponent* a = TestComponent::create("a", &log);
    EXPECT_TRUE(container.add(a));
    EXPECT_FALSE(container.isEmpty());
    EXPECT_EQ(container.get("a"), a);
    EXPECT_EQ(container.get("b"), nullptr);
    container.visit(0.5f);
    EXPECT_EQ(a->dts, std::vector<float>({0.5f}));
    container.onEnter();
    container.onExit();
    container.removeAll();
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(gxtest::only(log, {"onEnter", "onExit", "onRemove"}), Strings({"a.onEnter", "a.onExit", "a.onRemove"}));
}

}  // namespace component_test
