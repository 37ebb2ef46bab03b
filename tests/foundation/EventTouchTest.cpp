// The event records and the touch with its conversion to GL coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Director.h"
#include "foundation/Event.h"
#include "foundation/EventCustom.h"
#include "foundation/EventTouch.h"
#include "foundation/ReleasePool.h"
#include "foundation/Touch.h"
#include "platform/GLView.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"

namespace event_touch_test {

using gx::Director;
using gx::Touch;
using gx::Vec2;

// A default-built touch event already reads as a running BEGAN event with no touches and no
// target. stopPropagation only has to flip the flag that isStopped reports, and nothing needs to
// be dispatched for that.
TEST(EventTest, EventsStartRunningWithoutTargetAndCarryTheirData)
{
    gx::EventTouch touchEvent;
    EXPECT_EQ(touchEvent.getType(), gx::Event::Type::TOUCH);
    EXPECT_EQ(touchEvent.getEventCode(), gx::EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(touchEvent.getTouches().empty());
    EXPECT_FALSE(touchEvent.isStopped());
    EXPECT_EQ(touchEvent.getCurrentTarget(), nullptr);
    touchEvent.stopPropagation();
    EXPECT_TRUE(touchEvent.isStopped());

    // The name is a variable, not a literal, so that it can change after construction. An event
    // holding a reference to it would report "changed" further down.
    std::string name = "director_after_draw";
    gx::EventCustom custom(name);
    name = "changed";  // the event keeps its own copy
    EXPECT_EQ(custom.getType(), gx::Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "director_after_draw");
    EXPECT_EQ(custom.getUserData(), nullptr);
    int data = 0;
    custom.setUserData(&data);
    EXPECT_EQ(custom.getUserData(), &data);
}

TEST(TouchTest, TheFirstPointIsAlsoTheStartAndThePreviousPoint)
{
    Touch touch;
    EXPECT_EQ(touch.getId(), 0);
    EXPECT_EQ(touch.getLocationInView(), Vec2::ZERO);
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);

    // The first point fills the previous and start positions too. Had they stayed at zero, the
    // first movement would look like a jump of (10, 20).
    touch.updatePoint(4, 10, 20, 0.5f, 1.0f);
    EXPECT_EQ(touch.getId(), 4);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_EQ(touch.getMaxForce(), 1.0f);

    // The force arguments are left out here, and the force reads 0 again instead of keeping 0.5.
    // Previous moves on to the last point, while start stays at the first one.
    touch.updatePoint(4, 15, 25);
    EXPECT_EQ(touch.getLocationInView(), Vec2(15, 25));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
}

using gxtest::TestGLView;

// A director with a 1334 x 750 view under the 2-D projection.
class TouchLocationTest : public gxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it must be called explicitly, and before the
        // view and the projection are set.
        gxtest::DirectorFixture::SetUp();
        setView(1334, 750);
        director->setProjection(Director::Projection::TwoD);
    }
};

// The tolerance is absolute. Near 750 neighbouring floats lie about 6e-5 apart, so 1e-3 leaves
// room for rounding.
void expectNear(const Vec2& actual, const Vec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(TouchLocationTest, LocationsAreInGLCoordinatesWithYUp)
{
    Touch touch;
    touch.updatePoint(0, 10, 20);
    expectNear(touch.getDelta(), Vec2::ZERO);  // the first event of a finger
    // The view counts y downwards, GL counts it upwards: 750 - 20 = 730, while x stays 10.
    expectNear(touch.getLocation(), Vec2(10, 730));

    touch.updatePoint(0, 15, 20);
    expectNear(touch.getLocation(), Vec2(15, 730));
    expectNear(touch.getPreviousLocation(), Vec2(10, 730));
    // The delta is location minus previous location: (15, 730) - (10, 730).
    expectNear(touch.getDelta(), Vec2(5, 0));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));

    // The view's top left corner lies at the full height in GL coordinates.
    touch.updatePoint(0, 0, 0);
    expectNear(touch.getLocation(), Vec2(0, 750));
}

}  // namespace event_touch_test
