/*
 * Switches the director's statistics display on and off and looks for its ink in the 160 by 80
 * pixel region at the origin, which must be empty before and after.
 */
#include <gtest/gtest.h>

#include "text/LabelFixture.h"

namespace stats_display_test {

using gxtest::Frame;
using gxtest::Pixel;

class StatsDisplayTest : public gxtest::LabelSceneTest {};

TEST_F(StatsDisplayTest, ShowsInTheBottomLeftCornerWhenSwitchedOn)
{
    const auto cornerInk = [](const Frame& frame) {
        return frame.inkIn(0, 0, 160, 80, [](const Pixel& p) { return p.r > 96; });
    };
    EXPECT_TRUE(cornerInk(draw()).empty());

    director->setDisplayStats(true);
    Frame frame;
    for (int i = 0; i < 3; ++i)
        frame = draw();
    const Frame::Box ink = cornerInk(frame);
    ASSERT_FALSE(ink.empty());
    // Three lines of 32-pixel cells, 22 pixels apart.
    EXPECT_LE(ink.bottom, 12);
    // The third line starts at 2 * 22 = 44, and the ink must reach at least 8 pixels into it.
    EXPECT_GE(ink.top, 44 + 8);

    // A frame of more than half a second refreshes the rate.
    frame = draw();
    // The loop is stepped by hand to choose the 0.6 s, hence the separate read-back.
    const Frame later = [&] {
        director->mainLoop(0.6f);
        Frame f;
        f.width = kWidth;
        f.height = kHeight;
        f.pixels = gxtest::GLTestContext::readRect(0, 0, kWidth, kHeight);
        return f;
    }();
    EXPECT_NE(frame.pixels, later.pixels);

    director->setDisplayStats(false);
    EXPECT_TRUE(cornerInk(draw()).empty());
}

}  // namespace stats_display_test
