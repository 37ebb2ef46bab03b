// The player's object, its nodes and the flow of steps: loading, entering a
// step, its screenshot and animation, and the set-up of its interaction.
#include "tutorials/player/LessonPlayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/SimpleAudioEngine.h"
#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/ScreenRegistry.h"
#include "core/TextIds.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "host/Memory.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"
#include "tutorials/player/StepDrag.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

constexpr int kMarkerZ = 700000;
constexpr int kKeyZ = 700001;
constexpr int kHandZ = 700002;
constexpr int kBubbleZ = 700003;
constexpr int kButtonBgZ = 700004;
constexpr int kButtonLabelZ = 700005;
constexpr int kCursorZ = 820000;
constexpr int kDragZ = 10;
constexpr int kMaskZ = 11;

// Set by tests; empty: the engine's audio.
std::function<void()>& musicStopper()
{
    static std::function<void()> stopper;
    return stopper;
}

// Tablet bars over the margins the content layer leaves: bottom y and
// height, top height (the bottom height sy x 100 when `scaledBottom`).
struct TabletBarRow {
    int width;
    float bottomY;
    float bottom;
    float top;
    float topY;  // 0: at the top edge
    bool scaledBottom;
};
const TabletBarRow kTabletBars[] = {
    {2388, 0, 161, 162, 0, false},
    {2266, -50, 156, 156, 1380, false},
    {2224, 0, 205, 210, 0, false},
};
const TabletBarRow kOtherTablet = {0, 0, 0, 202, 0, true};

gx::Sprite* frameSprite(const std::string& name)
{
    return SceneSheets::sprite(name);
}

void setFilter(gx::Sprite* sprite, bool linear)
{
    if (gx::Texture2D* texture = sprite ? sprite->getTexture() : nullptr) {
        if (linear)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
    }
}

void stopAndHide(gx::Node* node)
{
    if (!node)
        return;
    node->stopAllActions();
    node->setVisible(false);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------

SceanView* SceanView::create()
{
    auto* scene = new (std::nothrow) SceanView();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SwiftUISceanView* SwiftUISceanView::create()
{
    auto* scene = new (std::nothrow) SwiftUISceanView();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

LessonPlayer::LessonPlayer(bool downloaded) : _downloaded(downloaded) {}

LessonPlayer::~LessonPlayer()
{
    unscheduleAllCallbacks();
    leavePlayer();
    // The lesson's own pictures leave the texture cache with the player: the
    // screenshots, every image its step animations loaded, and its frame
    // sheet. Kept, each lesson would add its own for as long as the
    // application runs. The children go first (they outlive this body
    // otherwise and would still hold their textures); the sheets' frames are
    // still registered then, so the player's sheets and the shared lesson
    // sheet stay for the next lesson.
    removeAllChildren();
    gx::TextureCache* cache = gx::Director::getInstance()->getTextureCache();
    if (cache) {
        for (const std::string& path : {_shownBack, _shownFront}) {
            if (!path.empty())
                cache->removeTextureForKey(path);
        }
        cache->removeUnusedTextures();
    }
    _sheets.removeFrames();
    if (_data && _frameSheetsLoaded)
        _data->removeFrameSheets();
    if (cache && _data && _frameSheetsLoaded && !_data->frameSheetImage().empty())
        cache->removeTextureForKey(_data->frameSheetImage());
    // What the lesson's frames left free in the heap goes back too.
    host::releaseFreeMemory();
}

bool LessonPlayer::init()
{
    if (!gx::Scene::init())
        return false;
    loadSpriteSheets();
    Global* global = Global::getInstance();
    _content = gx::Layer::create();
    if (!_content)
        return false;
    _content->setAnchorPoint(gx::Vec2::ZERO);
    _scale = global->contentLayerScale();
    _content->setPosition(global->contentLayerOffset());
    addChild(_content);
    buildInterface();

    gx::EventListenerTouchAllAtOnce* listener = gx::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { onTouchesBegan(t, e); };
    listener->onTouchesMoved = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { onTouchesMoved(t, e); };
    listener->onTouchesEnded = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { onTouchesEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void LessonPlayer::onEnterTransitionDidFinish()
{
    if (gx::Node* button = sceneNode(kShowPanelTag)) {
        const float rise = gx::Director::getInstance()->getVisibleSize().width >= 2048 ? 50.0f : 25.0f;
        button->runAction(gx::MoveBy::create(0.6f, gx::Vec2(0, rise)));
    }
    gx::Scene::onEnterTransitionDidFinish();
}

void LessonPlayer::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    _sheets.load(SceneSheets::sized("SceanView", width));
    _sheets.load(SceneSheets::localized("SceanViewTop", width, Global::getInstance()->language));
}

bool LessonPlayer::loadLessonData()
{
    Global* global = Global::getInstance();
    global->panelOpen = 0;
    _step = 1;
    _data.reset(new LessonData(LessonData::load(
        *global, _downloaded ? LessonData::Packaging::Downloaded : LessonData::Packaging::BuiltIn)));
    _frameSheetsLoaded = _data->loadFrameSheets();
    _stepCount = _data->stepCount();
    _layout = PlayerLayout::forWidth(gx::Director::getInstance()->getVisibleSize().width, _downloaded);
    global->lessonPlayerActive = true;
    global->lessonStartMillis = global->currentTimeMillis();
    _visit = global->lessonStartMillis;
    return _data->isPlayable();
}

void LessonPlayer::buildInterface()
{
    const bool playable = loadLessonData();
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const gx::Vec2 centre(visible.width / 2, visible.height / 2);

    // The drag image first: the engine takes the first child tagged 2000.
    if (gx::Sprite* drag = frameSprite("hand.png")) {
        drag->setAnchorPoint(gx::Vec2::ZERO);
        drag->setVisible(false);
        setFilter(drag, true);
        _content->addChild(drag, kDragZ, kDragImageTag);
        _dragImage = drag;
    }
    if (gx::Sprite* spare = gx::Sprite::create()) {
        spare->setAnchorPoint(gx::Vec2::ZERO);
        spare->setVisible(false);
        _content->addChild(spare, kDragZ, kSpareTag);
    }
    if (gx::Sprite* mask = frameSprite("hand.png")) {
        mask->setAnchorPoint(gx::Vec2::ZERO);
        mask->setVisible(false);
        setFilter(mask, true);
        _content->addChild(mask, kMaskZ, kDragImageTag);
        _dragMask = mask;
    }

    if (gx::Sprite* bubble = frameSprite("tip.png")) {
        bubble->setAnchorPoint(gx::Vec2::ZERO);
        bubble->setVisible(false);
        _content->addChild(bubble, kBubbleZ, kTipBubbleTag);
        const gx::Size box(_layout.tipBoxWidth, _layout.tipBoxHeight);
        if (gx::Label* label = gx::Label::createWithSystemFont("", "", _layout.tipFont, box, gx::TextHAlignment::LEFT,
                                                               gx::TextVAlignment::CENTER)) {
            label->setOverflow(gx::Label::Overflow::SHRINK);
            label->setTextColor(gx::Color4B(30, 30, 30, 255));
            label->setAnchorPoint(gx::Vec2(0, 0.5f));
            label->setVisible(false);
            bubble->addChild(label, kBubbleZ, kTipLabelTag);
        }
        if (gx::Sprite* buttonLabel = frameSprite("tipButtonLabel.png")) {
            buttonLabel->setAnchorPoint(gx::Vec2::ZERO);
            buttonLabel->setVisible(false);
            bubble->addChild(buttonLabel, kButtonLabelZ, kTipButtonLabelTag);
        }
        if (gx::Sprite* buttonBg = frameSprite("tipButtonBg.png")) {
            buttonBg->setAnchorPoint(gx::Vec2::ZERO);
            buttonBg->setVisible(false);
            bubble->addChild(buttonBg, kButtonBgZ, kTipButtonBgTag);
        }
    }

    buildTargetMarkers();

    if (gx::Sprite* hand = frameSprite("hand.png")) {
        hand->setAnchorPoint(gx::Vec2(0.12f, 0.94f));
        hand->setVisible(false);
        hand->setPosition(centre);
        _content->addChild(hand, kHandZ, kHandTag);
    }
    if (gx::Sprite* cursor = frameSprite(_downloaded ? "star.png" : "cursor.png")) {
        cursor->setAnchorPoint(_downloaded ? gx::Vec2(0.5f, 0.5f) : gx::Vec2(0, 1));
        cursor->setVisible(false);
        cursor->setPosition(centre);
        _content->addChild(cursor, kCursorZ, kCursorTag);
    }

    if (gx::LayerColor* dimmer = gx::LayerColor::create(gx::Color4B(0, 0, 0, 0), visible.width, visible.height)) {
        dimmer->setOpacity(0);
        addChild(dimmer, kCoverZ, kDimmerTag);
    }
    buildScreenBars();
    buildPanel();
    refreshPanelIcons(0);
    buildTipsBar();
    if (!playable) {
        // The lesson data has said why; the learner goes back to the list.
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::abandonLesson), 0.0f);
        return;
    }
    startCurrentStep();
}

void LessonPlayer::abandonLesson(float)
{
    const Global* global = Global::getInstance();
    GlobalSceanView::getInstance()->showInfo(global->text(kTextNetworkError), global->text(kTextTryAgain));
    leavePlayer();
    getEventDispatcher()->removeEventListenersForTarget(this, true);
    gx::Scene* next = ScreenRegistry::create(Screen::Switch, 1);
    if (next)
        replaceWith(next, 0.3f);
}

void LessonPlayer::buildTargetMarkers()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    for (int tag = kFirstStarTag; tag <= kBarTag; ++tag) {
        gx::Sprite* marker = frameSprite(tag == kBarTag ? "star2.png" : "star.png");
        if (!marker)
            continue;
        marker->setVisible(false);
        marker->setOpacity(200);
        setFilter(marker, false);
        _content->addChild(marker, kMarkerZ, tag);
    }
    const float spacing = width >= 1792 ? 130.0f : 120.0f;
    const float keyX = static_cast<float>(keyRowX());
    for (int i = 0; i < kKeyButtons; ++i) {
        const gx::Vec2 at(_scale.x * keyX + spacing * _scale.x * static_cast<float>(i), _scale.y * 150.0f);
        if (gx::Sprite* key = frameSprite("key1.png")) {
            key->setVisible(false);
            key->setPosition(at);
            _content->addChild(key, kKeyZ, kKeyTag + i);
        }
        if (gx::Sprite* pressed = frameSprite("key2.png")) {
            pressed->setVisible(false);
            pressed->setPosition(at);
            _content->addChild(pressed, kKeyZ, kPressedKeyTag + i);
        }
    }
}

int LessonPlayer::keyRowX() const
{
    const Global* global = Global::getInstance();
    if (_downloaded) {
        const int fromStep = animation(_step).integer("keyPosX");
        if (fromStep > 0)
            return fromStep;
        return global->course == 5 && global->chapter == 1 && global->lesson == 1 ? 860 : 680;
    }
    if (global->chapter == 9 && global->lesson == 25)
        return 400;
    if (global->chapter == 1 && global->lesson == 23)
        return 500;
    if (global->chapter == 1 && global->lesson == 18)
        return 800;
    return 720;
}

void LessonPlayer::buildScreenBars()
{
    Global* global = Global::getInstance();
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const gx::Color4B black(0, 0, 0, 255);
    auto bar = [this, &black](float x, float y, float w, float h) {
        if (gx::LayerColor* layer = gx::LayerColor::create(black, w, h)) {
            layer->setAnchorPoint(gx::Vec2::ZERO);
            layer->setPosition(x, y);
            addChild(layer, kCoverZ);
        }
    };
    if (global->screenClass() == Global::kTablet) {
        const TabletBarRow& row = rowForWidth(kTabletBars, visible.width, kOtherTablet);
        float bottom = row.scaledBottom ? _scale.y * 100.0f : row.bottom;
        if (_downloaded && row.width == 0)
            bottom = static_cast<float>(static_cast<int>(_content->getPositionY()));
        bar(0, row.bottomY, visible.width, bottom);
        bar(0, row.topY != 0 ? row.topY : visible.height - row.top, visible.width, row.top);
        return;
    }
    if (!_downloaded)
        return;
    const bool sideBars = global->course == 1 || (global->course == 2 && global->chapter == 8 && global->lesson == 3);
    const float offset = PlayerLayout::contentOffsetX(visible.width);
    if (sideBars && offset > 0 && static_cast<int>(visible.width) != 2208) {
        bar(0, 0, offset, visible.height);
        bar(visible.width - offset, 0, offset, visible.height);
    }
}

// ---- step flow ----------------------------------------------------------------------

void LessonPlayer::runOnScene(gx::FiniteTimeAction* action)
{
    if (action)
        runAction(action);
}

void LessonPlayer::startCurrentStep()
{
    if (_step == 1) {
        enterStep();
        return;
    }
    const float wait = StepAnimationEngine::getInstance()->playStepExit(animation(_step - 1).values(), _content);
    if (wait > 0) {
        // The previous step's exit frames play first: the next step takes
        // no input before it is entered.
        _interactionReady = false;
        hideKeyButtons();
        _enterPending = true;
        runOnScene(gx::Sequence::create(gx::DelayTime::create(wait), gx::CallFunc::create([this] {
                                            _enterPending = false;
                                            enterStep();
                                        })));
        return;
    }
    enterStep();
}

void LessonPlayer::enterStep()
{
    Global* global = Global::getInstance();
    const float fraction = _stepCount > 0 ? static_cast<float>(_step) / static_cast<float>(_stepCount) : 1.0f;
    if (gx::Node* fill = panelNode(kFillTag)) {
        fill->setScaleX(fraction);
        if (gx::Node* knob = panelNode(kKnobTag))
            knob->setPositionX(std::ceil(fill->getPositionX() + fill->getContentSize().width * fill->getScaleX()));
    }
    if (_dragImage) {
        _dragImage->setAnchorPoint(gx::Vec2::ZERO);
        _dragImage->setVisible(false);
    }
    if (_step >= _stepCount) {
        const std::string kind = animation(_step).text("aniType");
        const bool replay = _downloaded && _data->animations().size() >= static_cast<size_t>(_step) &&
                            (kind == "slideAndCursor" || kind == "runAndStop" || kind == "moveSequence" ||
                             kind == "fadeInSequence" || kind == "resumeCanvas");
        if (!replay) {
            stopMusic();
            finishLesson();
            return;
        }
        // The closing step's animation plays once more before the end.
        stopAndHide(content(kFirstStarTag));
        if (global->statusPlay == 1)
            if (gx::Node* cursor = content(kCursorTag))
                cursor->setVisible(false);
        hideKeyButtons();
        unscheduleAllCallbacks();
        StepDrag::hideTargetMarkers(_content);
        StepDrag::releaseKeyButtons(_content, locations(), _step);
        StepAnimationEngine::getInstance()->clearStepAnimations(_content);
        updateStepImages();
        if (gx::Node* bubble = content(kTipBubbleTag)) {
            stopAndHide(bubble);
            stopAndHide(bubble->getChildByTag(kTipLabelTag));
            stopAndHide(bubble->getChildByTag(kTipButtonLabelTag));
        }
        stopAndHide(_dragImage);
        stopAndHide(content(kSpareTag));
        _replayingEnd = true;
        runAnimationStep();
        const float wait = Global::readingSeconds(Global::stripSpeechHints(tip(_step))) + 3.0f;
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::finishLessonLater), wait);
        return;
    }
    const StepAnimation a = animation(_step);
    if (_dragImage) {
        _dragImage->setAnchorPoint(a.text("aniType") == "dragScale" ? a.point("anchorPoint") : gx::Vec2::ZERO);
        _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
        _dragImage->setScaleX(_scale.x);
        _dragImage->setScaleY(_scale.y);
    }
    showStep();
    moveShowPanelButtonAside();
}

void LessonPlayer::moveShowPanelButtonAside()
{
    gx::Node* button = sceneNode(kShowPanelTag);
    const std::vector<std::string> place = location(_step);
    if (!button || place.empty())
        return;
    const std::string& first = place.size() > 1 && (place[0] == "double" || place[0] == "long") ? place[1] : place[0];
    gx::Vec2 point = Global::getInstance()->scaleToScreen(gx::pointFromString(first));
    point.x += contentOffsetX();
    const int distance = static_cast<int>(button->getPosition().distance(point));
    if (static_cast<float>(distance) >= 90.0f * _scale.x)
        return;
    const float by = static_cast<float>(static_cast<int>(90.0f * _scale.x));
    const bool leftOfPoint = button->getPositionX() < point.x;
    button->runAction(gx::MoveBy::create(0.3f, gx::Vec2(leftOfPoint ? -by : by, 0)));
}

void LessonPlayer::showStep()
{
    Global* global = Global::getInstance();
    stopAndHide(content(kFirstStarTag));
    if (global->statusPlay == 1)
        if (gx::Node* cursor = content(kCursorTag))
            cursor->setVisible(false);
    hideKeyButtons();
    unscheduleAllCallbacks();
    if (_doubleTapLocked)
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::releaseDoubleTapLock), kDoubleTapLock);
    StepDrag::hideTargetMarkers(_content);
    StepDrag::releaseKeyButtons(_content, locations(), _step);
    StepAnimationEngine::getInstance()->clearStepAnimations(_content);
    _interactionReady = false;
    _finished = false;

    if (!_screenshotsMade) {
        _screenshotsMade = true;
        _shownBack = _data->backImage(_step);
        gx::Texture2D* back = screenshotTexture(_shownBack);
        gx::Sprite* screenshot = back ? gx::Sprite::createWithTexture(back) : gx::Sprite::create();
        gx::Sprite* front = back ? gx::Sprite::createWithTexture(back) : gx::Sprite::create();
        for (gx::Sprite* sprite : {screenshot, front}) {
            sprite->setAnchorPoint(gx::Vec2::ZERO);
            sprite->setPosition(0, 0);
            sprite->setScaleX(_scale.x);
            sprite->setScaleY(_scale.y);
        }
        front->setVisible(false);
        _content->addChild(screenshot, -2, kScreenshotTag);
        _content->addChild(front, -1, kFrontImageTag);
    } else {
        updateStepImages();
    }
    if (locations().size() < static_cast<size_t>(_step))
        return;
    if (gx::Node* bubble = content(kTipBubbleTag)) {
        stopAndHide(bubble);
        stopAndHide(bubble->getChildByTag(kTipLabelTag));
        stopAndHide(bubble->getChildByTag(kTipButtonLabelTag));
        // The step's text is drawn now, with its screenshot, rather than in
        // the middle of the step when the bubble shows.
        if (auto* label = dynamic_cast<gx::Label*>(bubble->getChildByTag(kTipLabelTag))) {
            const std::string text = Global::stripSpeechHints(tip(_step));
            if (text != "0") {
                const TipBubbleRow& row = tipBubbleFor(gx::Director::getInstance()->getVisibleSize().width);
                StepTip::layOutText(label, text, row, _layout.tipFont, false, row.boxWidth);
                label->getContentSize();
            }
        }
    }
    stopAndHide(_dragImage);
    stopAndHide(content(kSpareTag));
    runAnimationStep();
}

gx::Texture2D* LessonPlayer::screenshotTexture(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    return gx::Director::getInstance()->getTextureCache()->addImage(path);
}

void LessonPlayer::updateStepImages()
{
    gx::TextureCache* cache = gx::Director::getInstance()->getTextureCache();
    auto* back = dynamic_cast<gx::Sprite*>(content(kScreenshotTag));
    auto* front = dynamic_cast<gx::Sprite*>(content(kFrontImageTag));
    if (!back || !front)
        return;
    // The cache keeps only the current step's pictures: the sprites'
    // textures, and the screenshots the last step showed, which a step
    // animation may have replaced on the sprites by pictures of its own.
    for (gx::Sprite* sprite : {back, front}) {
        if (gx::Texture2D* old = sprite->getTexture())
            cache->removeTexture(old);
    }
    for (const std::string& path : {_shownBack, _shownFront}) {
        if (!path.empty())
            cache->removeTextureForKey(path);
    }
    _shownBack = _data->backImage(_step);
    if (gx::Texture2D* texture = screenshotTexture(_shownBack)) {
        back->setTexture(texture);
        back->setTextureRect(gx::Rect(gx::Vec2::ZERO, texture->getContentSize()));
    }
    _shownFront = _data->frontImage(_step);
    if (_shownFront.empty()) {
        front->setVisible(false);
        return;
    }
    if (gx::Texture2D* texture = screenshotTexture(_shownFront)) {
        front->setTexture(texture);
        front->setTextureRect(gx::Rect(gx::Vec2::ZERO, texture->getContentSize()));
        front->setVisible(true);
    }
}

float LessonPlayer::interactionDelay(const StepAnimation& a, bool downloaded)
{
    const std::string kind = a.text("aniType");
    const float duration = a.number("duration");
    const float images = static_cast<float>(a.integer("imgCount"));
    float wait = 0;
    if (kind == "moveInMask")
        wait = 1.2f;
    else if (kind == "fadeIn" || kind == "fadeOut")
        wait = 0.8f;
    else if (kind == "slideAndCursor")
        wait = Global::toPercentsDuration(a.values());
    else if (downloaded && (kind == "moveSequence" || kind == "fadeInSequence"))
        wait = a.number("aniInterval") * static_cast<float>(a.list("aniImages").size()) + 0.5f;
    else if (downloaded && kind == "runAndStop")
        wait = 3.0f;
    else if (kind == "moniqi")
        wait = a.integer("afterLauch") <= 0 ? 3.5f : a.flag("specialForM6l17") ? 12.2f : 6.2f;
    else if (kind == "moveAndScale")
        wait = a.flag("isSpecial") ? 3.7f : 1.2f;
    else if (downloaded && kind == "rotate")
        wait = 2.0f;
    else if (downloaded && (kind == "resumeCanvas" || kind == "resumeLivePreview"))
        wait = images < 1 ? 2.2f : duration * images + 2.2f;
    else if (downloaded && kind == "framePng2")
        wait = duration * images + 0.3f;
    else if (downloaded && kind == "frameAppend")
        wait = images * 0.6f + 0.3f;
    else if (a.integer("onlyOnce") == 0 && a.integer("repeatTime") != 1)
        wait = 0;
    else if (duration != 0)
        wait = downloaded ? duration * images : std::min(duration * images, 5.0f);
    else
        wait = 0.3f * images;
    // Absurd lesson data must not stop the lesson for good.
    return std::max(0.0f, std::min(wait, StepAnimation::kMaxSeconds));
}

void LessonPlayer::runAnimationStep()
{
    if (_dragMask)
        _dragMask->setVisible(false);
    const StepAnimation a = animation(_step);
    const std::vector<std::string> place = location(_step);
    gx::Vec2 point = place.empty() ? gx::Vec2::ZERO : gx::pointFromString(place[0]);
    if (a.text("aniType") == "slideAndCursor" && !a.text("slideLocation").empty())
        point = a.point("slideLocation");
    StepAnimationEngine::getInstance()->playStepAnimation(a.values(), _content, &point, _step);
    if (_replayingEnd)
        return;
    const float wait = interactionDelay(a, _downloaded);
    if (wait <= 0)
        beginStepInteraction();
    else
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::beginStepInteractionLater), wait);
}

void LessonPlayer::finishLessonLater(float)
{
    finishLesson();
}

void LessonPlayer::beginStepInteractionLater(float)
{
    beginStepInteraction();
}

void LessonPlayer::beginStepInteraction()
{
    Global* global = Global::getInstance();
    const StepAnimation a = animation(_step);
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const std::string dragImage = a.text("dragImage");
    if (!dragImage.empty() && _dragImage) {
        if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(dragImage))
            _dragImage->setSpriteFrame(frame);
        else
            gx::log("LessonPlayer: no sprite frame \"%s\" for the drag image", dragImage.c_str());
        _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
        _dragImage->setVisible(a.flag("dragImageVisible"));
        if (!_downloaded)
            setFilter(_dragImage, false);
        _dragImage->setOpacity(static_cast<uint8_t>(a.integer("dragImageOpacity") & 0xFF));
        global->applyDesignScale(_dragImage);
        const std::string mask = a.text("dragMask");
        if (!mask.empty() && _dragMask) {
            bool shown = false;
            if (a.flag("isMaskPng")) {
                const std::string path = StepAnimationEngine::getInstance()->imagePath(
                    mask, StepAnimationEngine::PathRule::ByLesson);
                gx::Texture2D* texture =
                    path.empty() ? nullptr : gx::Director::getInstance()->getTextureCache()->addImage(path);
                if (texture) {
                    _dragMask->setTexture(texture);
                    const int w = static_cast<int>(visible.width);
                    const gx::Vec2 corner = w == 2048 || w == 2208 ? gx::Vec2(5, 3)
                                            : w == 1024            ? gx::Vec2(3, 1)
                                                                   : gx::Vec2(4, 2);
                    _dragMask->setTextureRect(gx::Rect(corner.x, corner.y, 1334, 750));
                    shown = true;
                }
            } else if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(mask)) {
                _dragMask->setSpriteFrame(frame);
                shown = true;
            } else {
                gx::log("LessonPlayer: no sprite frame \"%s\" for the drag mask", mask.c_str());
            }
            if (shown) {
                setFilter(_dragMask, true);
                _dragMask->setVisible(true);
                _dragMask->setPosition(global->scaleToScreen(a.point("dragMaskPosition")));
                global->applyDesignScale(_dragMask);
            }
        }
    }
    const std::string kind = a.text("aniType");
    if (kind == "dragOpacity" && _dragImage) {
        if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(a.text("imgPrefix")))
            _dragImage->setSpriteFrame(frame);
        _dragImage->setVisible(true);
        _dragImage->setOpacity(0);
        setFilter(_dragImage, false);
        global->applyDesignScale(_dragImage);
    }
    if (kind == "dragScale" && _dragImage) {
        _dragImage->setAnchorPoint(a.point("anchorPoint"));
        _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
    } else if (_dragImage) {
        _dragImage->setAnchorPoint(gx::Vec2::ZERO);
        _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
    }
    if (!a.flag("keepMask"))
        if (gx::Node* cover = content(StepAnimationEngine::kCoverTag))
            cover->setVisible(false);
    showCurrentTip();
    speakCurrentTip();
    _interactionReady = true;

    const std::vector<std::string> place = location(_step);
    gx::Node* cursor = content(kCursorTag);
    if (place.empty() || !Global::isKeyName(place[0])) {
        showTargetMarkers();
        if (global->statusPlay == 1) {
            if (!_downloaded && cursor)
                cursor->setVisible(true);
            if (global->panelOpen == 0)
                playWatchCursor();
        } else if (cursor) {
            cursor->setVisible(false);
        }
        return;
    }
    // A key step: the keys fade in with their captions.
    const bool linearCaptions = !_downloaded || global->course == 5;
    for (size_t i = 0; i < place.size() && i < static_cast<size_t>(kKeyButtons); ++i) {
        const int n = static_cast<int>(i);
        gx::Node* key = content(kKeyTag + n);
        if (!key)
            continue;
        key->setVisible(true);
        key->setOpacity(0);
        key->runAction(gx::FadeIn::create(0.5f));
        const std::string frameName = place[i] + ".png";
        gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        if (!frame) {
            gx::log("LessonPlayer: no key caption \"%s\"", frameName.c_str());
            continue;
        }
        auto* caption = dynamic_cast<gx::Sprite*>(content(kKeyCaptionTag + n));
        if (caption) {
            caption->setSpriteFrame(frame);
            if (linearCaptions)
                setFilter(caption, true);
        } else {
            caption = gx::Sprite::createWithSpriteFrame(frame);
            if (!caption)
                continue;
            _content->addChild(caption, kKeyZ, kKeyCaptionTag + n);
        }
        caption->setPosition(key->getPosition());
        caption->setVisible(true);
        caption->setOpacity(0);
        caption->runAction(gx::FadeIn::create(0.5f));
    }
    if (global->statusPlay == 1 && global->panelOpen == 0) {
        const float reading = Global::readingSeconds(Global::stripSpeechHints(tip(_step)));
        runOnScene(gx::Sequence::create(gx::DelayTime::create(std::max(reading, 3.0f)),
                                        gx::CallFunc::create([this] { pressKeysInWatchMode(); }),
                                        gx::DelayTime::create(1.0f),
                                        gx::CallFunc::create([this] { startCurrentStep(); })));
    }
    if (cursor)
        cursor->setVisible(false);
}

// ---- helpers --------------------------------------------------------------------------

gx::Node* LessonPlayer::content(int tag) const
{
    return _content ? _content->getChildByTag(tag) : nullptr;
}

gx::Sprite* LessonPlayer::contentSprite(int tag) const
{
    return dynamic_cast<gx::Sprite*>(content(tag));
}

gx::Node* LessonPlayer::panelNode(int tag) const
{
    return _panel ? _panel->getChildByTag(tag) : nullptr;
}

gx::Node* LessonPlayer::sceneNode(int tag) const
{
    return getChildByTag(tag);
}

const gx::ValueVector& LessonPlayer::locations() const
{
    static const gx::ValueVector kNone;
    return _data ? _data->locations() : kNone;
}

std::vector<std::string> LessonPlayer::location(int step) const
{
    std::vector<std::string> texts;
    const gx::ValueVector& all = locations();
    if (step < 1 || static_cast<size_t>(step) > all.size())
        return texts;
    const gx::Value& entry = all[static_cast<size_t>(step - 1)];
    if (entry.getType() != gx::Value::Type::VECTOR)
        return texts;
    for (const gx::Value& text : entry.asValueVector())
        texts.push_back(text.asString());
    return texts;
}

StepAnimation LessonPlayer::animation(int step) const
{
    return _data ? _data->animation(step) : StepAnimation();
}

std::string LessonPlayer::tip(int step) const
{
    if (!_data || step < 1 || static_cast<size_t>(step) > _data->tips().size())
        return std::string();
    return _data->tips()[static_cast<size_t>(step - 1)].asString();
}

int LessonPlayer::width(int step) const
{
    if (!_data || step < 1 || static_cast<size_t>(step) > _data->widths().size())
        return 20;
    return _data->widths()[static_cast<size_t>(step - 1)].asInt();
}

int LessonPlayer::audio(int step) const
{
    if (!_data || step < 1 || static_cast<size_t>(step) > _data->audios().size())
        return 0;
    return _data->audios()[static_cast<size_t>(step - 1)].asInt();
}

bool LessonPlayer::isDragStep(const StepAnimation& a) const
{
    return a.text("aniType").find("drag") != std::string::npos || a.flag("hasDragFree") || a.flag("hasDragFrame");
}

float LessonPlayer::contentOffsetX() const
{
    return PlayerLayout::contentOffsetX(gx::Director::getInstance()->getVisibleSize().width);
}

void LessonPlayer::setMusicStopper(std::function<void()> stopper)
{
    musicStopper() = std::move(stopper);
}

void LessonPlayer::stopMusic()
{
    if (musicStopper())
        musicStopper()();
    else if (GxSound::SimpleAudioEngine* audio = GxSound::SimpleAudioEngine::getInstance())
        audio->stopBackgroundMusic(false);
}

void LessonPlayer::replaceWith(gx::Scene* next, float seconds)
{
    if (!next)
        return;
    if (gx::Scene* transition = gx::TransitionCrossFade::create(seconds, next))
        next = transition;
    gx::Director::getInstance()->replaceScene(next);
}

void LessonPlayer::leavePlayer()
{
    Global* global = Global::getInstance();
    // A later player's visit is not this one's to end.
    if (_left || global->lessonStartMillis != _visit)
        return;
    _left = true;
    global->lessonEndShown = false;
    global->lessonPlayerActive = false;
    global->panelOpen = 0;
}
