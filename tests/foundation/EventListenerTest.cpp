/*
 * Checks the listener kinds against a bare dispatcher, without a director or a scene, so
 * registration here goes by fixed priority. The tests follow a listener from its state after
 * creation, through the check that decides whether the dispatcher accepts it, to the callback that
 * an event ends up in, and finally to its clones. Created listeners belong to the current release
 * pool and registration adds a reference, which several checks read from the reference count.
 * Events are built on the stack and dispatched directly, and callbacks write to a shared log or to
 * locals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/EventAcceleration.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventFocus.h"
#include "foundation/EventKeyboard.h"
#include "foundation/EventListenerAcceleration.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/EventListenerKeyboard.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/EventTouch.h"
#include "foundation/ReleasePool.h"
#include "foundation/Touch.h"

namespace event_listener_test {

using gx::Event;
using gx::EventListener;
using gx::EventListenerAcceleration;
using gx::EventListenerCustom;
using gx::EventListenerKeyboard;
using gx::EventListenerTouchAllAtOnce;
using gx::EventListenerTouchOneByOne;
using gx::EventKeyboard;
using gx::Touch;

class EventListenerTest : public ::testing::Test {
protected:
    // Callbacks run only while the dispatcher is enabled, so it is switched on here and not left
    // to its initial state.
    void SetUp() override { dispatcher.setEnabled(true); }
    void TearDown() override
    {
        // Removing the listeners gives back the references that registration took. Clearing the
        // pool afterwards drops the ones from create() and clone(), so no listener outlives its
        // test.
        dispatcher.removeAllEventListeners();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    gx::EventDispatcher dispatcher;
    std::vector<std::string> log;
};

TEST_F(EventListenerTest, EachKindHasItsTypeAndIdAndStartsUnregisteredAndEnabled)
{
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        const char* id;
    };
    // The last two rows pass no callback and must still yield a listener, since a missing callback
    // matters at registration and not at creation. A custom listener uses the event name it was
    // given as its id.
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__gx_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__gx_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__gx_keyboard"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__gx_acceleration"},
        {EventListenerCustom::create("my_event", nullptr), EventListener::Type::CUSTOM, "my_event"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.listener, nullptr);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerId(), c.id);
        EXPECT_FALSE(c.listener->isRegistered());
        // Not being registered is separate from being paused or disabled: a new listener is
        // neither of these and is ready to hear events once it is added.
        EXPECT_FALSE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getNode(), nullptr);
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
        EXPECT_EQ(c.listener->getReferenceCount(), 1u);  // the pool's
    }
}

// What each kind needs before the dispatcher accepts it.
TEST_F(EventListenerTest, TheDispatcherRefusesListenersWithoutTheirCallbacks)
{
    struct Case {
        const char* name;
        std::function<EventListener*()> make;
        // Used twice below: as the expected result of checkAvailable() and as whether the
        // dispatcher really takes the listener.
        bool accepted;
    };
    auto noTouch = [](Touch*, Event*) {};
    auto noTouches = [](const std::vector<Touch*>&, Event*) {};
    auto noKey = [](EventKeyboard::KeyCode, Event*) {};
    // A single-touch listener needs onTouchBegan, because later phases go only to listeners that
    // claimed the touch there. For the multi-touch and keyboard kinds one callback of the less
    // common sort is enough. Acceleration is the exception and is accepted with none.
    const Case cases[] = {
        {"one-by-one without callbacks", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one with only onTouchEnded",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchEnded = noTouch;
             return l;
         },
         false},
        {"one-by-one with onTouchBegan",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with only onTouchesCancelled",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = noTouches;
             return l;
         },
         true},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with only onKeyReleased",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = noKey;
             return l;
         },
         true},
        {"acceleration without a callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"custom without a callback", [] { return EventListenerCustom::create("e", nullptr); }, false},
        {"custom with a callback", [] { return EventListenerCustom::create("e", [](gx::EventCustom*) {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listener is made inside the loop, so each case starts with a new one holding just
        // the pool's reference.
        EventListener* listener = c.make();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.accepted);
        dispatcher.addEventListenerWithFixedPriority(listener, 1);
        EXPECT_EQ(listener->isRegistered(), c.accepted);
        // Acceptance adds the dispatcher's reference to the pool's, which makes 2. A refused
        // listener stays at 1, so refusing it must not leave a reference behind.
        EXPECT_EQ(listener->getReferenceCount(), c.accepted ? 2u : 1u);
    }
}

TEST_F(EventListenerTest, TheKeyboardListenerCallsTheCallbackOfTheKeysDirection)
{
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event*) {
        log.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    dispatcher.addEventListenerWithFixedPriority(listener, 1);

    // Only onKeyReleased is set: a pressed key calls nothing.
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_A, true);
    // The listener is registered and enabled, but it has no callback for this direction. The event
    // has to pass without calling the empty function or the one for released keys.
    dispatcher.dispatchEvent(&pressed);
    EXPECT_TRUE(log.empty());

    // Set after registration, and it takes effect with the next event, as the callback is looked
    // up when a key arrives. The same `pressed` event can therefore be sent again.
    listener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
        log.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    dispatcher.dispatchEvent(&pressed);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher.dispatchEvent(&released);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed " + std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_A)),
                                             "released " + std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK))}));
}

TEST_F(EventListenerTest, TheAccelerationListenerGetsTheSampleAndSurvivesAnEmptyCallback)
{
    // Priority 1 places the empty listener before the one with priority 2, so the event has to get
    // past it before the sample can arrive.
    auto* empty = EventListenerAcceleration::create(nullptr);
    dispatcher.addEventListenerWithFixedPriority(empty, 1);

    gx::Acceleration seen;
    // The sample is copied out, so the checks do not depend on how long the pointer handed to the
    // callback stays valid.
    auto* listener =
        EventListenerAcceleration::create([&](gx::Acceleration* acceleration, Event*) { seen = *acceleration; });
    dispatcher.addEventListenerWithFixedPriority(listener, 2);

    gx::Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    // Unlike the other three values, 9.81 has no exact float form. The exact comparison below
    // would fail if the sample were narrowed to float on its way.
    sample.z = 9.81;
    sample.timestamp = 12.5;
    gx::EventAcceleration event(sample);
    dispatcher.dispatchEvent(&event);  // the empty listener is skipped, not called
    EXPECT_EQ(seen.x, 0.25);
    EXPECT_EQ(seen.y, -1.0);
    EXPECT_EQ(seen.z, 9.81);
    EXPECT_EQ(seen.timestamp, 12.5);
}

TEST(EventFocusTest, CarriesTheWidgetsInTheirRoles)
{
    // The widgets are only carried, never read: any address serves.
    int losing = 0;
    int getting = 0;
    // Two separate variables give two different addresses, so an event that swapped the roles
    // would fail the checks.
    auto* lose = reinterpret_cast<gx::ui::Widget*>(&losing);
    auto* get = reinterpret_cast<gx::ui::Widget*>(&getting);
    gx::EventFocus event(lose, get);
    EXPECT_EQ(event.getType(), Event::Type::FOCUS);
    EXPECT_EQ(event.getWidgetLoseFocus(), lose);
    EXPECT_EQ(event.getWidgetGetFocus(), get);
}

TEST_F(EventListenerTest, ClonesCopyTheCallbacksButNotTheRegistration)
{
    // The original gets a swallow flag, priority 5 and a claimed touch, so every property the
    // clone keeps or drops differs from that of a new listener.
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("began");
        return true;
    };
    original->onTouchMoved = [this](Touch*, Event*) { log.push_back("moved"); };
    original->setSwallowTouches(true);
    dispatcher.addEventListenerWithFixedPriority(original, 5);

    // Claim a touch so that the clone starts with it.
    auto* touch = new Touch();
    touch->updatePoint(0, 1, 1);
    gx::EventTouch began;
    began.setEventCode(gx::EventTouch::EventCode::BEGAN);
    began.setTouches({touch});
    // onTouchBegan returns true, so this dispatch puts the touch on the original's claimed list.
    // It also logs "began", which is why the log is cleared further down.
    dispatcher.dispatchEvent(&began);
    ASSERT_EQ(original->getClaimedTouches(), std::vector<Touch*>{touch});

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches(), std::vector<Touch*>{touch});
    // The clone takes the callbacks, the swallow flag and the claims, but not the place in the
    // dispatcher: it is unregistered and its priority is 0, not 5.
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getFixedPriority(), 0);
    log.clear();
    // The clone's callbacks are called directly, as no dispatch would reach an unregistered
    // listener. The two entries show that both were copied.
    copy->onTouchBegan(touch, &began);
    copy->onTouchMoved(touch, &began);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "moved"}));

    // The other kinds.
    auto* custom = EventListenerCustom::create("named", [this](gx::EventCustom* e) { log.push_back(e->getEventName()); });
    EventListenerCustom* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(customCopy->getListenerId(), "named");
    EXPECT_TRUE(customCopy->checkAvailable());

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    // An empty lambda is enough for checkAvailable(), so a clone that lost its callback would be
    // told apart here.
    EXPECT_TRUE(keyboard->clone()->checkAvailable());

    auto* multi = EventListenerTouchAllAtOnce::create();
    multi->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    EventListenerTouchAllAtOnce* multiCopy = multi->clone();
    ASSERT_NE(multiCopy, nullptr);
    EXPECT_TRUE(static_cast<bool>(multiCopy->onTouchesEnded));

    // Released at the end because the original and its clone both list this touch, and the checks
    // above compare against its address.
    touch->release();
}

}  // namespace event_listener_test
