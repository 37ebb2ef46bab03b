/*
 * Drives the engine frame by frame: mainLoop either carries out a purge or restart asked for
 * earlier, or draws a frame, which measures the time step, runs the scheduler, brings in a waiting
 * scene, renders and presents. Scene changes and the end are recorded as requests and carried out
 * at fixed points of the loop, so the code asking for them can return first. Drawing and
 * coordinate conversion share the matrix stacks, which setProjection fills once setOpenGLView has
 * supplied a size. Purge and restart share one teardown, reset; the first then lets the director
 * go, the second rebuilds what the teardown destroyed.
 */
#include "foundation/Director.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cassert>
#include <new>
#include <vector>

#include "foundation/Configuration.h"
#include "foundation/Console.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/Vec3.h"
#include "foundation/Vec4.h"
#include "foundation/ReleasePool.h"
#include "foundation/Scheduler.h"
#include "foundation/StringUtils.h"
#include "foundation/ScriptBridge.h"
#include "platform/GLView.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/actions/ActionManager.h"
#include "scene/Scene.h"
#include "scene/TransitionScene.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "text/LabelAtlas.h"

#include "StatsGlyphs.h"

namespace gx {

const char* const Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* const Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_RESET = "director_reset";

Director* Director::s_sharedDirector = nullptr;

namespace {

// The smoothed seconds per frame of the previous frame, across directors.
float s_prevSecondsPerFrame = 0.0f;

// Clears the pointer before the release, so that code run by the object's destructor finds null in
// the member and not an object half gone. Null is accepted, which lets a teardown pass over
// members already cleared.
template <class T>
void releaseAndClear(T*& object)
{
    if (object) {
        T* old = object;
        object = nullptr;
        old->release();
    }
}

}  // namespace

Director* Director::createInstance()
{
    s_sharedDirector = new (std::nothrow) Director();
    // Stored before init, so that whatever init asks for the director gets
    // this one.
    if (s_sharedDirector)
        s_sharedDirector->init();
    return s_sharedDirector;
}

Director::Director() = default;

bool Director::init()
{
    // 1. The engine configuration.
    Configuration* configuration = Configuration::getInstance();
    // The interval is the reciprocal of the rate: 60 frames a second give 1/60, about 0.0167
    // seconds.
    const double fps = configuration->getValue("gx.fps", Value(60.0)).asDouble();
    _animationInterval = static_cast<float>(1.0 / fps);
    _oldAnimationInterval = _animationInterval;

    _displayStats = configuration->getValue("gx.display_fps", Value(false)).asBool();

    // A name that matches none of the three leaves _projection at the value it had. The choice is
    // only stored here; its matrices are loaded by applyGLDefaults, once a view has supplied the
    // size.
    const std::string projection = configuration->getValue("gx.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        _projection = Projection::ThreeD;
    else if (projection == "2d")
        _projection = Projection::TwoD;
    else if (projection == "custom")
        _projection = Projection::Custom;

    const std::string pixelFormat =
        configuration->getValue("gx.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    // 2. The frame state.
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(15);
    _frameRate = 0.0f;
    _accumDt = 0.0f;
    _totalFrames = 0;
    _FPSLabel = nullptr;
    _drawnBatchesLabel = nullptr;
    _drawnVerticesLabel = nullptr;
    _lastUpdate = std::chrono::steady_clock::now();
    _frames = 0;
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    // With this false, mainLoop draws from its first call on, even before startAnimation.
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    // There is no view until setOpenGLView; the frame loop and the size getters test for null and
    // do without it.
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    // 3. The console (which receives the log from now on), the scheduler and
    //    the action manager, stepped first of all per-frame updates.
    _console = new (std::nothrow) Console();
    setLogConsole(_console);
    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    _scheduler->scheduleUpdate(_actionManager, SYSTEM_PRIORITY, false);

    // 4. The event dispatcher (disabled until a GL view is set) and the
    //    director's events.
    _eventDispatcher = new (std::nothrow) EventDispatcher();
    // The events are made once and dispatched again in later frames, so a frame need not create
    // its own.
    auto makeEvent = [this](const char* name, bool withDirector) {
        auto* event = new (std::nothrow) EventCustom(name);
        if (event && withDirector)
            event->setUserData(this);
        return event;
    };
    _eventBeforeSetNextScene = makeEvent(EVENT_BEFORE_SET_NEXT_SCENE, true);
    _eventAfterSetNextScene = makeEvent(EVENT_AFTER_SET_NEXT_SCENE, true);
    _eventAfterDraw = makeEvent(EVENT_AFTER_DRAW, true);
    _eventBeforeDraw = makeEvent(EVENT_BEFORE_DRAW, true);
    _eventAfterVisit = makeEvent(EVENT_AFTER_VISIT, true);
    _eventBeforeUpdate = makeEvent(EVENT_BEFORE_UPDATE, true);
    _eventAfterUpdate = makeEvent(EVENT_AFTER_UPDATE, true);
    _eventProjectionChanged = makeEvent(EVENT_PROJECTION_CHANGED, true);
    // The one event without the director as its user data.
    _eventResetDirector = makeEvent(EVENT_RESET, false);

    // 5. The texture cache, the matrix stacks, the renderer and the default
    //    render state.
    _textureCache = new (std::nothrow) TextureCache();
    resetMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    RenderState::initialize();

    return true;
}

Director::~Director()
{
    // After purgeDirector's reset the labels, the running scene and the waiting scene are null
    // already, and these calls pass over them.
    releaseAndClear(_FPSLabel);
    releaseAndClear(_drawnBatchesLabel);
    releaseAndClear(_drawnVerticesLabel);
    releaseAndClear(_runningScene);
    releaseAndClear(_sceneAfterTransition);
    releaseAndClear(_scheduler);
    releaseAndClear(_actionManager);
    releaseAndClear(_defaultFBO);

    releaseAndClear(_eventBeforeSetNextScene);
    releaseAndClear(_eventAfterSetNextScene);
    releaseAndClear(_eventAfterDraw);
    releaseAndClear(_eventBeforeDraw);
    releaseAndClear(_eventAfterVisit);
    releaseAndClear(_eventBeforeUpdate);
    releaseAndClear(_eventAfterUpdate);
    releaseAndClear(_eventProjectionChanged);
    releaseAndClear(_eventResetDirector);

    delete _renderer;
    _renderer = nullptr;
    // The log must stop handing lines to the console before it goes.
    if (getLogConsole() == _console)
        setLogConsole(nullptr);
    releaseAndClear(_console);
    releaseAndClear(_eventDispatcher);

    Configuration::destroyInstance();

    // createInstance may have stored a newer director meanwhile; that pointer must outlive this
    // object.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
    // The scene stack releases its scenes and the matrix stacks go with the
    // members.
}

// --- the frame loop ---------------------------------------------------------

void Director::mainLoop()
{
    // A purge goes before a restart when both are asked for. Each flag is cleared before its work
    // starts, as the purge deletes the object holding it. Such a pass draws no frame.
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        // The director is deleted inside: nothing of it may be touched after.
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        // The pool is emptied after the drawing, so that an object left to it during the frame
        // stays usable until the frame is done.
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

void Director::mainLoop(float dt)
{
    // The flag makes computeDeltaTime keep the given step and leave the clock alone. A pending
    // request for a zero step still wins: the first frame after startAnimation has a step of 0,
    // whatever is passed here.
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::computeDeltaTime()
{
    // Used up by one frame. _lastUpdate is not moved here, so the next measured step counts from
    // the time last noted, such as that of startAnimation.
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
        return;
    }
    if (!_deltaTimePassedByCaller) {
        const auto now = std::chrono::steady_clock::now();
        // Whole microseconds, then seconds: 16667 give 0.016667. The steady clock does not jump
        // when the system time is set.
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - _lastUpdate).count();
        _deltaTime = static_cast<float>(micros) / 1000000.0f;
        _lastUpdate = now;
    }
    // Never below zero (a NaN counts as zero); no upper bound.
    if (!(_deltaTime > 0.0f))
        _deltaTime = 0.0f;
}

void Director::drawScene()
{
    // Measured first, because the scheduler, the physics step and the statistics below all read
    // it.
    computeDeltaTime();

    if (_openGLView)
        _openGLView->pollInputEvents();

    if (!_paused) {
        _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    } else {
        // No pass while paused, but the work that must go on (the debug
        // console's, "director resume" among it) runs in every frame.
        _scheduler->runFunctionsWhilePaused();
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();

    _eventDispatcher->dispatchEvent(_eventBeforeDraw);

    // The change comes after the scheduler's pass and the before-draw event, so a scene asked for
    // in either is already the one drawn in this frame. A request made later, while the scene is
    // drawn, waits for the next frame.
    if (_nextScene)
        switchToNextScene();

    // Works on a copy of the top matrix; the pop further down throws it away, so that changes made
    // to it while drawing do not pile up from frame to frame.
    pushMatrix(MatrixStackType::ModelView);

    if (_runningScene) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        // Counting starts anew for the scene; drawStats reads the counts after renderScene and
        // before it visits its own labels.
        _renderer->clearDrawStats();
        if (_openGLView)
            _openGLView->renderScene(_runningScene, _renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    drawStats();

    // A frame of zero delta (the first after a start or resume) has no rate.
    _frameRate = _deltaTime > 0.0f ? 1.0f / _deltaTime : 0.0f;

    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MatrixStackType::ModelView);

    _totalFrames++;

    // Presented last, so that what listeners of the after-draw event draw still belongs to this
    // frame.
    if (_openGLView)
        _openGLView->swapBuffers();

    if (_displayStats) {
        // A running average: a tenth of the new step plus nine tenths of the old value. After a
        // steady 0.020, one slow frame of 0.050 gives 0.005 + 0.018 = 0.023. As drawStats has
        // already run, the label shows the value of the frame before.
        _secondsPerFrame = _deltaTime * 0.1f + s_prevSecondsPerFrame * 0.9f;
        s_prevSecondsPerFrame = _secondsPerFrame;
    }
}

// --- statistics -------------------------------------------------------------

namespace {

// The last counts shown, so that their texts are made only on a change.
int64_t s_shownBatches = 0;
int64_t s_shownVertices = 0;
// The cache key of the statistics glyph strip.
constexpr const char* kStatsImageKey = "/gx_fps_images";

}  // namespace

// Makes the three labels anew when drawStats finds _isStatusLabelUpdated set, as setOpenGLView
// leaves it. The old labels hand on their texts: drawStats writes a count only when it changes, so
// fresh zeros could otherwise stay on show.
void Director::createStatsLabels()
{
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    if (_FPSLabel) {
        fpsText = _FPSLabel->getString();
        batchesText = _drawnBatchesLabel ? _drawnBatchesLabel->getString() : batchesText;
        verticesText = _drawnVerticesLabel ? _drawnVerticesLabel->getString() : verticesText;
        releaseAndClear(_FPSLabel);
        releaseAndClear(_drawnBatchesLabel);
        releaseAndClear(_drawnVerticesLabel);
        // Takes the old strip out of the cache, so that the addImage below does not meet a texture
        // still stored under the same key.
        if (_textureCache)
            _textureCache->removeTextureForKey(kStatsImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    if (!_textureCache)
        return;

    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    // This default is shared by all textures made later, so each way out from here on has to put
    // currentFormat back. RGBA4444 takes 16 bits a pixel instead of the 32 of RGBA8888.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithImageData(kStatsGlyphsPng, static_cast<int64_t>(sizeof(kStatsGlyphsPng)))) {
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        if (image)
            image->release();
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, kStatsImageKey);
    // Only the texture is used from here on; this gives back the reference that came with new.
    image->release();

    const float scale = 1.0f / _contentScaleFactor;
    const auto makeLabel = [&](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        if (!label)
            return label;
        // The members need a reference of their own, given back by releaseAndClear at a rebuild,
        // in reset or in the destructor.
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    if (texture) {
        _FPSLabel = makeLabel(fpsText);
        _drawnBatchesLabel = makeLabel(batchesText);
        _drawnVerticesLabel = makeLabel(verticesText);
    }
    Texture2D::setDefaultAlphaPixelFormat(currentFormat);

    // The cast drops the fraction: a content scale of 2 gives 11, a scale of 4 gives 5 and not
    // 5.5. The rate stands at the visible origin, the batches one spacing above it and the
    // vertices two.
    const int spacing = static_cast<int>(22 / _contentScaleFactor);
    const Vec2 origin = getVisibleOrigin();
    if (_drawnVerticesLabel)
        _drawnVerticesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing * 2)) + origin);
    if (_drawnBatchesLabel)
        _drawnBatchesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing)) + origin);
    if (_FPSLabel)
        _FPSLabel->setPosition(origin);
}

void Director::drawStats()
{
    if (!_displayStats)
        return;
    if (_isStatusLabelUpdated) {
        createStatsLabels();
        _isStatusLabelUpdated = false;
    }
    ++_frames;
    _accumDt += _deltaTime;
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel)
        return;

    // The rate is an average over a little more than half a second, which keeps the text readable.
    // With steps of 0.04, twelve frames make 0.48 and change nothing; the thirteenth makes 0.52,
    // and 13 / 0.52 shows as 25.0.
    if (_accumDt > 0.5f) {
        _FPSLabel->setString(StringUtils::format("%.1f / %.3f", static_cast<double>(_frames / _accumDt),
                                                 static_cast<double>(_secondsPerFrame)));
        _accumDt = 0.0f;
        _frames = 0;
    }
    const int64_t batches = _renderer->getDrawnBatches();
    const int64_t vertices = _renderer->getDrawnVertices();
    if (batches != s_shownBatches) {
        // The cast gives %6lu the type it expects, whatever int64_t is on the platform. Short
        // counts are padded on the left to six places, which keeps the text from shifting.
        _drawnBatchesLabel->setString(StringUtils::format("GL calls:%6lu", static_cast<unsigned long>(batches)));
        s_shownBatches = batches;
    }
    if (vertices != s_shownVertices) {
        _drawnVerticesLabel->setString(StringUtils::format("GL verts:%6lu", static_cast<unsigned long>(vertices)));
        s_shownVertices = vertices;
    }
    // The labels belong to no scene: with the identity as parent transform they stay in place
    // however the scene moves.
    const Mat4 identity;
    _drawnVerticesLabel->visit(_renderer, identity, 0);
    _drawnBatchesLabel->visit(_renderer, identity, 0);
    _FPSLabel->visit(_renderer, identity, 0);
}

// --- scenes -----------------------------------------------------------------

void Director::runWithScene(Scene* scene)
{
    // The stack holds the reference to the scene, while _nextScene is a plain pointer relying on
    // it; the switch itself waits for the next drawScene. startAnimation sets the clock anew, so
    // that time spent building the scene does not become one huge first step.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation(SetIntervalReason::BY_ENGINE);
}

void Director::replaceScene(Scene* scene)
{
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    // While a transition runs, any change but its own hand-over waits for
    // its end; the last request wins.
    if (auto* transition = dynamic_cast<TransitionScene*>(_runningScene)) {
        if (scene != transition->getInScene()) {
            // The new scene is retained before the old one is released: asking twice for the same
            // scene could otherwise delete it in between. A null scene withdraws the waiting
            // request.
            if (scene)
                scene->retain();
            if (_sceneAfterTransition)
                _sceneAfterTransition->release();
            _sceneAfterTransition = scene;
            return;
        }
    }
    // Without this test a repeated request would clean up, just below, the very scene that is
    // about to be shown.
    if (scene == _nextScene)
        return;
    // The scene waiting so far is given up before its switch. switchToNextScene will never see it,
    // so its exit and cleanup are due here.
    if (_nextScene) {
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        // Its stack reference is dropped by the replace below.
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // Just the top of the stack changes: with A below B, replacing by C leaves A below C.
    if (_scenesStack.empty())
        _scenesStack.pushBack(scene);
    else
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::switchToNextScene()
{
    _eventDispatcher->dispatchEvent(_eventBeforeSetNextScene);

    // Both kinds are noted now, because the two pointers they are read from change below, and the
    // running scene may be deleted.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // A transition coming in exits the outgoing scene itself.
    if (!newIsTransition) {
        if (_runningScene) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene)
            _runningScene->cleanup();
    }
    // replaceScene has already taken the outgoing scene off the stack, so this may be its last
    // reference. The exit calls and the cleanup must therefore come before it.
    if (_runningScene)
        _runningScene->release();

    _runningScene = _nextScene;
    _nextScene = nullptr;
    // A reference besides the stack's: a later replaceScene drops the stack's at once, while this
    // scene is still drawn until the switch.
    if (_runningScene)
        _runningScene->retain();

    // A transition going out has entered the incoming scene already.
    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    _eventDispatcher->dispatchEvent(_eventAfterSetNextScene);

    // The change asked for during the transition now follows it.
    if (runningIsTransition && _sceneAfterTransition) {
        // Taken out of the member first, because replaceScene may fill it again when the scene
        // just brought in is another transition. The reference kept for the wait is given back
        // only after replaceScene has stored its own.
        Scene* scene = _sceneAfterTransition;
        _sceneAfterTransition = nullptr;
        replaceScene(scene);
        scene->release();
    }
}

// --- animation --------------------------------------------------------------

void Director::startAnimation()
{
    startAnimation(SetIntervalReason::BY_ENGINE);
}

void Director::startAnimation(SetIntervalReason reason)
{
    // The clock starts anew and the next step is set to zero, so that the time spent stopped does
    // not reach the scheduler. The calling thread is put on record in _gxThreadId. Without a frame
    // driver the interval simply is not passed on.
    _lastUpdate = std::chrono::steady_clock::now();
    _invalid = false;
    _gxThreadId = std::this_thread::get_id();
    if (FrameDriver* driver = getFrameDriver())
        driver->setAnimationInterval(_animationInterval, reason);
    _nextDeltaTimeZero = true;
}

void Director::stopAnimation()
{
    // Just a flag: mainLoop then draws nothing, but still carries out a purge or a restart.
    _invalid = true;
}

void Director::setAnimationInterval(float interval)
{
    setAnimationInterval(interval, SetIntervalReason::BY_APPLICATION);
}

void Director::setAnimationInterval(float interval, SetIntervalReason reason)
{
    // While stopped, the value is only kept, and the next startAnimation hands it to the driver.
    // While running, the stop and start hand it over at once, which also makes the next step zero.
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation(reason);
    }
}

void Director::pause()
{
    // A second pause would save the slow interval as the old one, and resume would then stay at
    // four frames a second.
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(1.0f / 4.0f, SetIntervalReason::BY_DIRECTOR_PAUSE);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    // The saved interval goes back through setAnimationInterval, so that the driver learns of it
    // as well.
    setAnimationInterval(_oldAnimationInterval, SetIntervalReason::BY_ENGINE);
    _paused = false;
    _deltaTime = 0.0f;
    // startAnimation sets this too, but setAnimationInterval does not reach it while the animation
    // is stopped.
    _nextDeltaTimeZero = true;
}

void Director::end()
{
    // Only a request: the purge runs at the start of the next mainLoop, so a scene or callback
    // calling this can still return through the director.
    _purgeDirectorInNextLoop = true;
}

// --- view -------------------------------------------------------------------

void Director::setOpenGLView(GLView* view)
{
    if (!view || view == _openGLView)
        return;

    Configuration::getInstance()->gatherGPUInfo();

    view->retain();
    if (_openGLView)
        _openGLView->release();
    _openGLView = view;

    // Must be set before applyGLDefaults, whose setProjection does nothing while the size is zero.
    _winSizeInPoints = view->getDesignResolutionSize();
    _isStatusLabelUpdated = true;
    applyGLDefaults();
    _renderer->initGLView();
    _eventDispatcher->setEnabled(true);

    experimental::FrameBuffer* defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(view);
    // The default frame buffer may be the one already held; then no reference changes hands.
    // Otherwise the new one is retained before the old one is let go.
    if (defaultFBO != _defaultFBO) {
        if (defaultFBO)
            defaultFBO->retain();
        releaseAndClear(_defaultFBO);
        _defaultFBO = defaultFBO;
    }
}

void Director::applyGLDefaults()
{
    // Through the GL state cache and the renderer, which must know what GL
    // holds: a pair set behind the cache's back is skipped the next time
    // the cache is asked for the one it remembers.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _renderer->setDepthTest(false);
    // Loads the matrices for the stored projection, which is how the configured one first takes
    // effect.
    setProjection(_projection);
}

void Director::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

Size Director::getWinSizeInPixels() const
{
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

float Director::getZEye() const
{
    // The divisor is 2 * tan(30 degrees): at this distance the 60 degree view of setProjection
    // spans exactly the window's height at z = 0. A height of 640 gives about 554.26.
    return _winSizeInPoints.height / 1.1547005f;
}

// --- projection ---------------------------------------------------------------

void Director::setProjection(Projection projection)
{
    // Without a size there is nothing to project onto, and the aspect ratio would divide by zero.
    // The matrices, _projection and the listeners are then left alone.
    const Size size = _winSizeInPoints;
    if (size.width == 0.0f || size.height == 0.0f)
        return;

    setViewport();

    switch (projection) {
    case Projection::TwoD: {
        Mat4 orthographic;
        // One unit is one point, with the origin at the bottom left: 960 x 640 maps x from 0 to
        // 960 and y from 0 to 640.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
        loadMatrix(MatrixStackType::Projection, orthographic);
        loadIdentityMatrix(MatrixStackType::ModelView);
        break;
    }
    case Projection::ThreeD: {
        // At 960 x 640 the eye is at (480, 320, 554.26) and the far plane 874.26 away, at z =
        // -320. The plane z = 0 fills the window point for point, so flat scenes look as they do
        // in 2D.
        const float zEye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
        const Vec3 eye(size.width / 2, size.height / 2, zEye);
        const Vec3 center(size.width / 2, size.height / 2, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        // The camera is part of the projection matrix, which leaves the model-view stack at the
        // identity, as in the 2D case.
        loadMatrix(MatrixStackType::Projection, perspective * lookAt);
        loadIdentityMatrix(MatrixStackType::ModelView);
        break;
    }
    // No matrices are loaded: a listener of the projection event dispatched below can load its
    // own.
    case Projection::Custom:
    default:
        break;
    }

    _projection = projection;
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

void Director::computeClipTransform(Mat4* transform) const
{
    if (transform)
        Mat4::multiply(getMatrix(MatrixStackType::Projection), getMatrix(MatrixStackType::ModelView), transform);
}

Vec2 Director::convertToGL(const Vec2& point)
{
    const Size designSize = _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
    if (designSize.width == 0.0f || designSize.height == 0.0f)
        return Vec2::ZERO;

    Mat4 transform;
    computeClipTransform(&transform);
    const Mat4 inverse = transform.getInversed();

    // The clip-space depth of the plane z = 0.
    const float zClip = transform.m[14] / transform.m[15];

    // Maps the point to -1..1 and turns y over, as the input counts down from the top. With a
    // design size of 960 x 640 and the 2D projection, (0, 0) becomes (-1, 1) in clip space and (0,
    // 640) in the result.
    const Vec4 clip(2.0f * point.x / designSize.width - 1.0f, 1.0f - 2.0f * point.y / designSize.height, zClip,
                    1.0f);
    Vec4 gl;
    inverse.transformVector(clip, &gl);
    // The inverse of a perspective matrix leaves a w other than 1; dividing by it gives the point
    // itself.
    const float factor = 1.0f / gl.w;
    return Vec2(gl.x * factor, gl.y * factor);
}

// --- matrix stacks ----------------------------------------------------------

void Director::resetMatrixStack()
{
    // Each stack starts with one identity and must never become empty, since loads, pushes and
    // getters use its top without a test. The projection has a list of stacks, of which the calls
    // by MatrixStackType use the first.
    _modelViewMatrixStack.clear();
    _projectionMatrixStackList.clear();
    _textureMatrixStack.clear();

    _modelViewMatrixStack.push_back(Mat4::IDENTITY);
    _projectionMatrixStackList.push_back(std::vector<Mat4>{Mat4::IDENTITY});
    _textureMatrixStack.push_back(Mat4::IDENTITY);
}

void Director::pushMatrix(MatrixStackType type)
{
    switch (type) {
    case MatrixStackType::ModelView:
        _modelViewMatrixStack.push_back(_modelViewMatrixStack.back());
        break;
    case MatrixStackType::Projection:
        pushProjectionMatrix(0);
        break;
    case MatrixStackType::Texture:
        _textureMatrixStack.push_back(_textureMatrixStack.back());
        break;
    }
}

void Director::popMatrix(MatrixStackType type)
{
    // The depth tests are asserts and vanish in builds with NDEBUG, so callers must pair each pop
    // with a push of the same type.
    switch (type) {
    case MatrixStackType::ModelView:
        assert(_modelViewMatrixStack.size() > 1);
        _modelViewMatrixStack.pop_back();
        break;
    case MatrixStackType::Projection:
        popProjectionMatrix(0);
        break;
    case MatrixStackType::Texture:
        assert(_textureMatrixStack.size() > 1);
        _textureMatrixStack.pop_back();
        break;
    }
}

void Director::loadIdentityMatrix(MatrixStackType type)
{
    switch (type) {
    case MatrixStackType::ModelView:
    case MatrixStackType::Projection:
    case MatrixStackType::Texture:
        loadMatrix(type, Mat4::IDENTITY);
        break;
    }
}

void Director::loadMatrix(MatrixStackType type, const Mat4& matrix)
{
    switch (type) {
    case MatrixStackType::ModelView:
        _modelViewMatrixStack.back() = matrix;
        break;
    case MatrixStackType::Projection:
        loadProjectionMatrix(matrix, 0);
        break;
    case MatrixStackType::Texture:
        _textureMatrixStack.back() = matrix;
        break;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& matrix)
{
    switch (type) {
    case MatrixStackType::ModelView:
        _modelViewMatrixStack.back().multiply(matrix);
        break;
    case MatrixStackType::Projection:
        _projectionMatrixStackList[0].back().multiply(matrix);
        break;
    case MatrixStackType::Texture:
        _textureMatrixStack.back().multiply(matrix);
        break;
    }
}

const Mat4& Director::getMatrix(MatrixStackType type) const
{
    // The reference is to the top element itself: a later load changes what it shows, and a push
    // or pop may leave it dangling. Copy the matrix to keep it.
    switch (type) {
    case MatrixStackType::Projection:
        return getProjectionMatrix(0);
    case MatrixStackType::Texture:
        return _textureMatrixStack.back();
    case MatrixStackType::ModelView:
        break;
    }
    return _modelViewMatrixStack.back();
}

void Director::pushProjectionMatrix(size_t index)
{
    assert(index < _projectionMatrixStackList.size());
    std::vector<Mat4>& stack = _projectionMatrixStackList[index];
    stack.push_back(stack.back());
}

void Director::popProjectionMatrix(size_t index)
{
    assert(index < _projectionMatrixStackList.size() && _projectionMatrixStackList[index].size() > 1);
    _projectionMatrixStackList[index].pop_back();
}

void Director::loadProjectionMatrix(const Mat4& matrix, size_t index)
{
    assert(index < _projectionMatrixStackList.size());
    _projectionMatrixStackList[index].back() = matrix;
}

const Mat4& Director::getProjectionMatrix(size_t index) const
{
    assert(index < _projectionMatrixStackList.size());
    return _projectionMatrixStackList[index].back();
}

// --- end, purge, reset, restart ---------------------------------------------

namespace {

// Adds `scene` to the scenes let go at the director's end, once, followed by
// the two scenes of a transition: one cut short has entered its incoming
// scene and not yet cleaned up its outgoing one.
void addSceneToLetGo(Scene* scene, std::vector<Scene*>& scenes)
{
    // Null and scenes already listed end the recursion. A running transition T from A to B is
    // listed as T, B, A; when the stack then offers B again, it is passed over and so not cleaned
    // up twice.
    if (!scene || std::find(scenes.begin(), scenes.end(), scene) != scenes.end())
        return;
    scenes.push_back(scene);
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        addSceneToLetGo(transition->getInScene(), scenes);
        addSceneToLetGo(transition->getOutScene(), scenes);
    }
}

}  // namespace

void Director::purgeDirector()
{
    // Runs while the view is still held, since it clears caches and render state that were made
    // for it.
    reset();

    if (_openGLView) {
        // The view's end releases the reference the director held.
        GLView* view = _openGLView;
        // Cleared before the view ends, so that whatever the ending calls back finds no view here.
        _openGLView = nullptr;
        view->end();
    }

    // The last reference: the director is deleted here.
    release();
}

void Director::reset()
{
    // Every scene the director still holds exits (when it runs) and is
    // cleaned up once: the running one, the stack, a change not yet made and
    // one waiting for a transition's end. A node's running actions hold the
    // node, and the node the action manager, until a cleanup stops them:
    // without it the scene, its nodes and the director's parts stay alive.
    std::vector<Scene*> scenes;
    // The list holds plain pointers without references. That is why the stack, the running scene
    // and the waiting one are released only after the loop.
    addSceneToLetGo(_runningScene, scenes);
    for (Scene* scene : _scenesStack)
        addSceneToLetGo(scene, scenes);
    addSceneToLetGo(_nextScene, scenes);
    addSceneToLetGo(_sceneAfterTransition, scenes);
    for (Scene* scene : scenes) {
        // A scene lower in the stack is not running and gets only the cleanup; a running one must
        // exit first.
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
    }
    if (_runningScene)
        _runningScene->release();
    _runningScene = nullptr;
    // Only cleared, not released: this pointer never had a reference of its own.
    _nextScene = nullptr;
    releaseAndClear(_sceneAfterTransition);

    // Dispatched before the listeners are removed below, or none would hear of it.
    _eventDispatcher->dispatchEvent(_eventResetDirector);

    _scheduler->unscheduleAll();
    _eventDispatcher->removeAllEventListeners();

    _scenesStack.clear();
    // Keeps mainLoop from drawing with the parts destroyed below, until a startAnimation clears it
    // again.
    _invalid = true;

    releaseAndClear(_FPSLabel);
    releaseAndClear(_drawnBatchesLabel);
    releaseAndClear(_drawnVerticesLabel);

    // The loader thread reads files through the file utilities, which a
    // purge destroys: let it finish first.
    if (_textureCache)
        _textureCache->waitForQuit();
    // Every subsystem's caches and singletons, stage by stage: fonts, scene
    // caches, programs, file utilities, the worker queue, user defaults and
    // last the GL state cache.
    PurgeRegistry::getInstance().run();

    RenderState::finalize();

    destroyTextureCache();
}

void Director::restartDirector()
{
    // The view, the renderer, the scheduler, the dispatcher and the console live through reset, so
    // only what it destroyed is made again here. No scene is left: the next one comes through
    // runWithScene, or replaceScene, which passes it on there.
    reset();

    RenderState::initialize();
    _textureCache = new (std::nothrow) TextureCache();
    // reset unscheduled the action manager along with the rest; without this call actions would no
    // longer advance.
    _scheduler->scheduleUpdate(_actionManager, SYSTEM_PRIORITY, false);
    // A restarting pass of mainLoop skips the clearing that follows a drawn frame, so the pool is
    // emptied here.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    startAnimation(SetIntervalReason::BY_ENGINE);

    if (ScriptBridgeRegistry::getInstance()->getScriptEngine()) {
        // Sent last, when the director is ready again, so that the script can start its first
        // scene in the handler.
        ScriptEvent event{ScriptEventType::RESTART, nullptr};
        ScriptBridgeRegistry::sendEvent(&event);
    }
}

void Director::destroyTextureCache()
{
    // The wait lets the loader thread finish before the cache it works for goes. A second call
    // finds null and does nothing.
    if (_textureCache) {
        _textureCache->waitForQuit();
        releaseAndClear(_textureCache);
    }
}

}  // namespace gx
