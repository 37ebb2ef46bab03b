/*
 * Builds a plain backdrop and asks the host for its web view as part of init, so creating the
 * scene already brings up the page. The sheets are loaded and initLayout run before the back image
 * is made, because init takes its name and position from the fields initLayout sets. A touch
 * ending on that image removes the web view and cross-fades to a new home scene.
 */
#include "core/shell/Blogs.h"

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/HostBridge.h"
#include "core/shell/SceanIndex.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Touch.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"

Blogs* Blogs::create()
{
    auto* scene = new (std::nothrow) Blogs();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Blogs::~Blogs()
{
    _sheets.releaseAll(this);
}

bool Blogs::init()
{
    if (!gx::Scene::init())
        return false;
    loadSpriteSheets();
    initLayout();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    if (gx::Sprite* back = SceneSheets::sprite(backImageName)) {
        back->setPosition(backImagePosition);
        back->setTag(kBackImageTag);
        addChild(back);
    }
    HostBridge::get()->buildWebView();

    gx::EventListenerTouchOneByOne* listener = gx::EventListenerTouchOneByOne::create();
    if (listener) {
        listener->setSwallowTouches(true);
        // Accepts a touch wherever it starts; the hit test waits for its end, so only the place of
        // release counts.
        listener->onTouchBegan = [](gx::Touch*, gx::Event*) { return true; };
        listener->onTouchEnded = [this](gx::Touch* touch, gx::Event* event) { onTouchEnded(touch, event); };
        gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    }
    return true;
}

void Blogs::loadSpriteSheets()
{
    _sheets.load("Elements");
}

void Blogs::initLayout()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    if (Global::getInstance()->screenClass() == Global::kTablet && size.width >= 2048) {
        backImageName = "back2048.png";
        // Scales the 1024 by 768 layout: at 2048 by 1536 this gives (180, 1040), twice the fixed
        // position below.
        backImagePosition = gx::Vec2(size.width * 90 * (1.0f / 1024), size.height * 520 / 768);
    } else {
        backImageName = "backOthers.png";
        backImagePosition = gx::Vec2(90, 520);
    }
}

void Blogs::onTouchEnded(gx::Touch* touch, gx::Event*)
{
    gx::Node* back = getChildByTag(kBackImageTag);
    // init adds the image only when its sprite could be made, so the tag may find nothing.
    if (!back)
        return;
    const gx::Vec2 point = convertToNodeSpace(touch->getLocation());
    if (!Global::getNodeRect(back, true).containsPoint(point))
        return;
    unscheduleAllCallbacks();
    stopAllActions();
    Global::getInstance()->playButtonClick();
    // The page belongs to the host and not to this scene's children, so it has to be removed
    // explicitly.
    HostBridge::get()->removeWebView();
    if (SceanIndex* home = SceanIndex::create())
        gx::Director::getInstance()->replaceScene(gx::TransitionCrossFade::create(0.5f, home));
}
