#include "core/AppDelegate.h"

#include "foundation/Director.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs()
{
    gx::GLContextAttributes attributes = {8, 8, 8, 8, 24, 8};
    gx::GLView::setGLContextAttrs(attributes);
}

gx::Size AppDelegate::designResolutionFor(float width, float height, gx::ResolutionPolicy* policy)
{
    const bool tablet = height > 0.0f && static_cast<int>(width / height * 10.0f) < 16;
    if (tablet) {
        if (policy)
            *policy = gx::ResolutionPolicy::SHOW_ALL;
        if (width == 2388.0f)
            return gx::Size(2388, 1668);
        if (width == 2266.0f)
            return gx::Size(2266, 1488);
        if (width == 2224.0f)
            return gx::Size(2224, 1668);
        return gx::Size(2048, 1536);
    }
    if (policy)
        *policy = gx::ResolutionPolicy::EXACT_FIT;
    if (width <= 1334.0f)
        return gx::Size(1334, 750);
    if (width == 2208.0f)
        return gx::Size(2208, 1242);
    if (width == 1792.0f)
        return gx::Size(1792, 828);
    if (width >= 2688.0f)
        return gx::Size(2688, 1242);
    if (width == 2532.0f || width == 2556.0f)
        return gx::Size(2532, 1170);
    return gx::Size(2436, 1125);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    gx::Director* director = gx::Director::getInstance();
    director->setProjection(gx::Director::Projection::TwoD);

    // No design resolution yet: the visible size is the screen in pixels.
    const gx::Size screen = director->getVisibleSize();
    if (gx::GLView* glview = director->getOpenGLView()) {
        gx::ResolutionPolicy policy = gx::ResolutionPolicy::EXACT_FIT;
        const gx::Size design = designResolutionFor(screen.width, screen.height, &policy);
        glview->setDesignResolutionSize(design.width, design.height, policy);
    }

    director->setAnimationInterval(1.0f / 60.0f);

    // The home scene comes with the application's scenes; until then a
    // scene of one dark blue layer runs.
    gx::Scene* scene = gx::Scene::create();
    if (!scene)
        return false;
    if (gx::LayerColor* background = gx::LayerColor::create(gx::Color4B(16, 32, 96, 255)))
        scene->addChild(background);
    director->runWithScene(scene);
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
