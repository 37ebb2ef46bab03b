// GlobalSceanView: the scene background and top strip, drawn and read back
// at design sizes, and the scenes' requests reaching the host bridge.
#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/HostBridge.h"
#include "CoreFixture.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/DirectorFixture.h"
#include "support/LogCapture.h"
#include "support/TestGLView.h"

namespace global_scean_view_test {

using gxtest::Pixel;

const Pixel kBackground = {50, 56, 64, 255};
const Pixel kStrip = {82, 86, 91, 255};

TEST(StripHeightTest, ByDesignWidth)
{
    // The height goes by the design width alone and does not grow steadily with it: 2208 gets 230,
    // while the wider 2688 gets 220. It cannot be interpolated for a new width.
    const struct {
        float width;
        float height;
    } cases[] = {{1334, 130}, {1792, 160}, {2208, 230}, {2436, 200}, {2532, 200}, {2688, 220},
                 {2048, 230}, {2224, 230}, {2266, 230}, {2388, 230}, {1024, 130}};
    for (const auto& c : cases)
        EXPECT_EQ(GlobalSceanView::stripHeightFor(c.width), c.height) << c.width;
}

class SceneBackgroundTest : public gxtest::DirectorFixture {
protected:
    static constexpr int kSize = gxtest::GLTestContext::kWidth;

    // A scene with the background at a design size, drawn once into the
    // test surface.
    gx::Scene* draw(float designWidth, float designHeight, bool withStrip)
    {
        gxtest::TestGLView* view = setView(kSize, kSize);
        // EXACT_FIT stretches the design over the whole square surface, so x and y are scaled by
        // different amounts. A design height still maps to a row by plain proportion, which row()
        // relies on.
        view->setDesignResolutionSize(designWidth, designHeight, gx::ResolutionPolicy::EXACT_FIT);
        director->setProjection(gx::Director::Projection::TwoD);
        gx::Scene* scene = gx::Scene::create();
        GlobalSceanView::getInstance()->addSceneBackground(scene, withStrip);
        director->runWithScene(scene);
        director->mainLoop(1.0f / 60.0f);
        return scene;
    }

    // The scene's children of a kind (the scene also holds its camera).
    template <typename T>
    static std::vector<T*> childrenOf(gx::Scene* scene)
    {
        std::vector<T*> found;
        for (gx::Node* child : scene->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child))
                found.push_back(typed);
        }
        return found;
    }

    // The pixel row at a design height.
    static int row(float y, float designHeight) { return static_cast<int>(y / designHeight * kSize); }
};

TEST_F(SceneBackgroundTest, TheStripCoversTheTopOfEveryDesign)
{
    const struct {
        float width;
        float height;
    } designs[] = {{2436, 1125}, {1334, 750}, {2048, 1536}, {2688, 1242}};
    for (const auto& d : designs) {
        gx::Scene* scene = draw(d.width, d.height, true);
        ASSERT_EQ(childrenOf<gx::LayerColor>(scene).size(), 1u);
        const std::vector<gx::Sprite*> sprites = childrenOf<gx::Sprite>(scene);
        ASSERT_EQ(sprites.size(), 1u);
        gx::Sprite* strip = sprites[0];
        const float h = GlobalSceanView::stripHeightFor(d.width);
        // The position is the strip's lower left corner, so the design height less the strip
        // height puts its upper edge at the top of the design: 1125 - 200 = 925.
        EXPECT_EQ(strip->getPosition(), gx::Vec2(0, d.height - h));
        EXPECT_EQ(strip->getContentSize(), gx::Size(d.width, h));
        EXPECT_EQ(strip->getLocalZOrder(), 3);

        // On a 2436-wide design the strip covers y from 925 to 1125.
        const int firstStripRow = row(d.height - h, d.height) + 1;
        // Rows count from the bottom. row() rounds down, so the row it gives may hold the edge
        // between the colours; firstStripRow is the one above that and firstStripRow - 2 the one
        // below. The edge row itself is not tested.
        for (int x : {1, kSize / 2, kSize - 2}) {
            EXPECT_EQ(gxtest::GLTestContext::readPixel(x, kSize - 1), kStrip) << d.width << " x " << x;
            EXPECT_EQ(gxtest::GLTestContext::readPixel(x, firstStripRow), kStrip) << d.width << " x " << x;
            EXPECT_EQ(gxtest::GLTestContext::readPixel(x, firstStripRow - 2), kBackground) << d.width << " x " << x;
            EXPECT_EQ(gxtest::GLTestContext::readPixel(x, 0), kBackground) << d.width << " x " << x;
        }
        // The loop runs once more so that end() can take the director down, and then the fixture
        // drains. The pointer is fetched afresh for the next design, since the old one cannot be
        // relied on after end().
        director->end();
        director->mainLoop(1.0f / 60.0f);
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(SceneBackgroundTest, WithoutTheStripOnlyTheBackground)
{
    gx::Scene* scene = draw(2436, 1125, false);
    EXPECT_TRUE(childrenOf<gx::Sprite>(scene).empty());
    const std::vector<gx::LayerColor*> layers = childrenOf<gx::LayerColor>(scene);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->getContentSize(), gx::Size(2436, 1125));
    EXPECT_EQ(layers[0]->getPosition(), gx::Vec2(0, 0));
    for (int y : {0, kSize / 2, kSize - 1})
        EXPECT_EQ(gxtest::GLTestContext::readPixel(kSize / 2, y), kBackground) << y;
}

class HostRequestTest : public ::testing::Test {
protected:
    // The preferences path is set first, so that a Global created in the test body keeps its data
    // in a temporary folder.
    void SetUp() override
    {
        ::setenv("GX_PREFERENCES_PATH", gxtest::tempDir("core/requests").c_str(), 1);
        HostBridge::set(&bridge);
    }
    // The bridge is a member of the fixture, so the static pointer to it has to be cleared before
    // the fixture goes.
    void TearDown() override { HostBridge::set(nullptr); }

    coretest::RecordingBridge bridge;
    GlobalSceanView* view = GlobalSceanView::getInstance();
};

TEST_F(HostRequestTest, StepTipsAreSpokenOnlyWhereSpeechIsOn)
{
    const gx::ValueVector tips = {gx::Value("点击运行按钮"), gx::Value("0"), gx::Value("拖动滑块")};
    Global* g = Global::getInstance();
    g->speechOff = 1;  // any interface but Chinese
    view->speakStepTip(tips, 1);
    EXPECT_TRUE(bridge.calls.empty());

    // Set outright, because this Global is shared and still holds the 1 from the lines above.
    g->speechOff = 0;
    view->speakStepTip(tips, 2);  // "0": a step without a tip
    // Steps count from 1, so with three tips both 0 and 4 fall outside the list and must not be
    // read.
    view->speakStepTip(tips, 0);
    view->speakStepTip(tips, 4);
    EXPECT_TRUE(bridge.calls.empty());
    view->speakStepTip(tips, 3);
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"say 拖动滑块"});
}

TEST_F(HostRequestTest, RequestsReachTheBridgeInItsOrder)
{
    view->speakText("Hello");
    // A null text goes on to the bridge as an empty one, recorded as "say " with nothing after it.
    view->speakText(nullptr);
    view->stopSpeaking();
    view->shareText("Please join me to learn");
    view->sendQuestionMail(3, 12);
    // The title is given first here, but the recorded line has the message first, which is the
    // bridge's order.
    view->showInfo("Network error", "Please try again~");
    const std::vector<std::string> expected = {
        "say Hello", "say ", "shutUp", "share Please join me to learn", "mail 3.12",
        "info Please try again~ | Network error",
    };
    EXPECT_EQ(bridge.calls, expected);
}

TEST_F(HostRequestTest, WithoutABridgeEachKindOfRequestIsSaidOnce)
{
    HostBridge::set(nullptr);
    gxtest::LogCapture log;
    view->speakText("one");
    view->speakText("two");
    view->stopSpeaking();
    // Three requests but two kinds: both texts share one line and the stop has its own.
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(log.hasLine("HostBridge: no host service for say:"));
}

}  // namespace global_scean_view_test
