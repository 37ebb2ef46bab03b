/*
 * Carries the change from one scene to the next by keeping both alive inside a scene of its own.
 * initWithDuration picks and retains the two, onEnter stops touches and enters the in scene,
 * finish resets both and schedules setNewScene, and onExit closes the change. The cross-fade
 * follows the same path but shows snapshots in place of the live scenes. The base class does not
 * call finish itself, so a derived transition has to, or the hand-over is never scheduled.
 */
#include "scene/TransitionScene.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace gx {

// ---------------------------------------------------------------------------
// TransitionScene

TransitionScene::TransitionScene() = default;

// Both pointers are still null when Scene::init failed or initWithDuration never ran, hence the
// tests.
TransitionScene::~TransitionScene()
{
    if (_inScene)
        _inScene->release();
    if (_outScene)
        _outScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* inScene)
{
    if (!Scene::init())
        return false;
    _duration = duration;
    _inScene = inScene;
    _inScene->retain();
    _outScene = Director::getInstance()->getRunningScene();
    // With no running scene the cast gives null as well, and the test below supplies the empty
    // scene.
    if (auto* running = dynamic_cast<TransitionScene*>(_outScene))
        _outScene = running->getInScene();
    if (!_outScene) {
        // Nothing runs yet: an empty scene stands in, entered so that it
        // counts as running.
        _outScene = Scene::create();
        _outScene->onEnter();
    }
    _outScene->retain();
    // Called from here and not from the constructor, so that a derived class's override takes
    // effect.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

// The two scenes are not added as children, so they are visited by hand; the one visited last is
// the one meant to be on top.
void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::finish()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
    for (Scene* scene : {_inScene, _outScene}) {
        scene->setPosition(0.0f, 0.0f);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    // finish may be called from inside onEnter or a running action, so the switch itself is left
    // to the scheduler.
    schedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    // A scheduled selector repeats, so without this the replacement could be asked for again on a
    // later pass.
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // Read before replaceScene, so the value kept is the one from before the switch; cleanup uses
    // it later.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    // finish hid the out scene; it is made visible again for anyone who still holds it and shows
    // it later.
    _outScene->setVisible(true);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // No touch reaches any scene while the transition runs.
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    _outScene->onExit();
    _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // The flag stays false until setNewScene has run, so a transition cleaned up earlier leaves
    // the out scene alone.
    if (_isSendCleanupToScene)
        _outScene->cleanup();
}

// ---------------------------------------------------------------------------
// TransitionCrossFade

TransitionCrossFade::TransitionCrossFade() = default;

TransitionCrossFade::~TransitionCrossFade() = default;

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene)
{
    auto* transition = new (std::nothrow) TransitionCrossFade();
    if (!transition)
        return nullptr;
    if (!transition->initWithDuration(duration, scene)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// The empty body keeps the base class from visiting the live scenes, which would otherwise be
// drawn along with the snapshots.
void TransitionCrossFade::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

namespace {

// A render texture of the window's size holding one snapshot of `scene`,
// centred on the window; null when it cannot be made.
RenderTexture* snapshot(Scene* scene, const Size& size)
{
    // The casts cut off any fraction of a pixel. The depth and stencil buffer lets scenes that
    // mask with the stencil be captured too.
    auto* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                          Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!texture)
        return nullptr;
    texture->getDisplaySprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(Vec2(size.width / 2, size.height / 2));
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->beginCapture();
    scene->visit();
    texture->endCapture();
    return texture;
}

}  // namespace

void TransitionCrossFade::onEnter()
{
    // Must come first: it enters the in scene, which is then in its entered state when the
    // snapshot is taken.
    TransitionScene::onEnter();

    const Size size = Director::getInstance()->getWinSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Each step is skipped once an earlier one gave null, so the single test of outTexture covers
    // the layer and both snapshots.
    RenderTexture* inTexture = layer ? snapshot(_inScene, size) : nullptr;
    RenderTexture* outTexture = inTexture ? snapshot(_outScene, size) : nullptr;
    if (!outTexture) {
        // Without both snapshots there is nothing to fade: complete the
        // change now rather than stay on screen with touches off.
        log("TransitionCrossFade: cannot snapshot the scenes, changing without a fade");
        hideOutShowIn();
        finish();
        return;
    }

    Sprite* inSprite = inTexture->getDisplaySprite();
    Sprite* outSprite = outTexture->getDisplaySprite();
    inSprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    // The in snapshot is dimmed by the alpha drawn over it. Where the out snapshot is opaque and
    // its opacity has fallen to 51 of 255, its alpha is 0.2 and 80% of the in snapshot shows
    // through.
    outSprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    // Same local Z: the out snapshot is drawn over the in snapshot.
    layer->addChild(inTexture);
    layer->addChild(outTexture);

    inSprite->setOpacity(255);
    outSprite->setOpacity(255);

    // The opacity runs from 255 to 0 over _duration seconds; the two calls follow in order once it
    // gets there.
    auto* fade = Sequence::create(FadeTo::create(_duration, 0), CallFunc::create([this] { hideOutShowIn(); }),
                                  CallFunc::create([this] { finish(); }), nullptr);
    outSprite->runAction(fade);

    // Attached only when both snapshots exist, so after the early return above onExit finds no
    // layer under this tag.
    addChild(layer, 2, kSceneFadeTag);
}

void TransitionCrossFade::onExit()
{
    if (Node* layer = getChildByTag(kSceneFadeTag)) {
        // A fade cut short must not reach this transition later (its calls
        // point here) nor keep the snapshot alive in the action manager.
        for (Node* child : layer->getChildren()) {
            if (auto* texture = dynamic_cast<RenderTexture*>(child))
                texture->getDisplaySprite()->stopAllActions();
        }
    }
    removeChildByTag(kSceneFadeTag, false);
    TransitionScene::onExit();
}

}  // namespace gx
