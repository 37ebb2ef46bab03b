/*
 * Pins down the order, timing and ownership rules of the event dispatcher by letting listeners
 * write their names to a log. Listeners run by ascending priority, and changes made inside a
 * callback are held back: a removed listener is skipped at once but let go only when the outermost
 * dispatch ends, and an added one waits until then to be reached. Reference counts taken before
 * and after show that the dispatcher drops exactly the reference it took. The callbacks may
 * therefore remove themselves, others or everything while events are being delivered.
 */
#include "foundation/EventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/EventCustom.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/ReleasePool.h"

namespace event_dispatcher_test {

using gx::EventCustom;
using gx::EventDispatcher;
using gx::EventListenerCustom;

class EventDispatcherTest : public ::testing::Test {
protected:
    // A disabled dispatcher drops events, so it is enabled before the tests run.
    void SetUp() override { dispatcher.setEnabled(true); }
    void TearDown() override
    {
        // The listeners capture the fixture, so they are taken out of the dispatcher first;
        // clearing the pool then drops the references left from creating them.
        dispatcher.removeAllEventListeners();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // The returned pointer is not owned by the caller. The pool and the dispatcher hold the
    // listener, so a test that reads it after both have let go must retain it first.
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
    // This call takes no priority. Although registered last, the listener runs after -1 and before
    // 2.
    dispatcher.addCustomEventListener("ping", [this](EventCustom* event) {
        log.push_back("custom:" + event->getEventName() + ":" + static_cast<const char*>(event->getUserData()));
    });

    char data[] = "data";
    dispatcher.dispatchCustomEvent("ping", data);
    // The two listeners at priority 2 keep the order in which they were added, and the one for
    // pong is not called.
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
    // One entry, not two: the event sent while disabled was dropped rather than kept for later.
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST_F(EventDispatcherTest, AListenerWithoutCallbackIsRefused)
{
    EventListenerCustom* listener = dispatcher.addCustomEventListener("ping", nullptr);
    // A refused listener is still returned, so a caller has to check isRegistered and not the
    // pointer.
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);  // the pool's only
}

TEST_F(EventDispatcherTest, ListenersRemovedOrAddedDuringADispatchWaitForTheNextOne)
{
    EventListenerCustom* second = nullptr;
    // Captures by reference because second is assigned only after this listener has been created.
    EventListenerCustom* first = EventListenerCustom::create("ping", [&](EventCustom*) {
        log.push_back("first");
        dispatcher.removeEventListener(second);
        listen("ping", "added", 3);
    });
    dispatcher.addEventListenerWithFixedPriority(first, 1);
    second = listen("ping", "second", 2);
    second->retain();
    // Three references at this point: the pool's, the dispatcher's and the test's.
    const unsigned int held = second->getReferenceCount();

    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_FALSE(second->isRegistered());
    EXPECT_EQ(second->getReferenceCount(), held - 1);  // the dispatcher let go
    second->release();

    log.clear();
    // Otherwise the second dispatch would run it again and add yet another listener.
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


TEST_F(EventDispatcherTest, DisabledListenersAreSkippedAndBadRegistrationsRefused)
{
    EventListenerCustom* off = listen("ping", "off", 1);
    // Disabling keeps the registration and only skips the listener during delivery.
    off->setEnabled(false);
    listen("ping", "on", 2);

    // Priority 0 is the mark of scene-graph listeners; a registered listener
    // is not registered twice.
    EventListenerCustom* zero = EventListenerCustom::create("ping", [this](EventCustom*) { log.push_back("zero"); });
    dispatcher.addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    dispatcher.addEventListenerWithFixedPriority(off, 3);
    // The refused second registration must leave the original priority of 1 as it was.
    EXPECT_EQ(off->getFixedPriority(), 1);
    // A scene-graph registration needs a node, so null is refused as well.
    dispatcher.addEventListenerWithSceneGraphPriority(zero, nullptr);
    EXPECT_FALSE(zero->isRegistered());

    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"on"});
}

TEST_F(EventDispatcherTest, OnlyTheOutermostDispatchAppliesChanges)
{
    EventListenerCustom* inner = listen("inner", "inner", 1);
    EventListenerCustom* outer = EventListenerCustom::create("outer", [&](EventCustom*) {
        log.push_back("outer");
        dispatcher.removeEventListener(inner);
        listen("inner", "added", 2);
        dispatcher.dispatchCustomEvent("inner");  // neither: one removed, one pending
        log.push_back("outer done");
    });
    dispatcher.addEventListenerWithFixedPriority(outer, 1);

    dispatcher.dispatchCustomEvent("outer");
    // By now the outer dispatch has applied both changes, so this one reaches the added listener
    // alone. Had the nested dispatch applied them, an entry would stand between outer and outer
    // done.
    dispatcher.dispatchCustomEvent("inner");
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer done", "added"}));
}

TEST_F(EventDispatcherTest, AListenerRemovedByItsOwnCallbackIsFreedAfterTheDispatch)
{
    // The callback holds a copy of this marker, so the weak pointer expires exactly when the
    // callback is destroyed.
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> alive = marker;
    EventListenerCustom* self = nullptr;
    self = EventListenerCustom::create("ping", [this, marker, &self](EventCustom*) {
        dispatcher.removeEventListener(self);
        // Uses the captured fixture after the removal. If removing freed the listener at once,
        // this line would read a destroyed closure.
        log.push_back("self");
    });
    dispatcher.addEventListenerWithFixedPriority(self, 1);
    listen("ping", "after", 2);
    // Leaves the callback's copy as the only owner.
    marker.reset();
    drain();  // the dispatcher holds the only reference

    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, (std::vector<std::string>{"self", "after"}));
    EXPECT_TRUE(alive.expired());

    log.clear();
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(log, std::vector<std::string>{"after"});
}

// Removing every listener of an id during a dispatch of another id: they are
// let go when that dispatch ends, not when their own id is dispatched next
// (which may never happen).
TEST_F(EventDispatcherTest, ListenersRemovedByIdDuringADispatchAreReleasedWhenItEnds)
{
    EventListenerCustom* quiet = listen("quiet", "quiet", 1);
    quiet->retain();
    const unsigned int held = quiet->getReferenceCount();
    EventListenerCustom* remover = EventListenerCustom::create("ping", [this](EventCustom*) {
        dispatcher.removeListenersWithId("quiet");
    });
    dispatcher.addEventListenerWithFixedPriority(remover, 1);

    dispatcher.dispatchCustomEvent("ping");
    EXPECT_FALSE(quiet->isRegistered());
    // Checked before quiet is dispatched, so the release can only have come from the end of the
    // ping dispatch.
    EXPECT_EQ(quiet->getReferenceCount(), held - 1);
    dispatcher.dispatchCustomEvent("quiet");
    EXPECT_TRUE(log.empty());
    quiet->release();
}

TEST_F(EventDispatcherTest, RemovingAndAddingAgainWithinADispatch)
{
    struct Case {
        const char* name;
        bool removeAgain;
        std::vector<std::string> next;
    };
    const Case cases[] = {
        {"removed then added", false, {"again"}},
        {"removed, added, removed", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EventListenerCustom* again = listen("ping", "again", 2);
        again->retain();
        // Runs under another event, so the changes to again are made while a dispatch is in
        // progress but its own id is not being delivered.
        EventListenerCustom* juggler = EventListenerCustom::create("juggle", [&](EventCustom*) {
            dispatcher.removeEventListener(again);
            // The removal is still pending when the listener is added again. The last call
            // decides: it ends up registered in the first case and not in the second.
            dispatcher.addEventListenerWithFixedPriority(again, 2);
            if (c.removeAgain)
                dispatcher.removeEventListener(again);
        });
        dispatcher.addEventListenerWithFixedPriority(juggler, 1);

        dispatcher.dispatchCustomEvent("juggle");
        dispatcher.dispatchCustomEvent("ping");
        EXPECT_EQ(log, c.next);
        EXPECT_EQ(again->isRegistered(), !c.removeAgain);

        // Empties the dispatcher between cases, so that the first case's listeners do not answer
        // the second case's events.
        dispatcher.removeAllEventListeners();
        drain();
        EXPECT_EQ(again->getReferenceCount(), 1u);  // only the test's: no reference lost or kept
        again->release();
    }
}

TEST_F(EventDispatcherTest, RemovingEverythingDuringADispatchSparesTheInternalEvents)
{
    // Registered under an id that clearing everything leaves alone, unlike ping.
    EventListenerCustom* recreated =
        EventListenerCustom::create("event_renderer_recreated", [this](EventCustom*) { log.push_back("recreated"); });
    dispatcher.addEventListenerWithFixedPriority(recreated, 1);
    EventListenerCustom* clearer = EventListenerCustom::create("ping", [this](EventCustom*) {
        log.push_back("clearer");
        dispatcher.removeAllEventListeners();
    });
    dispatcher.addEventListenerWithFixedPriority(clearer, 1);
    EventListenerCustom* later = listen("ping", "later", 2);
    later->retain();

    dispatcher.dispatchCustomEvent("ping");
    dispatcher.dispatchCustomEvent("ping");
    dispatcher.dispatchCustomEvent("event_renderer_recreated");
    // The later listener is skipped in the same dispatch that removed it, and the second ping
    // finds nobody. The exempt listener still answers.
    EXPECT_EQ(log, (std::vector<std::string>{"clearer", "recreated"}));
    drain();
    EXPECT_EQ(later->getReferenceCount(), 1u);
    later->release();
}

TEST_F(EventDispatcherTest, TheDispatcherReleasesEveryListenerItHoldsWhenDestroyed)
{
    // Created on the heap so that the test can choose when it is destroyed.
    auto* own = new EventDispatcher();
    EventListenerCustom* internal = EventListenerCustom::create("event_come_to_background", [](EventCustom*) {});
    EventListenerCustom* ordinary = EventListenerCustom::create("ping", [](EventCustom*) {});
    for (EventListenerCustom* listener : {internal, ordinary}) {
        // Lets the test read the listeners after the dispatcher is gone.
        listener->retain();
        own->addEventListenerWithFixedPriority(listener, 1);
    }
    own->removeAllEventListeners();
    EXPECT_TRUE(internal->isRegistered());
    EXPECT_FALSE(ordinary->isRegistered());

    // Drops the last reference to the dispatcher. Its destruction must also release the listener
    // that removeAllEventListeners spared.
    own->release();
    drain();
    for (EventListenerCustom* listener : {internal, ordinary}) {
        EXPECT_FALSE(listener->isRegistered());
        // With the pool cleared as well, the count of 1 is the test's own reference.
        EXPECT_EQ(listener->getReferenceCount(), 1u);
        listener->release();
    }
}

}  // namespace event_dispatcher_test
