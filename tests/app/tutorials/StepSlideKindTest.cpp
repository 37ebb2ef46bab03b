// The code-typing slide: bars that shrink one after another from the left,
// their place, size, colour and timing, the cursor that then blinks, the
// previous background over the preview and the fade-in afterwards.
#include <gtest/gtest.h>

#include "StepsFixture.h"
#include "core/Global.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"

namespace step_slide_kind_test {

using stepstest::dict;
using stepstest::V;

class SlideKindTest : public stepstest::StepsTest {
protected:
    gx::ValueMap slide(std::initializer_list<std::pair<const char*, gx::Value>> keys)
    {
        gx::ValueMap a = dict(keys);
        a["aniType"] = V("slideAndCursor");
        a["count"] = V(1);
        return a;
    }

    // Whether the cursor blinks between two times (it changes visibility).
    bool blinksBetween(float from, float to)
    {
        runUntil(from);
        gx::Sprite* cursor = sprite(10005);
        const bool first = cursor->isVisible();
        for (float t = from; t < to; t += 0.1f) {
            runUntil(t);
            if (cursor->isVisible() != first)
                return true;
        }
        return false;
    }
};

TEST_F(SlideKindTest, BarsShrinkOneAfterAnotherThenTheCursorBlinks)
{
    // Three items, "duration" 0: three bars of 2 s each, in turn.
    play(slide({{"toPercents", V("0,0,0")}, {"cursorImage", V("caret.png")}, {"location", V("{300,400}")}}),
         2, gx::Vec2(500, 600));
    for (int k = 0; k < 3; ++k) {
        gx::Sprite* bar = sprite(10001 + k);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getAnchorPoint(), gx::Vec2(1.0f, 0.5f));
        // At the right edge 1130, 25 below the one before, from the step's
        // point; 1130 - 304 wide, 24 high in course 2, grey.
        EXPECT_EQ(bar->getPosition(), gx::Vec2(1130, 600 - 25 * k));
        EXPECT_EQ(bar->getContentSize(), gx::Size(826, 24));
        EXPECT_EQ(bar->getColor(), gx::Color3B(33, 33, 33));
        EXPECT_FALSE(bar->getTexture()->isAntialiased());
    }
    gx::Sprite* cursor = sprite(10005);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(shown(cursor), "caret.png");
    EXPECT_EQ(cursor->getPosition(), gx::Vec2(300, 400));
    EXPECT_FALSE(cursor->isVisible());

    runUntil(1.0f);
    EXPECT_NEAR(sprite(10001)->getScaleX(), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(sprite(10002)->getScaleX(), 1.0f);
    runUntil(2.1f);
    EXPECT_EQ(count(10001), 0);  // a bar removes itself
    EXPECT_LT(sprite(10002)->getScaleX(), 1.0f);
    runUntil(5.9f);
    EXPECT_EQ(count(10002), 0);
    EXPECT_NE(sprite(10003), nullptr);
    EXPECT_FALSE(blinksBetween(0.0f, 5.9f));
    runUntil(6.1f);
    EXPECT_EQ(count(10003), 0);
    EXPECT_TRUE(blinksBetween(6.1f, 7.5f));
}

TEST_F(SlideKindTest, WhatRemainsOfABar)
{
    const struct {
        const char* toPercents;
        int duration;
        float barTime;  // seconds of the first bar
        float remains;
    } cases[] = {
        {"5", 0, 1.0f, 0.5f},          // tenths: half the bar stays
        {"0.25", 0, 1.5f, 0.25f},      // a fraction as it is
        {"0,0", 3, 3.0f, 0.0f},        // up to four items: "duration" per bar
        {"0,0,0,0,0", 3, 1.0f, 0.0f},  // five or more: 1 s per bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toPercents);
        play(slide({{"toPercents", V(c.toPercents)}, {"duration", V(c.duration)}, {"cursorImage", V("caret.png")}}));
        runUntil(c.barTime - 0.1f);
        gx::Sprite* bar = sprite(10001);
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->getScaleX(), c.remains);
        runUntil(c.barTime + 0.1f);
        EXPECT_EQ(count(10001), 0);
    }
    // The cursor follows the player's timing of the step (2 s per whole bar
    // below five items), not the bars'.
    play(slide({{"toPercents", V("0,0")}, {"duration", V(3)}, {"cursorImage", V("caret.png")}}));
    EXPECT_FLOAT_EQ(Global::toPercentsDuration(
                        slide({{"toPercents", V("0,0")}, {"duration", V(3)}, {"cursorImage", V("caret.png")}})),
                    4.0f);
    EXPECT_FALSE(blinksBetween(0.0f, 3.9f));
    EXPECT_TRUE(blinksBetween(4.1f, 5.5f));
}

TEST_F(SlideKindTest, TheBarsAsTheStepDescribesThem)
{
    global->course = 3;
    play(slide({{"toPercents", V("0,0")},
                {"fromLocation", V("{0,300}")},
                {"posXFrom", V(400)},
                {"posXTo", V(900)},
                {"barDisY", V(40)},
                {"colors", V("255, 0,10")},
                {"cursorImage", V("caret.png")}}),
         1, gx::Vec2(500, 600));
    EXPECT_EQ(sprite(10001)->getPosition(), gx::Vec2(900, 300));
    EXPECT_EQ(sprite(10002)->getPosition(), gx::Vec2(900, 260));
    EXPECT_EQ(sprite(10001)->getContentSize(), gx::Size(500, 23));
    EXPECT_EQ(sprite(10001)->getColor(), gx::Color3B(255, 0, 10));

    // "barBaseX" and "reduceBarWidth" when "posXTo" is 0.
    gxtest::LogCapture log;
    play(slide({{"toPercents", V("0")}, {"barBaseX", V(1000)}, {"reduceBarWidth", V(96)}, {"colors", V("1,2")},
                {"cursorImage", V("caret.png")}}));
    EXPECT_EQ(sprite(10001)->getPositionX(), 1000.0f);
    EXPECT_EQ(sprite(10001)->getContentSize(), gx::Size(600, 23));
    // Fewer than three colours: grey, with a line.
    EXPECT_EQ(sprite(10001)->getColor(), gx::Color3B(33, 33, 33));
    EXPECT_TRUE(log.contains("\"colors\" (1,2)"));
}

TEST_F(SlideKindTest, OnALargerScreenTheRemainingPartKeepsItsShare)
{
    useDesign(2436, 1125);  // design scale 1.5
    play(slide({{"toPercents", V("5")}, {"cursorImage", V("caret.png")}}), 1, gx::Vec2(0, 100));
    gx::Sprite* bar = sprite(10001);
    EXPECT_FLOAT_EQ(bar->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(bar->getScaleY(), 1.5f);
    EXPECT_EQ(bar->getPosition(), gx::Vec2(1695, 150));
    runUntil(0.95f);
    // Half of the bar as drawn here: half of 1.5.
    EXPECT_NEAR(bar->getScaleX(), 0.75f, 0.05f);
    EXPECT_FLOAT_EQ(bar->getScaleY(), 1.5f);
}

TEST_F(SlideKindTest, TheCursorOfTheStep)
{
    const struct {
        int course;
        int step;
        const char* name;
    } cases[] = {{5, 3, "cursor_3.png"}, {2, 3, "cursor-3.png"}, {1, 3, "cursor-3.png"}};
    for (const auto& c : cases) {
        global->course = c.course;
        play(slide({{"toPercents", V("0")}}), c.step);
        EXPECT_EQ(shown(sprite(10005)), c.name) << c.course;
        EXPECT_EQ(sprite(10005)->getPosition(), gx::Vec2::ZERO);
    }
}

TEST_F(SlideKindTest, ThePreviousScreenStaysOverThePreviewWhileTyping)
{
    writeImage(lessonFolder() + "menu1lesson1_2.png", 1334, 750);
    play(slide({{"toPercents", V("0")}, {"shouldShowPreBg", V(true)}, {"cursorImage", V("caret.png")}}), 3);
    gx::Sprite* previous = sprite(10006);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(shown(previous), "writable/swiftui_m1_l1_14/menu1lesson1_2.png");
    EXPECT_EQ(previous->getTextureRect().origin, gx::Vec2(820, 0));
    EXPECT_EQ(previous->getTextureRect().size, gx::Size(514, 750));
    EXPECT_EQ(previous->getPosition(), gx::Vec2(820, 0));
    runUntil(1.9f);
    EXPECT_TRUE(previous->isVisible());
    runUntil(2.1f);
    EXPECT_FALSE(previous->isVisible());

    play(slide({{"toPercents", V("0")}, {"shouldShowPreBg", V(true)}, {"PreTextureX", V(1000)},
                {"cursorImage", V("caret.png")}}),
         3);
    EXPECT_EQ(sprite(10006)->getTextureRect().size, gx::Size(334, 750));

    // On step 1 there is no previous screen: image 0 is missing, one line.
    gxtest::LogCapture log;
    play(slide({{"toPercents", V("0")}, {"shouldShowPreBg", V(true)}, {"cursorImage", V("caret.png")}}), 1);
    EXPECT_EQ(sprite(10006), nullptr);
    EXPECT_NE(sprite(10001), nullptr);
    EXPECT_TRUE(log.contains("menu1lesson1_0.png"));
}

TEST_F(SlideKindTest, AnImageFadesInAfterTheTyping)
{
    play(slide({{"toPercents", V("0")}, {"hasFadeIn", V(true)}, {"image", V("b.png")}, {"moveFrom", V("{0,-50}")},
                {"cursorImage", V("caret.png")}}));
    runUntil(2.4f);
    EXPECT_EQ(count(10001), 0);
    runUntil(2.6f);
    gx::Sprite* image = sprite(10001);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(shown(image), "b.png");
    runUntil(3.2f);
    EXPECT_EQ(image->getOpacity(), 255);
    EXPECT_EQ(image->getPosition(), gx::Vec2::ZERO);

    // The next step's animation cancels a fade-in still to come.
    play(slide({{"toPercents", V("0")}, {"hasFadeIn", V(true)}, {"image", V("b.png")},
                {"cursorImage", V("caret.png")}}));
    runUntil(1.0f);
    play(dict({{"aniType", V("codeCursor")}, {"count", V(1)}}));
    runUntil(3.0f);
    EXPECT_EQ(shown(sprite(10001)), "guangbiao.png");
    EXPECT_EQ(count(10001), 1);
}

TEST_F(SlideKindTest, AbsurdSlidesAreSkippedWithOneLine)
{
    std::string manyItems;
    for (int i = 0; i < 300; ++i)
        manyItems += "0,";
    const gx::ValueMap cases[] = {
        slide({{"toPercents", V("0")}, {"posXFrom", V(900)}, {"posXTo", V(400)}}),
        slide({{"toPercents", V("0")}, {"reduceBarWidth", V(5000)}}),
        slide({{"toPercents", V("-3")}}),
        slide({{"toPercents", V("0,150")}}),
        slide({{"toPercents", V("1e999")}}),
        slide({{"toPercents", V("0")}, {"duration", V(-1)}}),
        slide({{"toPercents", V("0")}, {"barDisY", V(1e12)}}),
        slide({{"toPercents", V("0")}, {"PreTextureX", V(2000)}}),
        slide({{"toPercents", V(manyItems)}}),
    };
    for (const gx::ValueMap& a : cases) {
        SCOPED_TRACE(gx::Value(a).getDescription().substr(0, 200));
        gxtest::LogCapture log;
        play(a);
        runUntil(0.1f);
        EXPECT_EQ(count(10001), 0);
        EXPECT_EQ(count(10005), 0);
        EXPECT_EQ(log.count(), 1u);
    }
}

}  // namespace step_slide_kind_test
