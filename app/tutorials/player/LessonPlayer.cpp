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
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// Draw order inside the content layer. The drag image (10) and its mask (11) lie above the
// screenshots at -2 and -1 but below the markers, keys, hand and bubble, and the cursor lies over
// all of them. The tip's label and button parts are children of the bubble, so their values only
// order them among themselves.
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
    // One stopper is shared by all players and is created on first use.
    static std::function<void()> stopper;
    return stopper;
}

gx::Sprite* frameSprite(const std::string& name)
{
    return SceneSheets::sprite(name);
}

void setFilter(gx::Sprite* sprite, bool linear)
{
    // The filter is a setting of the texture, not of the sprite. Sprites cut from the same sheet
    // share it, so the last call decides how all of them are drawn.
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
    // Actions go on running on a hidden node, so they are stopped as well; otherwise a leftover
    // fade or move would carry over into the next step.
    node->stopAllActions();
    node->setVisible(false);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------

SceanView* SceanView::create()
{
    auto* scene = new (std::nothrow) SceanView();
    // Until autorelease is called the scene belongs to this function, so a failed init has to
    // delete it here. Afterwards the caller must run or retain the scene before the pool is
    // drained.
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

LessonPlayer::LessonPlayer(bool downloaded) : _current(downloaded)
{}

LessonPlayer::~LessonPlayer()
{
    unscheduleAllCallbacks();
    // Does nothing when the player was already left through leave or abandonLesson, or when a
    // newer player has since started its own visit.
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
        // Drops the textures that nobody but the cache still holds. That is why the children had
        // to go first, and why the sheets' frames are removed only after this call.
        cache->removeUnusedTextures();
    }
    _sheets.removeFrames();
    // The lesson's frames go before its sheet image, and both only if loadFrameSheets reported
    // that they were loaded. A lesson without such a sheet has an empty image path and skips the
    // second removal.
    if (_current._lesson && _frameSheetsLoaded)
        _current._lesson->removeFrameSheets();
    if (cache && _current._lesson && _frameSheetsLoaded && !_current._lesson->frameSheetImage().empty())
        cache->removeTextureForKey(_current._lesson->frameSheetImage());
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
    // Creates the panel and the input. It has to come before the touch listener, whose callbacks
    // use _input without a null check.
    buildInterface();

    gx::EventListenerTouchAllAtOnce* listener = gx::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { _input->onTouchesBegan(t, e); };
    listener->onTouchesMoved = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { _input->onTouchesMoved(t, e); };
    listener->onTouchesEnded = [this](const std::vector<gx::Touch*>& t, gx::Event* e) { _input->onTouchesEnded(t, e); };
    listener->onTouchesCancelled = [this](const std::vector<gx::Touch*>& t, gx::Event* e) {
        _input->onTouchesCancelled(t, e);
    };
    // The listener is bound to this scene as its node and goes away with it, so the captured this
    // pointer does not outlive the player.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void LessonPlayer::onEnterTransitionDidFinish()
{
    // The button starts below its resting place and rises 50 units on screens at least 2048 wide,
    // 25 on narrower ones. The move begins only now, so it is not used up during the cross-fade.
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

// Starts the visit and returns whether the lesson can be played. The step number, lesson, count
// and layout are all set here, so this runs before any node is built. The shared flags are set
// even for an unplayable lesson, which is why abandonLesson has to call leavePlayer too.
bool LessonPlayer::loadLessonData()
{
    Global* global = Global::getInstance();
    global->panelOpen = 0;
    _current._number = 1;
    _current._lesson.reset(new LessonData(LessonData::load(
        *global, _current.downloaded() ? LessonData::Packaging::Downloaded : LessonData::Packaging::BuiltIn)));
    _frameSheetsLoaded = _current._lesson->loadFrameSheets();
    _current._count = _current._lesson->stepCount();
    _layout = PlayerLayout::forWidth(gx::Director::getInstance()->getVisibleSize().width, _current.downloaded());
    global->lessonPlayerActive = true;
    global->lessonStartMillis = global->currentTimeMillis();
    // The start time also identifies this visit. leavePlayer compares it with the global one to
    // tell whether the shared flags still belong to this player.
    _visit = global->lessonStartMillis;
    return _current._lesson->isPlayable();
}

// Builds the nodes once, mostly hidden; the steps then show, move and hide them by tag. The lesson
// data comes first because the tip box, the cursor picture and the key row depend on it. The first
// step starts last, when the panel and the input exist.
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
    // The mask carries the same tag as the drag image, so a lookup by that tag finds the drag
    // image, which comes first. The mask is reached through _dragMask only.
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
        // The box has a fixed size and the label shrinks its text, so a long tip gets smaller
        // letters rather than running out of the bubble.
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
        // A position given to the hand places the point 12% from the left and 94% up the picture,
        // not its centre. Changing the anchor shifts the hand against every target.
        hand->setAnchorPoint(gx::Vec2(0.12f, 0.94f));
        hand->setVisible(false);
        hand->setPosition(centre);
        _content->addChild(hand, kHandZ, kHandTag);
    }
    if (gx::Sprite* cursor = frameSprite(_current.downloaded() ? "star.png" : "cursor.png")) {
        // The star is centred on its point, while the arrow's top left corner marks the point.
        cursor->setAnchorPoint(_current.downloaded() ? gx::Vec2(0.5f, 0.5f) : gx::Vec2(0, 1));
        cursor->setVisible(false);
        cursor->setPosition(centre);
        _content->addChild(cursor, kCursorZ, kCursorTag);
    }

    if (gx::LayerColor* dimmer = gx::LayerColor::create(gx::Color4B(0, 0, 0, 0), visible.width, visible.height)) {
        dimmer->setOpacity(0);
        addChild(dimmer, kCoverZ, kDimmerTag);
    }
    buildScreenBars();
    // The panel and the input get plain pointers to nodes that the scene graph owns. The panel is
    // created first because the input keeps working through it.
    PlayerNodes nodes;
    nodes.scene = this;
    nodes.content = _content;
    nodes.dragImage = _dragImage;
    nodes.scale = _scale;
    _panel.reset(new PlayerPanel(nodes, _layout, _current, *this));
    _input.reset(new PlayerInput(nodes, _layout, _current, *_panel, *this));
    _panel->buildPanel();
    _panel->refreshPanelIcons(0);
    _panel->buildTipsBar();
    // init is still running here and the scene is not on stage yet, so it cannot be replaced at
    // this point. The scheduled call runs once the scene is active, and no step is started in the
    // meantime.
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
    // The flags are cleared and the listeners removed before the replacement, so touches during
    // the 0.3 second cross-fade no longer reach this player.
    leavePlayer();
    getEventDispatcher()->removeEventListenersForTarget(this, true);
    gx::Scene* next = ScreenRegistry::create(Screen::Switch, 1);
    if (next)
        replaceWith(next, 0.3f);
}

// Creates the markers and keys that all steps share. The marker tags must stay consecutive from
// kFirstStarTag to kBarTag, with the bar last, because the loop counts through them. A picture
// that is not found leaves out just that one node, so code that looks up a tag has to expect null.
void LessonPlayer::buildTargetMarkers()
{
    for (int tag = kFirstStarTag; tag <= kBarTag; ++tag) {
        gx::Sprite* marker = frameSprite(tag == kBarTag ? "star2.png" : "star.png");
        if (!marker)
            continue;
        marker->setVisible(false);
        marker->setOpacity(200);
        setFilter(marker, false);
        _content->addChild(marker, kMarkerZ, tag);
    }
    const TipScreen screen = _current.screen();
    // The row's position is worked out from the animations of the whole lesson, so the keys are
    // placed once and stay there from step to step.
    const int keyX = lessonKeyRowX(screen, _current.steps().animations);
    for (int i = 0; i < kKeyButtons; ++i) {
        const gx::Vec2 at = keyCapCentre(screen, keyX, i);
        if (gx::Sprite* key = frameSprite("key1.png")) {
            key->setVisible(false);
            key->setPosition(at);
            _content->addChild(key, kKeyZ, kKeyTag + i);
        }
        // The pressed picture lies exactly on its key and has the same z order. Being added later,
        // it is drawn on top whenever it is visible.
        if (gx::Sprite* pressed = frameSprite("key2.png")) {
            pressed->setVisible(false);
            pressed->setPosition(at);
            _content->addChild(pressed, kKeyZ, kPressedKeyTag + i);
        }
    }
}

void LessonPlayer::buildScreenBars()
{
    // The bars are children of the scene, not of the shifted content layer. They share the
    // dimmer's z order and are added after it, so they are drawn over it.
    for (const gx::Rect& bar : playerScreenBars(_current.screen())) {
        if (gx::LayerColor* layer = gx::LayerColor::create(gx::Color4B(0, 0, 0, 255), bar.size.width, bar.size.height)) {
            layer->setAnchorPoint(gx::Vec2::ZERO);
            layer->setPosition(bar.origin);
            addChild(layer, kCoverZ);
        }
    }
}

// ---- step flow ----------------------------------------------------------------------

void LessonPlayer::runOnScene(gx::FiniteTimeAction* action)
{
    // Waits started here are actions of the scene, not scheduled callbacks. unscheduleAllCallbacks
    // therefore leaves them running; stopping the scene's actions ends them.
    if (action)
        runAction(action);
}

void LessonPlayer::startCurrentStep()
{
    if (_current._number == 1) {
        enterStep();
        return;
    }
    const StepAnimation previous =
        _current.lesson() ? _current.lesson()->animation(_current._number - 1) : StepAnimation();
    const float wait = StepAnimationEngine::getInstance()->playStepExit(previous.values(), _content);
    if (wait > 0) {
        // The previous step's exit frames play first: the next step takes
        // no input before it is entered.
        _current._takesInput = false;
        _input->hideKeyButtons();
        // Tells resumeLesson that the step has not been entered yet. Whichever of the two enters
        // it clears the flag first, so the step is not entered twice.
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
    // Step 3 of 12 fills a quarter of the bar. With a fill that starts at x 100 and is 400 wide,
    // the knob goes to 100 + 400 * 0.25 = 200; the content size ignores the scale, so it is
    // multiplied in. A count of 0 gives a full bar instead of a division by zero.
    const float fraction =
        _current._count > 0 ? static_cast<float>(_current._number) / static_cast<float>(_current._count) : 1.0f;
    gx::Layer* panel = _panel->layer();
    if (gx::Node* fill = panel ? panel->getChildByTag(kFillTag) : nullptr) {
        fill->setScaleX(fraction);
        if (gx::Node* knob = panel->getChildByTag(kKnobTag))
            knob->setPositionX(std::ceil(fill->getPositionX() + fill->getContentSize().width * fill->getScaleX()));
    }
    if (_dragImage) {
        _dragImage->setAnchorPoint(gx::Vec2::ZERO);
        _dragImage->setVisible(false);
    }
    // The closing step normally ends the lesson at once. Only a downloaded lesson that has an
    // animation entry for this step, of one of the five kinds below, plays it first: with 12 steps
    // and 12 entries, "moveSequence" plays and "rotate" does not.
    if (_current._number >= _current._count) {
        const std::string kind = _current.animation().text("aniType");
        const bool replay = _current.downloaded() &&
                            _current._lesson->animations().size() >= static_cast<size_t>(_current._number) &&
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
        _input->hideKeyButtons();
        // Has to come before finishLessonLater is scheduled further down, or it would cancel that
        // call too.
        unscheduleAllCallbacks();
        StepDrag::hideTargetMarkers(_content);
        StepDrag::releaseKeyButtons(_content, _current.locations(), _current._number);
        StepAnimationEngine::getInstance()->clearStepAnimations(_content);
        updateStepImages();
        if (gx::Node* bubble = content(kTipBubbleTag)) {
            stopAndHide(bubble);
            stopAndHide(bubble->getChildByTag(kTipLabelTag));
            stopAndHide(bubble->getChildByTag(kTipButtonLabelTag));
        }
        stopAndHide(_dragImage);
        stopAndHide(content(kSpareTag));
        // Makes runAnimationStep stop after starting the animation, so the closing step shows no
        // markers and takes no input. finishLesson clears it.
        _replayingEnd = true;
        runAnimationStep();
        // The learner gets the tip's reading time and 3 seconds more: a tip that takes 4 seconds
        // to read ends the lesson after 7.
        const float wait = Global::readingSeconds(Global::stripSpeechHints(_current.tip())) + 3.0f;
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::finishLessonLater), wait);
        return;
    }
    const StepAnimation a = _current.animation();
    if (_dragImage) {
        // A "dragScale" step scales the image around a point of its own. All other steps place it
        // by its bottom left corner.
        _dragImage->setAnchorPoint(a.text("aniType") == "dragScale" ? a.point("anchorPoint") : gx::Vec2::ZERO);
        _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
        _dragImage->setScaleX(_scale.x);
        _dragImage->setScaleY(_scale.y);
    }
    showStep();
    moveShowPanelButtonAside();
}

// Keeps the panel button off the step's target. A "double" or "long" step names its kind first, so
// its point is the second string. At scale 1, a button at (100, 40) and a target at (130, 80) are
// 50 apart, less than 90, so the button moves 90 to the left, away from the target.
void LessonPlayer::moveShowPanelButtonAside()
{
    gx::Node* button = sceneNode(kShowPanelTag);
    const std::vector<std::string> place = _current.location();
    if (!button || place.empty())
        return;
    const std::string& first = place.size() > 1 && (place[0] == "double" || place[0] == "long") ? place[1] : place[0];
    // The button is a child of the scene, while the target is given inside the content layer, so
    // the layer's offset is added before the two are compared.
    const gx::Vec2 point = Global::getInstance()->scaleToScreen(gx::pointFromString(first)) + _content->getPosition();
    const int distance = static_cast<int>(button->getPosition().distance(point));
    if (static_cast<float>(distance) >= 90.0f * _scale.x)
        return;
    const float by = static_cast<float>(static_cast<int>(90.0f * _scale.x));
    const bool leftOfPoint = button->getPositionX() < point.x;
    button->runAction(gx::MoveBy::create(0.3f, gx::Vec2(leftOfPoint ? -by : by, 0)));
}

// Clears away the last step, shows this step's pictures and starts its animation. enterStep uses
// it, and so does showStepAt, which may jump in either direction; the clean-up therefore cannot
// assume which step was shown before or how far it had got.
void LessonPlayer::showStep()
{
    Global* global = Global::getInstance();
    stopAndHide(content(kFirstStarTag));
    if (global->statusPlay == 1)
        if (gx::Node* cursor = content(kCursorTag))
            cursor->setVisible(false);
    _input->hideKeyButtons();
    unscheduleAllCallbacks();
    // Must follow unscheduleAllCallbacks. The input's timers are callbacks of this node, so in the
    // other order they would be dropped again.
    _input->restoreTimers();
    StepDrag::hideTargetMarkers(_content);
    StepDrag::releaseKeyButtons(_content, _current.locations(), _current._number);
    StepAnimationEngine::getInstance()->clearStepAnimations(_content);
    // Input stays off until beginStepInteraction turns it on after the animation's wait. Clearing
    // _finished lets a lesson that is reopened at an earlier step reach its end again.
    _current._takesInput = false;
    _finished = false;

    // The two screenshot sprites are created on the first step shown and reused afterwards.
    // Without a picture, empty sprites stand in, because updateStepImages gives up unless it finds
    // both tags.
    if (!_screenshotsMade) {
        _screenshotsMade = true;
        _shownBack = _current._lesson->backImage(_current._number);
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
    // A step without a location entry shows its screenshot and stops here: it plays no animation
    // and takes no input.
    if (_current.locations().size() < static_cast<size_t>(_current._number))
        return;
    if (gx::Node* bubble = content(kTipBubbleTag)) {
        stopAndHide(bubble);
        stopAndHide(bubble->getChildByTag(kTipLabelTag));
        stopAndHide(bubble->getChildByTag(kTipButtonLabelTag));
        // The step's text is drawn now, with its screenshot, rather than in
        // the middle of the step when the bubble shows.
        if (_panel)
            _panel->prepareCurrentTip();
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
        // This only ends the cache's hold on the texture; the sprite keeps its own until a new one
        // is set. When two steps in a row use the same picture, it is therefore loaded again.
        if (gx::Texture2D* old = sprite->getTexture())
            cache->removeTexture(old);
    }
    for (const std::string& path : {_shownBack, _shownFront}) {
        if (!path.empty())
            cache->removeTextureForKey(path);
    }
    _shownBack = _current._lesson->backImage(_current._number);
    // If the picture cannot be loaded, the sprite keeps the one it has.
    if (gx::Texture2D* texture = screenshotTexture(_shownBack)) {
        back->setTexture(texture);
        // Setting a texture does not change the sprite's rectangle, so a picture of another size
        // would be cut off or overrun without this.
        back->setTextureRect(gx::Rect(gx::Vec2::ZERO, texture->getContentSize()));
    }
    _shownFront = _current._lesson->frontImage(_current._number);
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

// Returns how many seconds the step's animation gets before the tip and the input appear. The
// first matching branch decides, so the named kinds come before the general rule based on duration
// and image count. An animation that repeats without end has no finish to wait for and gives 0.
// Some kinds count only in downloaded lessons; in a built-in one they fall through to the general
// rule.
float LessonPlayer::interactionDelay(const StepAnimation& a, bool downloaded)
{
    const std::string kind = a.text("aniType");
    const float duration = a.number("duration");
    const float images = static_cast<float>(a.integer("imgCount"));
    float wait = 0;
    // Worked numbers: "framePng2" with 20 images of 0.1 seconds waits 2.3, and "frameAppend" with
    // 5 images waits 3.3. Under the general rule, 80 images of 0.1 seconds wait 8 in a downloaded
    // lesson but 5 in a built-in one, and 10 images without a duration wait 3. Negative results
    // become 0 at the end.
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
    // The mask of an earlier step must not cover this one. beginStepInteraction shows it again if
    // this step has its own.
    if (_dragMask)
        _dragMask->setVisible(false);
    const StepAnimation a = _current.animation();
    const std::vector<std::string> place = _current.location();
    gx::Vec2 point = place.empty() ? gx::Vec2::ZERO : gx::pointFromString(place[0]);
    // This kind may name a starting point of its own; otherwise the step's first location is used,
    // or the origin when it has none.
    if (a.text("aniType") == "slideAndCursor" && !a.text("slideLocation").empty())
        point = a.point("slideLocation");
    StepAnimationEngine::getInstance()->playStepAnimation(a.values(), _content, &point, _current._number);
    // finishLessonLater is already scheduled and ends the lesson, so no interaction follows.
    if (_replayingEnd)
        return;
    // Without a wait the interaction begins within this same call. With one it is a scheduled
    // callback, which showStep cancels if another step is shown in the meantime.
    const float wait = interactionDelay(a, _current.downloaded());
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

// Turns a step from playing to asking: it sets up the drag image and mask, shows and speaks the
// tip, opens the input, then shows either target markers or keys. With statusPlay at 1 it also
// carries the step out by itself, unless the panel is open; resumeLesson starts that part once the
// panel has closed.
void LessonPlayer::beginStepInteraction()
{
    Global* global = Global::getInstance();
    const StepAnimation a = _current.animation();
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    StepDrag::setUpImage(*global, a, _dragImage, !_current.downloaded());
    const std::string mask = a.text("dragMask");
    // A mask is used only together with a drag image. It comes from a picture file or from a
    // sprite frame, and if that cannot be found the mask stays hidden while the step goes on.
    if (!a.text("dragImage").empty() && _dragImage && !mask.empty() && _dragMask) {
        bool shown = false;
        if (a.flag("isMaskPng")) {
            const std::string path =
                StepAnimationEngine::getInstance()->imagePath(mask, StepAnimationEngine::PathRule::ByLesson);
            gx::Texture2D* texture =
                path.empty() ? nullptr : gx::Director::getInstance()->getTextureCache()->addImage(path);
            if (texture) {
                _dragMask->setTexture(texture);
                const int w = static_cast<int>(visible.width);
                // The part shown is 1334 by 750 and skips a few pixels at the picture's edge,
                // depending on the screen's width. At 2048 it covers x 5 to 1339 and y 3 to 753.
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
    // The cover a step animation leaves behind would hide the target, so it goes now unless the
    // step asks to keep it.
    if (!a.flag("keepMask"))
        if (gx::Node* cover = content(StepAnimationEngine::kCoverTag))
            cover->setVisible(false);
    _panel->showCurrentTip();
    _panel->speakCurrentTip();
    _current._takesInput = true;

    const std::vector<std::string> place = _current.location();
    gx::Node* cursor = content(kCursorTag);
    // The empty test has to come first, as place[0] does not exist for a step without locations.
    // Such a step is treated like one with a point.
    if (place.empty() || !Global::isKeyName(place[0])) {
        _input->showTargetMarkers();
        if (global->statusPlay == 1) {
            if (!_current.downloaded() && cursor)
                cursor->setVisible(true);
            if (global->panelOpen == 0)
                _input->playWatchCursor();
        } else if (cursor) {
            cursor->setVisible(false);
        }
        return;
    }
    // A key step: the keys fade in with their captions.
    const bool linearCaptions = !_current.downloaded() || global->course == 5;
    for (const StepMarker& marker : _current.markers()) {
        if (marker.kind != StepMarker::Kind::Key || marker.tag != kKeyTag + marker.index)
            continue;  // a held cap stays as it is
        // One index ties everything together: marker 1 uses the second location string for its
        // caption's file name, the second key, and the caption tagged kKeyCaptionTag + 1.
        const int n = marker.index;
        const size_t i = static_cast<size_t>(n);
        gx::Node* key = content(marker.tag);
        if (!key)
            continue;
        key->setVisible(true);
        key->setOpacity(0);
        key->runAction(gx::FadeIn::create(0.5f));
        const std::string frameName = place[i] + ".png";
        gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        // The key stays visible without a caption, and the other keys are still set up.
        if (!frame) {
            gx::log("LessonPlayer: no key caption \"%s\"", frameName.c_str());
            continue;
        }
        // Captions are created the first time a key needs one and reused by later key steps with a
        // new frame.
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
        // A tip read in 2 seconds still gets 3, one read in 5 gets 5. Then the keys are pressed,
        // and a second later startCurrentStep runs. It does not advance by itself, so the step
        // number must have moved on by then.
        const float reading = Global::readingSeconds(Global::stripSpeechHints(_current.tip()));
        runOnScene(gx::Sequence::create(gx::DelayTime::create(std::max(reading, 3.0f)),
                                        gx::CallFunc::create([this] { _input->pressKeysInWatchMode(); }),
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

gx::Node* LessonPlayer::sceneNode(int tag) const
{
    return getChildByTag(tag);
}

void LessonPlayer::setMusicStopper(std::function<void()> stopper)
{
    // Setting an empty function brings the engine's audio back.
    musicStopper() = std::move(stopper);
}

void LessonPlayer::stopMusic()
{
    if (musicStopper())
        musicStopper()();
    else if (GxSound::SimpleAudioEngine* audio = GxSound::SimpleAudioEngine::getInstance())
        audio->stopBackgroundMusic(false);
}

// Without a next scene the player stays on screen. If the transition cannot be created, the next
// scene replaces this one directly, without a fade.
void LessonPlayer::replaceWith(gx::Scene* next, float seconds)
{
    if (!next)
        return;
    if (gx::Scene* transition = gx::TransitionCrossFade::create(seconds, next))
        next = transition;
    gx::Director::getInstance()->replaceScene(next);
}

// Gives back the shared flags, once per player. A replaced player may be destroyed after its
// successor has started: if this visit began at 1000 and the global start time now reads 5000, the
// flags belong to the newer player and stay as they are.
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

// ---- what the panel and the input ask -------------------------------------------------------

void LessonPlayer::togglePanel()
{
    _panel->togglePanel();
}

// Continues after the panel was closed. Returns false when the lesson was over and the player is
// being left for the list, true when it goes on. The cases are a step still waiting to be entered,
// a step with a point and a step with keys; only with statusPlay at 1 does playback start again.
bool LessonPlayer::resumeLesson()
{
    Global* global = Global::getInstance();
    if (_current.reachedEnd()) {
        unscheduleAllCallbacks();
        const bool tools = _current.downloaded() && global->course == 5 && global->chapter == 10;
        leave(tools ? Screen::LessonListRemote : Screen::LessonList, 0, 0.5f);
        return false;
    }
    gx::Node* cursor = content(kCursorTag);
    if (_enterPending) {
        // Opening the panel stopped the wait for the previous step's exit
        // frames: the step starts now.
        _enterPending = false;
        enterStep();
    } else if (!_current.isKeyStep()) {
        if (global->statusPlay == 1) {
            if (cursor && !_current.downloaded())
                cursor->setVisible(true);
            // If the step's animation is still playing, beginStepInteraction has yet to run and
            // starts the cursor itself. Starting it here as well would run it twice.
            if (_current.takesInput())
                runOnScene(gx::Sequence::create(gx::DelayTime::create(0.6f),
                                                gx::CallFunc::create([this] { _input->playWatchCursor(); })));
        } else if (cursor) {
            cursor->setVisible(false);
        }
    } else if (global->statusPlay == 1 && _current.takesInput()) {
        const std::string text = Global::stripSpeechHints(_current.tip());
        // A text shorter than 18 bytes, or speech switched off, waits 2 seconds. Otherwise it is
        // one second for every 9 bytes, rounded down: 50 bytes wait 5 seconds.
        const float wait =
            text.size() < 18 || global->speechOff == 1 ? 2.0f : static_cast<float>(static_cast<int>(text.size() / 9));
        runOnScene(gx::Sequence::create(
            gx::DelayTime::create(wait), gx::CallFunc::create([this] { _input->pressKeysInWatchMode(); }),
            gx::DelayTime::create(1.0f), gx::CallFunc::create([this] { startCurrentStep(); })));
    }
    return true;
}

// Ends touch handling and clears the shared flags right away. The destructor would do so only
// after the cross-fade, while the next screen is already being created.
void LessonPlayer::leave(Screen screen, int mode, float seconds)
{
    getEventDispatcher()->removeEventListenersForTarget(this, true);
    leavePlayer();
    replaceWith(ScreenRegistry::create(screen, mode), seconds);
}

void LessonPlayer::finishLesson()
{
    // Guards against a second call for the same ending, which would record the lesson and add its
    // 40 points again.
    if (_finished)
        return;
    _finished = true;
    _replayingEnd = false;
    Global* global = Global::getInstance();
    const std::string lastKind = _current.animation().text("aniType");
    // Two endings keep what the last animation left on screen: "runAndStop" in a downloaded lesson
    // of course 4 keeps its pictures, and "fadeInSequence" in a downloaded lesson keeps its
    // animation nodes, which are cleared in all other cases.
    if (!(_current.downloaded() && global->course == 4 && lastKind == "runAndStop"))
        updateStepImages();
    StepDrag::hideTargetMarkers(_content);
    StepDrag::releaseKeyButtons(_content, _current.locations(), _current.number());
    if (!(_current.downloaded() && lastKind == "fadeInSequence"))
        StepAnimationEngine::getInstance()->clearStepAnimations(_content);
    // When the learner played the steps, the panel opens by itself after a second, so the button
    // that opens it is hidden.
    if (global->statusPlay == 0) {
        if (gx::Node* button = sceneNode(kShowPanelTag))
            button->setVisible(false);
        _panel->openAfter(1.0f);
    }
    global->playLessonEnd();
    {
        // The lesson's three values are saved in one write.
        const SavedProgress::Batch batch(global->progress());
        global->recordLessonFinished(global->chapter, global->lesson);
        global->addAnswerViewCredit();
        global->addTotalScore(40);
    }
    _input->hideKeyButtons();
    _panel->presentLessonEnd();
}

void LessonPlayer::showStepAt(int step)
{
    // The closing step cannot be chosen: with 12 steps, 1 to 11 are accepted, while 0 and 12 are
    // ignored. Going straight to showStep also skips the exit frames of the step being left.
    if (step < 1 || step >= _current.count())
        return;
    _current._number = step;
    showStep();
}

void LessonPlayer::completeStep()
{
    // The number moves first, because startCurrentStep takes the exit frames from the step before
    // the current one, which is then the step just completed.
    ++_current._number;
    startCurrentStep();
}

void LessonPlayer::passStep()
{
    // Unlike completeStep, this does not start the new step; startCurrentStep has to follow, as it
    // does at the end of the sequences that press the keys.
    ++_current._number;
}

// The input is not a node and has no scheduler of its own, so its timers run as callbacks of the
// player, which pass the call back to it. Being the player's, they also end with
// unscheduleAllCallbacks.
void LessonPlayer::startTimer(PlayerInput::Timer timer, float delay)
{
    switch (timer) {
    case PlayerInput::Timer::LongPress:
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::onLongPress), delay);
        break;
    case PlayerInput::Timer::DoubleTapLock:
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::releaseDoubleTapLock), delay);
        break;
    case PlayerInput::Timer::DragAnimation:
        // Runs every frame until stopTimer is called, while the other two timers fire once.
        schedule(gx::scheduleSelector(&LessonPlayer::updateDragAnimation));
        break;
    }
}

void LessonPlayer::stopTimer(PlayerInput::Timer timer)
{
    // Each case must name the same callback as in startTimer, since that is how the scheduler
    // finds the timer. Stopping one that is not running does nothing.
    switch (timer) {
    case PlayerInput::Timer::LongPress:
        unschedule(gx::scheduleSelector(&LessonPlayer::onLongPress));
        break;
    case PlayerInput::Timer::DoubleTapLock:
        unschedule(gx::scheduleSelector(&LessonPlayer::releaseDoubleTapLock));
        break;
    case PlayerInput::Timer::DragAnimation:
        unschedule(gx::scheduleSelector(&LessonPlayer::updateDragAnimation));
        break;
    }
}

void LessonPlayer::onLongPress(float)
{
    _input->onLongPress();
}

void LessonPlayer::releaseDoubleTapLock(float)
{
    _input->releaseDoubleTapLock();
}

void LessonPlayer::updateDragAnimation(float)
{
    _input->updateDragAnimation();
}
