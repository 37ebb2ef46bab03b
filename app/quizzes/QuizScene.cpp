/*
 * Gives the quiz screens their shared sheet handling, timed opacity changes, touch routing and
 * scene changes. Loading a sheet records its two file names, which later let a missing frame be
 * read again and let the destructor make the cache forget the sheet. The opacity helpers work
 * together through two action tags: whoever sets an opacity first ends the tagged actions that
 * would overwrite it. Touches are claimed by one listener and only their end point reaches the
 * derived screen. A scene change happens at once on a running scene and is otherwise queued as an
 * action.
 */
#include "quizzes/QuizScene.h"

#include <memory>

#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Log.h"
#include "foundation/Touch.h"
#include "quizzes/SceanShuaTi.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "text/Label.h"

namespace {

// The actions that set a node's opacity over time carry one of these tags,
// so that setting it at once can end them: a delayed fade of fadeAfter, and
// the other fades (blinks).
constexpr int kDelayedFadeTag = 0x0FAE;
constexpr int kOpacityActionTag = 0x0FAD;
constexpr float kBackSlideDelay = 0.5f;
constexpr float kBackSlideSeconds = 0.3f;
constexpr float kBackSlideDistance = 200.0f;
constexpr float kBlinkStep = 0.2f;
constexpr float kButtonSpacing = 20.0f;
constexpr float kHdSheetWidth = 1792.0f;
constexpr float kMenuCrossFade = 0.3f;

// The tag is what setOpacityNow and settleOpacity search by; an opacity action started without it
// would go on running against them.
void runOpacityAction(gx::Node* node, gx::Action* action, int tag = kOpacityActionTag)
{
    action->setTag(tag);
    node->runAction(action);
}

// Either form is one interval action whose duration includes the wait, 0.5 + 0.5 = 1 s for the
// buttons. settleOpacity relies on that to work out the time left.
gx::Action* delayedFade(float delay, float duration, uint8_t opacity)
{
    if (delay <= 0)
        return gx::FadeTo::create(duration, opacity);
    return gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeTo::create(duration, opacity));
}

}  // namespace

const gx::Color3B QuizScene::kTextColor(204, 204, 204);
const gx::Color3B QuizScene::kButtonTitleColor(50, 50, 50);
const gx::Color3B QuizScene::kOptionColor(103, 181, 235);
const gx::Color3B QuizScene::kSelectedColor(41, 147, 98);

QuizScene::~QuizScene()
{
    // No frame bears the sheet's name: removing it only makes the cache
    // forget which sheets it read, so that the next scene reads its own.
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    if (!_sheet.empty())
        frames->removeSpriteFrameByName(_sheet);
    gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache();
    // The unused frames go before the textures, so the texture purge below runs with those frames
    // already gone.
    if (_release == Release::Everything)
        frames->removeUnusedSpriteFrames();
    if (textures) {
        textures->removeUnusedTextures();
        if (_release == Release::Everything)
            textures->removeAllTextures();
    }
}

// At 2208 the base "SceanTwoButtons" becomes "SceanTwoButtons-hd", at 1334 it becomes
// "SceanTwoButtons1334".
std::string QuizScene::sheetName(const std::string& base, float width)
{
    return base + (width >= kHdSheetWidth ? "-hd" : "1334");
}

// Call it before making any sprite by frame name. Only one sheet is remembered: a second call
// replaces the names, and the destructor then forgets the later sheet alone.
void QuizScene::loadSheet(const std::string& base)
{
    const std::string name = sheetName(base, visibleSize().width);
    _sheet = name + ".pv.plist";
    _texture = name + ".pvr.gxz";
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_sheet, _texture);
}

gx::Size QuizScene::visibleSize()
{
    return gx::Director::getInstance()->getVisibleSize();
}

gx::Sprite* QuizScene::frameSprite(const std::string& frame)
{
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    // Without a loaded sheet there is nothing to read again, and the lookup below has to do with
    // what the cache holds.
    if (!frames->getSpriteFrameByName(frame) && !_sheet.empty())
        frames->addSpriteFramesWithFile(_sheet, _texture);
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName(frame);
    if (!sprite)
        gx::log("QuizScene: no sprite frame %s", frame.c_str());
    return sprite;
}

gx::Label* QuizScene::makeLabel(const std::string& text, float fontSize, const gx::Color3B& color,
                                const gx::Size& box, gx::TextHAlignment h, gx::TextVAlignment v,
                                const gx::Vec2& anchor)
{
    gx::Label* label = gx::Label::createWithSystemFont(text, kFont, fontSize, box, h, v);
    if (!label)
        return nullptr;
    label->setTextColor(gx::Color4B(color, 255));
    label->setAnchorPoint(anchor);
    return label;
}

// With x = 100 and scale 1 the button starts at -100 and reaches 100 after 0.8 s. The slide
// carries no opacity tag, so the fade helpers never stop it.
gx::Sprite* QuizScene::addBackButton(float x, float y, float scale)
{
    gx::Sprite* back = frameSprite("itemBack.png");
    if (!back)
        return nullptr;
    Global::addChildAt(this, back, x - kBackSlideDistance * scale, y, kBackTag, true);
    back->runAction(gx::Sequence::create(gx::DelayTime::create(kBackSlideDelay),
                                         gx::MoveTo::create(kBackSlideSeconds, gx::Vec2(x, y))));
    return back;
}

gx::Sprite* QuizScene::addButton(const std::string& frame, int tag, const gx::Vec2& anchor,
                                 const gx::Vec2& position, uint8_t opacity)
{
    gx::Sprite* button = frameSprite(frame);
    if (!button)
        return nullptr;
    button->setAnchorPoint(anchor);
    button->setOpacity(opacity);
    // Lets the title fade with its button; setButtonTitle gives the title no opacity of its own.
    button->setCascadeOpacityEnabled(true);
    Global::addChildAt(this, button, position.x, position.y, tag, false);
    return button;
}

void QuizScene::setButtonTitle(gx::Node* button, const std::string& text, float fontSize, const gx::Size& box)
{
    if (!button)
        return;
    // For a title already there only the text changes; the font size and box passed in are
    // ignored.
    if (button->getChildByTag(kTitleTag)) {
        setButtonTitle(button, text);
        return;
    }
    gx::Label* title = makeLabel(text, fontSize, kButtonTitleColor, box, gx::TextHAlignment::CENTER,
                                 gx::TextVAlignment::CENTER, gx::Vec2::ZERO);
    if (title)
        button->addChild(title, 0, kTitleTag);
}

// From x = 400 with scale 1 and one width of 300.5 the sum is 720.5 and the result 720: the
// fraction is cut off once, at the end, so it does not add up along the row. A width of zero still
// adds its spacing.
float QuizScene::buttonRowX(float x, std::initializer_list<float> widthsBefore, float scale)
{
    for (float width : widthsBefore)
        x += width + kButtonSpacing * scale;
    return static_cast<float>(static_cast<int>(x));
}

void QuizScene::setButtonTitle(gx::Node* button, const std::string& text)
{
    // A missing button, or a child of that tag that is no label, leaves everything as it is.
    if (auto* title = button ? dynamic_cast<gx::Label*>(button->getChildByTag(kTitleTag)) : nullptr)
        title->setString(text);
}

// A null button gives a zero size, so a screen can go on laying out its row when a frame was not
// found.
gx::Size QuizScene::frameSize(const gx::Node* button)
{
    if (const auto* sprite = dynamic_cast<const gx::Sprite*>(button)) {
        if (const gx::SpriteFrame* frame = sprite->getSpriteFrame())
            return frame->getRect().size;
    }
    return button ? button->getContentSize() : gx::Size::ZERO;
}

// Only an earlier delayed fade is replaced, so a node has at most one. The present opacity stays
// until the delay is over, which is why reveal sets it to 0 first.
void QuizScene::fadeAfter(gx::Node* node, float delay, float duration, uint8_t opacity)
{
    if (!node)
        return;
    node->getActionManager()->removeAllActionsByTag(kDelayedFadeTag, node);
    runOpacityAction(node, delayedFade(delay, duration, opacity), kDelayedFadeTag);
}

// Asked 0.3 s into a 0.5 s delay plus 0.5 s fade, 0.7 s are left: a plain fade of 0.7 s from the
// present opacity replaces the old one, without the rest of its delay. It bears the same tag, so a
// further call can retarget it again.
void QuizScene::settleOpacity(gx::Node* node, uint8_t opacity)
{
    if (!node)
        return;
    gx::ActionManager* actions = node->getActionManager();
    // A sequence and a plain fade are both interval actions, so this cast takes either form
    // delayedFade makes. No such action gives null and counts as no time left.
    auto* fade = dynamic_cast<gx::ActionInterval*>(actions->getActionByTag(kDelayedFadeTag, node));
    const float left = fade && !fade->isDone() ? fade->getDuration() - fade->getElapsed() : 0;
    if (left <= 0) {
        setOpacityNow(node, opacity);
        return;
    }
    // The time left was read above, before the removal, since the old action may not outlive it.
    actions->removeAllActionsByTag(kOpacityActionTag, node);
    actions->removeAllActionsByTag(kDelayedFadeTag, node);
    runOpacityAction(node, gx::FadeTo::create(left, opacity), kDelayedFadeTag);
}

void QuizScene::reveal(gx::Node* node, float delay, float duration)
{
    if (!node)
        return;
    setOpacityNow(node, 0);
    fadeAfter(node, delay, duration, 255);
}

// Both tags are cleared before the opacity is set, because a fade still running would overwrite
// the value on its next step. Actions without these tags, such as slides, go on.
void QuizScene::setOpacityNow(gx::Node* node, uint8_t opacity)
{
    if (!node)
        return;
    node->getActionManager()->removeAllActionsByTag(kOpacityActionTag, node);
    node->getActionManager()->removeAllActionsByTag(kDelayedFadeTag, node);
    node->setOpacity(opacity);
}

// Takes 0.6 s and ends fully visible. A call during a blink starts again from 0, since
// setOpacityNow ends the one running.
void QuizScene::blink(gx::Node* node)
{
    if (!node)
        return;
    setOpacityNow(node, 0);
    runOpacityAction(node, gx::Sequence::create(gx::FadeIn::create(kBlinkStep), gx::FadeOut::create(kBlinkStep),
                                                gx::FadeIn::create(kBlinkStep)));
}

// The null test comes first, so callers can pass the result of getChildByTag straight in.
bool QuizScene::hits(const gx::Node* node, const gx::Vec2& point)
{
    return node && Global::getNodeRect(node, false).containsPoint(point);
}

bool QuizScene::hitsCentred(const gx::Node* node, const gx::Vec2& point)
{
    return node && Global::getNodeRect(node, true).containsPoint(point);
}

void QuizScene::listenForTouches()
{
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claiming every touch is what makes its end arrive here. Where the touch began is not kept,
    // so a finger that lands elsewhere and lifts over a button still presses it.
    listener->onTouchBegan = [](gx::Touch*, gx::Event*) { return true; };
    listener->onTouchEnded = [this](gx::Touch* touch, gx::Event*) {
        // Converted to the scene's space so that the point compares directly with the positions of
        // the scene's children.
        touchEnded(convertToNodeSpace(touch->getLocation()));
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void QuizScene::playClick()
{
    Global::getInstance()->playEffect(kClickSound);
}

void QuizScene::changeScene(gx::Scene* next, float duration)
{
    if (!next)
        return;
    if (isRunning()) {
        gx::Director::getInstance()->replaceScene(gx::TransitionCrossFade::create(duration, next));
        return;
    }
    // Asked while the scene is still being made: its actions start when it
    // enters, and a change asked during the cross-fade into it follows it.
    next->retain();
    // Takes over the reference retained above and releases it when the last copy of the lambda
    // goes, whether the action ran or was dropped. The next scene thus stays alive until the
    // change, with no release to call by hand.
    std::shared_ptr<gx::Scene> held(next, [](gx::Scene* scene) { scene->release(); });
    runAction(gx::CallFunc::create([held, duration] {
        gx::Director::getInstance()->replaceScene(gx::TransitionCrossFade::create(duration, held.get()));
    }));
}

void QuizScene::openQuizMenu()
{
    // If the menu cannot be made, changeScene gets null and the present screen stays.
    changeScene(SceanShuaTi::create(), kMenuCrossFade);
}

void QuizScene::openHome()
{
    changeScene(ScreenRegistry::create(Screen::Home), kMenuCrossFade);
}
