#include "foundation/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/EventCustom.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/ReleasePool.h"

namespace {

using gx::EventCustom;
using gx::EventDispatcher;
using gx::EventListenerCustom;

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { dispatcher.setEnabled(true); }
    void TearDown() override
    {
        dispatcher.removeAllEventListeners();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    EventListenerCustom* listen(const std::string& event, const std::string& name, int priority)
    {
        EventListenerCustom* listener =
            EventListenerCustom::create(event, [this, name](EventCustom*) { log.push_back(name); });
        dispatcher.addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    EventDispatcher dispatcher;
    std::vector<std::string> log;
};

TEST_F(EventDispatcherTest, CustomEventsReachTheirNameInPriorityOrder)
{
    listen("ping", "p2", 2);
    listen("ping", "m1", -1);
    listen("ping", "p2-second", 2);
    listen("pong", "other", 1);
    dispatcher.addCustomEventListener("ping", [this](EventCustom* event) {
        log.push_back("custom:" + event->getEventName() + ":" + static_cast<const char*>(event->getUserData()));
    });

    char data[] = "data";
    dispatcher.dispatchCustomEvent("ping", data);
    EXPECT_EQ(log, (std::vector<std::string>{"m1", "custom:ping:data", "p2", "p2-second"}));
}

TEST_F(EventDispatcherTest, ADisabledDispatcherDropsEvents)
{
    listen("ping", "a", 1);
    dispatcher.setEnabled(false);
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_TRUE(log.empty());
    dispatcher.setEnabled(true);
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST_F(EventDispatcherTest, AListenerWithoutCallbackIsRefused)
{
    EventListenerCustom* listener = dispatcher.addCustomEventListener("ping", nullptr);
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);  // the pool's only
}

TEST_F(EventDispatcherTest, ListenersRemovedOrAddedDuringADispatchWaitForTheNextOne)
{
    EventListenerCustom* second = nullptr;
    EventListenerCustom* first = EventListenerCustom::create("ping", [&](EventCustom*) {
        log.push_back("first");
        dispatcher.removeEventListener(second);
        listen("ping", "added", 3);
    });
    dispatcher.addEventListenerWithFixedPriority(first, 1);
    second = listen("ping", "second", 2);
    second->retain();
    const unsigned int held = second->getReferenceCount();

    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_FALSE(second->isRegistered());
    EXPECT_EQ(second->getReferenceCount(), held - 1);  // the dispatcher let go
    second->release();

    log.clear();
    dispatcher.removeEventListener(first);
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"added"});
}

TEST_F(EventDispatcherTest, AStoppedEventReachesNoLaterListener)
{
    EventListenerCustom* stopper =
        EventListenerCustom::create("ping", [this](EventCustom* event) {
            log.push_back("stopper");
            event->stopPropagation();
        });
    dispatcher.addEventListenerWithFixedPriority(stopper, 1);
    listen("ping", "later", 2);
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"stopper"});
}

}  // namespace
