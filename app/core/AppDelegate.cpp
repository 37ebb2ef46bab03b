/*
 * Sets up the GL surface, picks a design resolution for the screen and starts the home scene, then
 * stops and restarts animation as the application leaves and returns to the foreground. The
 * screen's class comes from Global, and the first rule of that class that matches the width gives
 * the design. At launch the order matters: the screen is measured before a design resolution is
 * set, and Global is asked for before the home scene is created.
 */
#include "core/AppDelegate.h"

#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "foundation/Director.h"
#include "scene/Scene.h"

namespace {

enum class Test { Equal, AtMost, AtLeast, Any };

// One rule of the design resolution: for a screen class, a test of the
// screen's width in pixels and the design it gives. The first rule of the
// class whose test holds wins.
struct DesignRule {
    int screenClass;
    Test test;
    float width;
    float designWidth;
    float designHeight;
};

// Order matters: a row placed after its class's Any row would never be reached. A phone 2556 wide
// takes the 2532 x 1170 design, and one 2000 wide matches no earlier phone row and gets 2436 x
// 1125.
const DesignRule kDesignRules[] = {
    {Global::kTablet, Test::Equal, 2388, 2388, 1668},
    {Global::kTablet, Test::Equal, 2266, 2266, 1488},
    {Global::kTablet, Test::Equal, 2224, 2224, 1668},
    {Global::kTablet, Test::Any, 0, 2048, 1536},
    {Global::kPhone, Test::AtMost, 1334, 1334, 750},
    {Global::kPhone, Test::Equal, 2208, 2208, 1242},
    {Global::kPhone, Test::Equal, 1792, 1792, 828},
    {Global::kPhone, Test::AtLeast, 2688, 2688, 1242},
    {Global::kPhone, Test::Equal, 2532, 2532, 1170},
    {Global::kPhone, Test::Equal, 2556, 2532, 1170},
    {Global::kPhone, Test::Any, 0, 2436, 1125},
};

bool holds(const DesignRule& rule, float width)
{
    switch (rule.test) {
    // Exact float comparison suits widths that are whole pixel counts; 2388.5 would fall through
    // to the Any row.
    case Test::Equal:
        return width == rule.width;
    case Test::AtMost:
        return width <= rule.width;
    case Test::AtLeast:
        return width >= rule.width;
    case Test::Any:
        return true;
    }
    return false;
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs()
{
    gx::GLContextAttributes attributes = {8, 8, 8, 8, 24, 8};
    gx::GLView::setGLContextAttrs(attributes);
}

gx::Size AppDelegate::designResolutionFor(float width, float height, gx::ResolutionPolicy* policy)
{
    const int screenClass = Global::screenClassFor(gx::Size(width, height));
    // The policy is optional, so a caller that needs just the size may pass null.
    if (policy)
        *policy = screenClass == Global::kTablet ? gx::ResolutionPolicy::SHOW_ALL : gx::ResolutionPolicy::EXACT_FIT;
    for (const DesignRule& rule : kDesignRules) {
        if (rule.screenClass == screenClass && holds(rule, width))
            return gx::Size(rule.designWidth, rule.designHeight);
    }
    // Reached just for a class that is neither tablet nor phone, as both of those end in an Any
    // row.
    return gx::Size(1334, 750);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    gx::Director* director = gx::Director::getInstance();
    director->setProjection(gx::Director::Projection::TwoD);

    // No design resolution yet: the visible size is the screen in pixels.
    const gx::Size screen = director->getVisibleSize();
    // Builds Global if nothing has yet, so the language and the course lists are loaded before any
    // scene asks for them.
    Global::getInstance();
    // Without a GL view the launch goes on with no design resolution set.
    if (gx::GLView* glview = director->getOpenGLView()) {
        gx::ResolutionPolicy policy = gx::ResolutionPolicy::EXACT_FIT;
        const gx::Size design = designResolutionFor(screen.width, screen.height, &policy);
        glview->setDesignResolutionSize(design.width, design.height, policy);
    }

    director->setAnimationInterval(1.0f / 60.0f);

    gx::Scene* home = ScreenRegistry::create(Screen::Home);
    if (!home)
        return false;
    director->runWithScene(home);
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    gx::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    gx::Director::getInstance()->startAnimation();
}
