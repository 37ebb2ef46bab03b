/*
 * Checks that a type record built as gx::ObjectFactory::TInfo can be looked up by its name, and
 * that gx::ScriptBridgeRegistry passes node events, action events and final releases on to the
 * installed script engine. The bridge tests install a RecordingEngine, which writes what it is
 * told into the fixture's log, and then compare the whole log, so an extra or misplaced call fails
 * too. Factory and registry are both process-wide: the factory tests use type names of their own,
 * and the bridge fixture destroys the registry after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RefProbe.h"
#include "foundation/ObjectFactory.h"
#include "foundation/ScriptBridge.h"

using gxtest::RefProbe;

namespace object_factory_test {

gx::Ref* createFirst()
{
    return (new RefProbe("first"))->autorelease();
}

gx::Ref* createSecond()
{
    return (new RefProbe("second"))->autorelease();
}

// Registered before main, the way the widget classes register.
const gx::ObjectFactory::TInfo s_staticRegistration("FactoryTestWidget", &createFirst);

TEST(ObjectFactoryTest, StaticRegistrationIsThereBeforeMain)
{
    const auto* info = gx::ObjectFactory::getInstance()->findType("FactoryTestWidget");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->typeName, "FactoryTestWidget");
    EXPECT_EQ(info->createFunction, &createFirst);
    // A record made from a plain function pointer leaves the function object empty.
    EXPECT_FALSE(info->createFunctionObject);
    EXPECT_EQ(gx::ObjectFactory::getInstance()->findType("Unknown"), nullptr);
}

TEST(ObjectFactoryTest, FirstRegistrationWins)
{
    {
        // Constructing a TInfo is what registers it. Both records are gone at the closing brace,
        // before the lookup below.
        gx::ObjectFactory::TInfo first("FactoryTestTwice", &createFirst);
        gx::ObjectFactory::TInfo second("FactoryTestTwice", &createSecond);
        EXPECT_EQ(second.createFunction, &createSecond);  // the record itself keeps its own
    }
    // The factory keeps its own copy of the first record.
    const auto* info = gx::ObjectFactory::getInstance()->findType("FactoryTestTwice");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->createFunction, &createFirst);
}

// ---- Script bridge --------------------------------------------------------

// A script engine that records what it is told.
class RecordingEngine : public gx::ScriptEngineInterface {
public:
    RecordingEngine(int kind, std::vector<std::string>* calls) : _kind(kind), _calls(calls) {}
    // Still writes to the log, so the log has to outlive the engine.
    ~RecordingEngine() override { _calls->push_back("engine deleted"); }

    int scriptKind() const override { return _kind; }
    void dropScriptObject(gx::Ref*) override { _calls->push_back("drop"); }
    // The event type decides which struct data points to, so it is checked before each cast. Other
    // types are logged without a code. A node event with action code 1 becomes "event 0 code 1".
    int deliverEvent(gx::ScriptEvent* event) override
    {
        std::string call = "event " + std::to_string(static_cast<int>(event->type));
        if (event->type == gx::ScriptEventType::NODE_EVENT) {
            auto* data = static_cast<gx::ScriptNodeEventData*>(event->data);
            call += " code " + std::to_string(*data->actionCode);
        } else if (event->type == gx::ScriptEventType::ACTION_EVENT) {
            auto* data = static_cast<gx::ScriptActionEventData*>(event->data);
            call += " code " + std::to_string(*data->eventCode);
        }
        _calls->push_back(call);
        return result;
    }
    // Logs the change as well as storing it, so a test can tell a mark that was cleared from one
    // that was left alone.
    void markCalledFromScript(bool called) override
    {
        _calls->push_back(called ? "mark true" : "mark false");
        calledFromScript = called;
    }
    bool wasCalledFromScript() const override { return calledFromScript; }
    void unpinObject(gx::Ref*) override { _calls->push_back("unpin"); }

    // Returned by each deliverEvent. Tests change it to see what the senders make of it: 1 becomes
    // true, 0 becomes false.
    int result = 1;
    bool calledFromScript = false;

private:
    int _kind;
    std::vector<std::string>* _calls;
};

class ScriptBridgeTest : public ::testing::Test {
protected:
    // Deletes the installed engine while the calls member it writes to is still alive.
    void TearDown() override { gx::ScriptBridgeRegistry::destroyInstance(); }

    // The registry owns the engine, so the returned pointer is good only until the next install or
    // destroyInstance.
    RecordingEngine* install(int kind)
    {
        auto* engine = new RecordingEngine(kind, &calls);
        gx::ScriptBridgeRegistry::getInstance()->setScriptEngine(engine);
        return engine;
    }

    std::vector<std::string> calls;
};

TEST_F(ScriptBridgeTest, WithoutAnEngineEverySendIsANoOp)
{
    // Makes sure that the release below starts with no registry at all.
    gx::ScriptBridgeRegistry::destroyInstance();
    (new RefProbe())->release();  // creates the empty holder, nothing else
    auto* registry = gx::ScriptBridgeRegistry::getInstance();
    EXPECT_EQ(registry->getScriptEngine(), nullptr);
    EXPECT_EQ(registry->getScriptKind(), gx::SCRIPT_KIND_NONE);

    RefProbe node;
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendNodeEvent(&node, gx::SCRIPT_NODE_ON_ENTER));
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendNodeEventFromOverride(&node, gx::SCRIPT_NODE_ON_EXIT));
    // This send returns an int and not a bool, so having no engine shows as 0.
    EXPECT_EQ(gx::ScriptBridgeRegistry::sendNodeEventUnchecked(&node, gx::SCRIPT_NODE_CLEANUP), 0);
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendActionEvent(&node, 0, nullptr));
    gx::ScriptEvent restart{gx::ScriptEventType::RESTART, nullptr};
    EXPECT_EQ(gx::ScriptBridgeRegistry::sendEvent(&restart), 0);
}

TEST_F(ScriptBridgeTest, ReleaseToZeroTellsAnEngineOfKind2)
{
    install(gx::SCRIPT_KIND_2);
    (new RefProbe())->release();
    // Kind 2 is told although the probe never got a script id, and the unpin comes before the
    // drop.
    EXPECT_EQ(calls, (std::vector<std::string>{"unpin", "drop"}));
}

TEST_F(ScriptBridgeTest, AnEngineOfKind1HearsOnlyOfObjectsWithAScriptId)
{
    install(gx::SCRIPT_KIND_1);
    (new RefProbe())->release();
    EXPECT_TRUE(calls.empty());

    auto* bound = new RefProbe();
    // With id 5 the release is reported, but as a drop alone, without the unpin that kind 2 gets.
    bound->setScriptId(5);
    bound->release();
    EXPECT_EQ(calls, (std::vector<std::string>{"drop"}));
}

TEST_F(ScriptBridgeTest, NodeEventsRespectTheCalledFromScriptMark)
{
    RecordingEngine* engine = install(gx::SCRIPT_KIND_2);
    RefProbe node;

    EXPECT_TRUE(gx::ScriptBridgeRegistry::sendNodeEvent(&node, gx::SCRIPT_NODE_ON_ENTER));
    engine->result = 0;
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendNodeEventFromOverride(&node, gx::SCRIPT_NODE_ON_EXIT));
    // The result of 0 changed only the return value; the exit event was still delivered and
    // logged.
    EXPECT_EQ(calls, (std::vector<std::string>{"event 0 code 0", "event 0 code 1"}));
    calls.clear();

    // Called from the script: the base hook clears the mark, the override
    // hook leaves it; neither sends anything.
    engine->calledFromScript = true;
    // With a result of 1 a delivered event would return true, so the two false values below come
    // from the mark.
    engine->result = 1;
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendNodeEventFromOverride(&node, gx::SCRIPT_NODE_CLEANUP));
    EXPECT_TRUE(engine->calledFromScript);
    EXPECT_FALSE(gx::ScriptBridgeRegistry::sendNodeEvent(&node, gx::SCRIPT_NODE_CLEANUP));
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(calls, (std::vector<std::string>{"mark false"}));
    calls.clear();

    // The mark is clear again, so events get through. A result of 7 shows that the unchecked send
    // hands the number back as it is, while sendActionEvent turns it into true.
    engine->result = 7;
    EXPECT_EQ(gx::ScriptBridgeRegistry::sendNodeEventUnchecked(&node, gx::SCRIPT_NODE_ON_EXIT_TRANSITION_DID_START), 7);
    EXPECT_TRUE(gx::ScriptBridgeRegistry::sendActionEvent(&node, 2, nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"event 0 code 3", "event 12 code 2"}));
}

TEST_F(ScriptBridgeTest, DestroyingTheRegistryDeletesTheEngine)
{
    install(gx::SCRIPT_KIND_1);
    EXPECT_EQ(gx::ScriptBridgeRegistry::getInstance()->getScriptKind(), gx::SCRIPT_KIND_1);
    install(gx::SCRIPT_KIND_2);  // replaces (and deletes) the first
    EXPECT_EQ(calls, (std::vector<std::string>{"engine deleted"}));
    gx::ScriptBridgeRegistry::destroyInstance();
    EXPECT_EQ(calls, (std::vector<std::string>{"engine deleted", "engine deleted"}));
    // getInstance makes a new registry here, and it starts without an engine.
    EXPECT_EQ(gx::ScriptBridgeRegistry::getInstance()->getScriptEngine(), nullptr);
}

}  // namespace object_factory_test
