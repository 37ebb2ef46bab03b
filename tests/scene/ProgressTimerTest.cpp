// Progress timers: radial and bar geometry at chosen percentages, read back
// from the screen, and the progress action.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "renderer/Texture2D.h"
#include "scene/actions/ActionProgressTimer.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace gxtest {
namespace progress_timer_test {

using gx::ProgressTimer;
using gx::Vec2;

// A point of the sprite's unit square and whether the timer shows it.
struct Probe {
    // Fractions of the sprite's width and height, from (0, 0) at its bottom-left corner to (1, 1)
    // at its top-right.
    float fx;
    float fy;
    bool shown;
};

// Each test gets a fresh fixture and so a fresh scene. The usual order is to add a timer, set its
// geometry, set the percentage last because that builds the records, step a frame, then probe the
// screen.
class ProgressTimerTest : public SceneViewTest {
protected:
    static constexpr int kTexels = 8;
    static constexpr float kScale = 16.0f;  // 8 texels -> 128 points
    // Left edge of the 128-point square centred in the window. It must agree with kTexels * kScale
    // and with the position set in addTimer(), or the probes land beside the sprite.
    static constexpr float kLeft = kWidth / 2 - 64.0f;
    static constexpr float kBottom = kHeight / 2 - 64.0f;

    void SetUp() override
    {
        SceneViewTest::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so without this check
        // the code below would go on to use a director that may not be ready.
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame(0.0f);
    }

    // A white sprite of 8 x 8 texels, nearest sampling.
    static gx::Sprite* whiteSprite()
    {
        std::vector<gx::Color4B> texels(kTexels * kTexels, gx::Color4B(255, 255, 255, 255));
        auto* texture = new gx::Texture2D();
        // The length is in bytes: 64 texels of 4 bytes make 256.
        texture->initWithData(texels.data(), static_cast<int64_t>(texels.size() * 4),
                              gx::Texture2D::PixelFormat::RGBA8888, kTexels, kTexels,
                              gx::Size(static_cast<float>(kTexels), static_cast<float>(kTexels)));
        texture->setAliasTexParameters();
        texture->autorelease();
        return gx::Sprite::createWithTexture(texture);
    }

    // A timer covering the window's middle 128 x 128 points.
    ProgressTimer* addTimer()
    {
        auto* timer = ProgressTimer::create(whiteSprite());
        timer->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        timer->setScale(kScale);
        scene->addChild(timer);
        return timer;
    }

    // The screen pixel at a point of the sprite's unit square.
    static Pixel at(float fx, float fy)
    {
        // The cast drops the fraction: fx = 0.8 gives an offset of 102.4 points and so pixel 102
        // from the left edge. Probes keep clear of the expected edges, where rounding would decide
        // the result.
        return pixel(static_cast<int>(kLeft + 128.0f * fx), static_cast<int>(kBottom + 128.0f * fy));
    }

    // Reads the screen as last drawn, so a frame must follow the change under test.
    void expectProbes(const std::vector<Probe>& probes, const std::string& what)
    {
        for (const Probe& p : probes) {
            const Pixel seen = at(p.fx, p.fy);
            // Red alone tells the two states apart, since the sprite is white and the background
            // is expected to have no red.
            EXPECT_EQ(seen.r, p.shown ? 255 : 0) << what << " at (" << p.fx << ", " << p.fy << ")";
        }
    }

    gx::Scene* scene = nullptr;
};

// One percent is 3.6 degrees, clockwise unless reversed. 25 % sweeps 90 degrees and fills the
// upper-right quarter; reversed, it fills the upper-left one.
TEST_F(ProgressTimerTest, RadialShowsThePieSweptFromTwelveOClock)
{
    struct Case {
        float percentage;
        bool reverse;
        // Centre, top and end point make three records, and each corner the sweep passes adds one:
        // 50 % passes two corners, giving 5, and 100 % passes all four, giving 7. At 12.5 % the
        // end point is the corner itself, so it stays at 3.
        int records;
        std::vector<Probe> probes;  // upper-right, lower-right, lower-left, upper-left
    };
    const std::vector<Case> cases = {
        {25.0f, false, 4, {{0.8f, 0.8f, true}, {0.8f, 0.2f, false}, {0.2f, 0.2f, false}, {0.2f, 0.8f, false}}},
        {50.0f, false, 5, {{0.8f, 0.8f, true}, {0.8f, 0.2f, true}, {0.2f, 0.2f, false}, {0.2f, 0.8f, false}}},
        {75.0f, false, 6, {{0.8f, 0.8f, true}, {0.8f, 0.2f, true}, {0.2f, 0.2f, true}, {0.2f, 0.8f, false}}},
        {100.0f, false, 7, {{0.8f, 0.8f, true}, {0.8f, 0.2f, true}, {0.2f, 0.2f, true}, {0.2f, 0.8f, true}}},
        {25.0f, true, 4, {{0.8f, 0.8f, false}, {0.8f, 0.2f, false}, {0.2f, 0.2f, false}, {0.2f, 0.8f, true}}},
        {75.0f, true, 6, {{0.8f, 0.8f, false}, {0.8f, 0.2f, true}, {0.2f, 0.2f, true}, {0.2f, 0.8f, true}}},
        // 12.5 %: the sweep ends exactly on the top-right corner; the top
        // edge, tried first, takes it.
        {12.5f, false, 3, {{0.6f, 0.95f, true}, {0.95f, 0.6f, false}}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.percentage) + (c.reverse ? "% reversed" : "%");
        // The previous case's timer would otherwise still be drawn and light up probes that should
        // be dark.
        scene->removeAllChildren();
        auto* timer = addTimer();
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage);
        // Checked before the frame, as setting the percentage builds the records, not drawing
        // them.
        EXPECT_EQ(timer->getVertexCount(), c.records) << what;
        frame(0.0f);
        expectProbes(c.probes, what);
    }
}

TEST_F(ProgressTimerTest, RadialQuarterEndsOnTheRightEdgeAtMidHeight)
{
    auto* timer = addTimer();
    timer->setPercentage(25.0f);
    // Fatal, because the loop below reads records 0 to 3.
    ASSERT_EQ(timer->getVertexCount(), 4);
    const gx::V2F_C4B_T2F* v = timer->getVertexData();
    // Centre, top, top-right corner, hit point: in the sprite's points.
    const Vec2 expected[] = {{4, 4}, {4, 8}, {8, 8}, {8, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].vertices.x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(v[i].vertices.y, expected[i].y, 1e-4f) << i;
    }
    // Texture coordinates follow the same points of the (upright) texture.
    EXPECT_NEAR(v[3].texCoords.u, 1.0f, 1e-4f);
    EXPECT_NEAR(v[3].texCoords.v, 0.5f, 1e-4f);

    // At 0 % the end point falls back on the top point, so the three records form a triangle with
    // no area. The data is fetched again here because the rebuild may have replaced what v points
    // to.
    timer->setPercentage(0.0f);
    ASSERT_EQ(timer->getVertexCount(), 3);
    EXPECT_NEAR(timer->getVertexData()[2].vertices.y, 8.0f, 1e-4f);
}

TEST_F(ProgressTimerTest, BarShowsTheBandAtThePercentage)
{
    struct Case {
        const char* what;
        // The band is centred on the midpoint, and the rate says how far each axis follows the
        // percentage; an axis with rate 0 stays full. With midpoint 0.9 and 40 %, the band 0.7 to
        // 1.1 is shifted to 0.6 to 1.0, keeping its width.
        Vec2 midpoint;
        Vec2 rate;
        // Reversed, the band is cut out and the rest is shown: at 50 % around 0.5, the part from
        // 0.25 to 0.75 is hidden. So 0 % shows the whole sprite and 100 % none of it.
        bool reverse;
        float percentage;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"from the left", {0.0f, 0.5f}, {1.0f, 0.0f}, false, 40.0f,
         {{0.05f, 0.5f, true}, {0.35f, 0.5f, true}, {0.45f, 0.5f, false}, {0.9f, 0.5f, false}, {0.2f, 0.03f, true},
          {0.2f, 0.97f, true}}},
        {"pushed back inside", {0.9f, 0.5f}, {1.0f, 0.0f}, false, 40.0f,
         {{0.55f, 0.5f, false}, {0.65f, 0.5f, true}, {0.97f, 0.5f, true}}},
        {"from the bottom", {0.5f, 0.0f}, {0.0f, 1.0f}, false, 25.0f,
         {{0.5f, 0.2f, true}, {0.5f, 0.3f, false}, {0.03f, 0.1f, true}}},
        {"reversed empty", {0.5f, 0.5f}, {1.0f, 0.0f}, true, 0.0f,
         {{0.05f, 0.5f, true}, {0.5f, 0.2f, true}, {0.95f, 0.9f, true}}},
        {"reversed half", {0.5f, 0.5f}, {1.0f, 0.0f}, true, 50.0f,
         {{0.1f, 0.5f, true}, {0.5f, 0.5f, false}, {0.9f, 0.5f, true}}},
        {"reversed full", {0.5f, 0.5f}, {1.0f, 0.0f}, true, 100.0f,
         {{0.05f, 0.5f, false}, {0.5f, 0.5f, false}, {0.95f, 0.5f, false}}},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        auto* timer = addTimer();
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reverse);
        // A different value first, so that 0 % also rebuilds.
        timer->setPercentage(c.percentage == 0.0f ? 1.0f : 0.0f);
        timer->setPercentage(c.percentage);
        // Forward needs the four corners of one band; reversed needs four for each of the two
        // pieces beside it.
        EXPECT_EQ(timer->getVertexCount(), c.reverse ? 8 : 4) << c.what;
        frame(0.0f);
        expectProbes(c.probes, c.what);
    }
}

// The records a bar needs differ between the directions: switching the
// direction of a built bar must not write or draw past them.
TEST_F(ProgressTimerTest, SwitchingTheBarDirectionRebuildsItsRecords)
{
    auto* timer = addTimer();
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    timer->setBarChangeRate(Vec2(1.0f, 0.0f));
    timer->setPercentage(50.0f);
    ASSERT_EQ(timer->getVertexCount(), 4);

    timer->setReverseDirection(true);
    // The change of direction drops the old records, and nothing replaces them until the
    // percentage changes.
    EXPECT_EQ(timer->getVertexCount(), 0);
    // Differs from the 50 already stored, since setting an unchanged percentage need not rebuild.
    // The hidden band is now 0.2 to 0.8.
    timer->setPercentage(60.0f);
    ASSERT_EQ(timer->getVertexCount(), 8);
    frame(0.0f);
    expectProbes({{0.1f, 0.5f, true}, {0.5f, 0.5f, false}, {0.9f, 0.5f, true}}, "reversed");

    timer->setReverseDirection(false);
    timer->setPercentage(50.0f);
    ASSERT_EQ(timer->getVertexCount(), 4);
    frame(0.0f);
    expectProbes({{0.1f, 0.5f, false}, {0.5f, 0.5f, true}, {0.9f, 0.5f, false}}, "forward");
}

TEST_F(ProgressTimerTest, MovingTheMidpointMovesTheNextPie)
{
    auto* timer = addTimer();
    timer->setPercentage(25.0f);
    timer->setMidpoint(Vec2(0.25f, 0.5f));
    // 72 degrees from a centre at x = 0.25 still passes the top-right corner, which lies at about
    // 56 degrees, hence 4 records again. A rebuild that refreshed only the end point would leave
    // the centre and top records at x = 4 instead of 0.25 * 8 = 2.
    timer->setPercentage(20.0f);  // same record count as before
    ASSERT_EQ(timer->getVertexCount(), 4);
    EXPECT_NEAR(timer->getVertexData()[0].vertices.x, 2.0f, 1e-4f);
    EXPECT_NEAR(timer->getVertexData()[1].vertices.x, 2.0f, 1e-4f);
}

TEST_F(ProgressTimerTest, DrawsNothingUntilThePercentageChanges)
{
    auto* timer = addTimer();
    frame(0.0f);
    EXPECT_EQ(timer->getVertexCount(), 0);
    EXPECT_EQ(at(0.5f, 0.5f).r, 0);

    // A new timer already stores 0, so this call changes nothing.
    timer->setPercentage(0.0f);  // unchanged: no rebuild
    EXPECT_EQ(timer->getVertexCount(), 0);

    timer->setPercentage(100.0f);
    frame(0.0f);
    EXPECT_EQ(at(0.5f, 0.5f).r, 255);

    // Switching the type also discards the records, so the full pie vanishes at the next frame
    // although the percentage was not touched.
    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(timer->getVertexCount(), 0);
    frame(0.0f);
    EXPECT_EQ(at(0.5f, 0.5f).r, 0);
}

TEST_F(ProgressTimerTest, PercentageIsClampedAndNotANumberIsFull)
{
    auto* timer = addTimer();
    const struct {
        float in;
        float stored;
    } cases[] = {{-5.0f, 0.0f}, {150.0f, 100.0f}, {42.5f, 42.5f}, {std::numeric_limits<float>::quiet_NaN(), 100.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f}};
    // Exact comparison is fine here: a clamped value is the bound itself, and 42.5 is stored as
    // given.
    for (const auto& c : cases) {
        timer->setPercentage(c.in);
        EXPECT_EQ(timer->getPercentage(), c.stored) << c.in;
    }
    timer->setMidpoint(Vec2(-1.0f, 2.0f));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.0f, 1.0f));
}

TEST_F(ProgressTimerTest, OpacityAndColourGoToTheSpriteAndEveryRecord)
{
    auto* timer = addTimer();
    // The records are built before the opacity and colour are set, so the loop below checks that
    // existing records are updated without another percentage change.
    timer->setPercentage(100.0f);
    timer->setOpacity(128);
    timer->setColor(gx::Color3B(255, 0, 0));
    EXPECT_EQ(timer->getOpacity(), 128);
    EXPECT_EQ(timer->getSprite()->getOpacity(), 128);
    EXPECT_EQ(timer->getColor(), gx::Color3B(255, 0, 0));
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        EXPECT_EQ(timer->getVertexData()[i].colors.a, 128) << i;
        EXPECT_EQ(timer->getVertexData()[i].colors.g, 0) << i;
    }
    frame(0.0f);
    const Pixel p = at(0.5f, 0.5f);
    // Half-opaque red over black gives about 128; the margin allows for rounding in the blend.
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_EQ(p.g, 0);
}

TEST_F(ProgressTimerTest, CreateRefusesANullSprite)
{
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

TEST_F(ProgressTimerTest, ProgressToFillsFromTheStartingPercentage)
{
    auto* timer = addTimer();
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0.0f, 0.5f));
    timer->setBarChangeRate(Vec2(1.0f, 0.0f));
    timer->setPercentage(20.0f);
    // The action is given only a duration and an end value; the start, 20, comes from the timer.
    // Half of the second therefore gives 20 + 0.5 * 80 = 60.
    timer->runAction(gx::ProgressTo::create(1.0f, 100.0f));
    frame(0.0f);  // the first step counts no time
    frame(0.5f);
    EXPECT_NEAR(timer->getPercentage(), 60.0f, 1e-3f);
    expectProbes({{0.55f, 0.5f, true}, {0.65f, 0.5f, false}}, "60%");
    // 1.1 seconds in total overshoots the duration, yet the timer must end on exactly 100 and the
    // action must be gone.
    frame(0.6f);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    EXPECT_EQ(timer->getNumberOfRunningActions(), 0);

    auto* action = gx::ProgressTo::create(2.0f, 30.0f);
    EXPECT_EQ(action->reverse(), nullptr);
    auto* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    // Only the copy is run, so reaching 30 shows that clone() carries over the end value as well
    // as the duration.
    timer->runAction(copy);
    frame(0.0f);
    frame(2.0f);
    EXPECT_EQ(timer->getPercentage(), 30.0f);

    // Any other node is left alone.
    auto* node = gx::Node::create();
    scene->addChild(node);
    // There is nothing to read back from a plain node; the check is that the action runs past its
    // end on a target that is no progress timer without crashing.
    node->runAction(gx::ProgressTo::create(0.1f, 50.0f));
    frame(0.0f);
    frame(0.2f);
}

}  // namespace progress_timer_test
}  // namespace gxtest
