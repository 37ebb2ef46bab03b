// Walking the shell: from home through the top bar into every extra scene
// and back, in two languages and at two sizes, and what the caches hold
// afterwards.
#include "ShellFixture.h"

#include "core/Global.h"
#include "core/shell/Blogs.h"
#include "core/shell/SceanHonor.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/SceanLanguage.h"
#include "core/shell/SceanProducts.h"
#include "core/shell/SceanTips.h"
#include "core/shell/TopBar.h"
#include "scene/TransitionScene.h"
#include "support/LogCapture.h"

namespace shelltest {
namespace navigation_test {

using NavigationTest = ShellTest;

TEST_F(NavigationTest, HomeToEveryExtraSceneAndBack)
{
    stubScreens();
    struct Stop {
        const char* name;
        int tag;         // the icon that opens it
        bool plainBack;  // its back button: plain, or chosen by width
        bool (*isIt)(gx::Scene*);
    };
    const Stop stops[] = {
        {"honours", TopBar::kTagHonours, true, [](gx::Scene* s) { return dynamic_cast<SceanHonor*>(s) != nullptr; }},
        {"tips", TopBar::kTagTips, false, [](gx::Scene* s) { return dynamic_cast<SceanTips*>(s) != nullptr; }},
        {"language", TopBar::kTagLanguage, false,
         [](gx::Scene* s) { return dynamic_cast<SceanLanguage*>(s) != nullptr; }},
        {"other apps", TopBar::kTagProducts, true,
         [](gx::Scene* s) { return dynamic_cast<SceanProducts*>(s) != nullptr; }},
    };
    const struct {
        float width, height;
    } sizes[] = {{1334, 750}, {2048, 1536}};
    // The frames of the extra scenes' own sheets.
    const char* const extraFrames[] = {"tree1.png", "apple1.png", "appStore.png", "backOthers.png", "back2048.png"};

    gxtest::LogCapture log;
    for (const char* language : {"cn", "en"}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(static_cast<int>(size.width)));
            useLanguage(language);
            openScreen(size.width, size.height);
            start(SceanIndex::create());
            TopBar* bar = TopBar::getInstance();
            const std::map<int, gx::Vec2> icons = {
                {TopBar::kTagHonours, {bar->honoursX, bar->honoursY}},
                {TopBar::kTagTips, {bar->tipsX, bar->tipsY}},
                {TopBar::kTagLanguage, {bar->languageX, bar->languageY}},
                {TopBar::kTagProducts, {bar->productsX, bar->productsY}},
            };
            for (const Stop& stop : stops) {
                SCOPED_TRACE(stop.name);
                wait(1.0f);
                tap(icons.at(stop.tag));
                wait(0.8f);
                ASSERT_TRUE(running() && stop.isIt(running()));
                wait(1.0f);
                if (stop.plainBack)
                    tap(bar->plainBackX, bar->plainBackY);
                else
                    tap(bar->screenBackX, bar->screenBackY);
                wait(0.8f);
                ASSERT_NE(runningAs<SceanIndex>(), nullptr);
                drain();
                frame();
                // Nothing of the extra scene stays behind.
                EXPECT_EQ(texturesOnlyTheCacheHolds(), std::vector<std::string>{});
                for (const char* name : extraFrames)
                    EXPECT_EQ(spriteFrame(name), nullptr) << name;
                // Home still finds its own frames.
                EXPECT_NE(spriteFrame("icon1.png"), nullptr);
                EXPECT_NE(spriteFrame("topIconLanguage.png"), nullptr);
            }
            // The news page, which no icon opens, goes home the same way.
            director->replaceScene(Blogs::create());
            frame();
            auto* news = runningAs<Blogs>();
            ASSERT_NE(news, nullptr);
            tap(news->backImagePosition);
            wait(0.9f);
            ASSERT_NE(runningAs<SceanIndex>(), nullptr);
            drain();
            frame();
            EXPECT_EQ(texturesOnlyTheCacheHolds(), std::vector<std::string>{});
            for (const char* name : extraFrames)
                EXPECT_EQ(spriteFrame(name), nullptr) << name;
            endDirector();
            drain();
            director = gx::Director::getInstance();
        }
    }
    // No scene asked for a frame its sheets lack.
    EXPECT_FALSE(log.contains("no sprite frame"));
    EXPECT_FALSE(log.contains("SpriteFrameCache"));
}

}  // namespace navigation_test
}  // namespace shelltest
