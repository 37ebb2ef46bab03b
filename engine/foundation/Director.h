// The engine's conductor: the frame loop, the running scene and the parts
// every frame uses.
#pragma once

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "foundation/FrameDriver.h"
#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Ref.h"
#include "foundation/Vec2.h"
#include "foundation/Vector.h"

namespace gx {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

namespace experimental {
class FrameBuffer;
}

// One director exists at a time, made on first use. It owns the scheduler,
// the action manager, the event dispatcher, the renderer, the texture cache
// and the debug console, holds the running scene and the stack of scenes,
// and draws one frame per mainLoop. Main thread only: work from other
// threads reaches it through the scheduler's function queue.
class Director : public Ref {
public:
    // The nine custom events the director posts; the user data of each is
    // the director, except for EVENT_RESET.
    static const char* const EVENT_BEFORE_SET_NEXT_SCENE;  // the scene switch starts
    static const char* const EVENT_AFTER_SET_NEXT_SCENE;   // the scene switch ends
    static const char* const EVENT_AFTER_DRAW;             // the frame has been drawn
    static const char* const EVENT_BEFORE_DRAW;            // after the clear, before the switch
    static const char* const EVENT_AFTER_VISIT;            // the running scene has rendered
    static const char* const EVENT_BEFORE_UPDATE;          // before the scheduler's pass
    static const char* const EVENT_AFTER_UPDATE;           // after the scheduler's pass
    static const char* const EVENT_PROJECTION_CHANGED;     // a projection was applied
    static const char* const EVENT_RESET;                  // the reset dropped the scenes

    enum class MatrixStackType {
        ModelView = 0,
        Projection = 1,
        Texture = 2,
    };

    enum class Projection {
        TwoD = 0,
        ThreeD = 1,
        Custom = 2,
    };

    // The director, made and initialised on first use. Inline: nodes ask
    // for it on paths that run for every node at every frame.
    static Director* getInstance() { return s_sharedDirector ? s_sharedDirector : createInstance(); }
    // The director when one was made, else null (none is made).
    static Director* getInstanceIfMade() { return s_sharedDirector; }

    ~Director() override;

    // One tick: purges the director after end(), else draws a frame (unless
    // the animation is stopped) and then drains the current release pool.
    void mainLoop();
    // The same, with the frame's delta time measured by the caller.
    void mainLoop(float dt);

    // Starts the first scene; it is entered during the next frame.
    void runWithScene(Scene* scene);
    // Replaces the running scene in the next frame (runWithScene when none
    // runs). While a transition runs, the change waits until it has handed
    // over to its in scene (the last request wins).
    void replaceScene(Scene* scene);

    // Restarts the frame driver; the next frame's delta time is 0.
    void startAnimation();
    virtual void startAnimation(SetIntervalReason reason);
    // Stops drawing: mainLoop then only honours end().
    void stopAnimation();
    // True from stopAnimation (or a reset) to the next startAnimation.
    bool isAnimationStopped() const { return _invalid; }
    void setAnimationInterval(float interval);
    virtual void setAnimationInterval(float interval, SetIntervalReason reason);

    // Draws at 4 frames per second without scheduler passes until resume.
    void pause();
    void resume();
    // The next tick purges the director: reset, view ended, director deleted.
    void end();

    // Takes `view` (retained) as the surface to draw into: gathers the GPU
    // information, takes its design size as the window size, applies the GL
    // defaults (and so the projection), enables the event dispatcher and
    // keeps the default frame buffer (the framebuffer bound at this moment).
    // The same view again does nothing.
    void setOpenGLView(GLView* view);
    // Premultiplied-alpha blending, no depth test, the current projection.
    void applyGLDefaults();
    // The GL view's viewport over the whole window; nothing without a view.
    void setViewport();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    // Null after a reset.
    TextureCache* getTextureCache() const { return _textureCache; }
    GLView* getOpenGLView() const { return _openGLView; }
    Scene* getRunningScene() const { return _runningScene; }
    float getAnimationInterval() const { return _animationInterval; }
    bool isPaused() const { return _paused; }
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    // 1 / delta time of the last frame; 0 after a frame of zero delta.
    float getFrameRate() const { return _frameRate; }

    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }

    Projection getProjection() const { return _projection; }
    // Loads the projection matrix for a window of the current size and
    // dispatches EVENT_PROJECTION_CHANGED: TwoD is an orthographic view of
    // the window (-1024 to 1024 in depth), ThreeD a 60-degree perspective
    // looking at the window from getZEye(), Custom changes no matrix.
    // Nothing at all happens while the window size is zero.
    void setProjection(Projection projection);
    // The eye distance at which a 60-degree vertical field of view spans the
    // window height.
    float getZEye() const;

    // In points; zero until a GL view is set.
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // The GL view's visible size and origin; zero without a GL view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Converts a point of the GL view (origin at the top left, y down) to
    // the GL coordinates of the plane z = 0 under the current projection and
    // model-view matrices (origin at the bottom left). The zero point when
    // there is no GL view or its design size is zero.
    Vec2 convertToGL(const Vec2& point);
    // `transform` (when not null) = top of the projection stack x top of the
    // model-view stack.
    void computeClipTransform(Mat4* transform) const;

    // The matrix stacks: each holds one identity after a reset. Callers keep
    // every push and pop balanced; popping a stack's last matrix, or using a
    // projection index that does not exist, is an error.
    void resetMatrixStack();
    // On the top of the selected stack: push a copy, pop, load the
    // identity, load `matrix`, multiply by `matrix` (top = top x matrix).
    // Other types than the three do nothing.
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& matrix);
    void multiplyMatrix(MatrixStackType type, const Mat4& matrix);
    // pushMatrix then loadMatrix of the model-view stack in one step, as
    // every node's visit does around its drawing.
    void pushModelViewMatrix(const Mat4& matrix) { _modelViewMatrixStack.push_back(matrix); }
    // The top of the selected stack (the model-view stack for other types).
    const Mat4& getMatrix(MatrixStackType type) const;

    // The projection side holds one stack per view (one in this system).
    size_t getProjectionMatrixStackSize() const { return _projectionMatrixStackList.size(); }
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& matrix, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;

protected:
    Director();
    bool init();

    void drawScene();
    void computeDeltaTime();
    void switchToNextScene();
    void purgeDirector();
    void reset();
    void restartDirector();
    void destroyTextureCache();

private:
    // The director of the process, null until first asked for and after it
    // is purged.
    static Director* s_sharedDirector;
    static Director* createInstance();

    // The GL view writes the win size when its design resolution changes;
    // the platform view draws a frame when it is laid out.
    friend class GLView;
    friend class GXEAGLView;

    bool _purgeDirectorInNextLoop = false;
    // No operation requests a restart; the restart sequence is kept whole.
    bool _restartDirectorInNextLoop = false;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<std::vector<Mat4>> _projectionMatrixStackList;
    std::vector<Mat4> _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    EventCustom* _eventBeforeSetNextScene = nullptr;
    EventCustom* _eventAfterSetNextScene = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventResetDirector = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;

    GLView* _openGLView = nullptr;
    // The frame buffer of the GL view (retained), from setOpenGLView on.
    experimental::FrameBuffer* _defaultFBO = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 0.0f;
    float _oldAnimationInterval = 0.0f;

    // The statistics display: the three labels made (again, keeping their
    // texts) when asked for, then refreshed and drawn.
    void createStatsLabels();
    void drawStats();

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    unsigned int _frames = 0;
    float _secondsPerFrame = 1.0f;

    bool _paused = false;
    unsigned int _totalFrames = 0;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    // A scene change asked for while a transition runs (retained); it takes
    // effect when the transition has handed over to its in scene.
    Scene* _sceneAfterTransition = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::TwoD;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Renderer* _renderer = nullptr;
    Console* _console = nullptr;

    bool _isStatusLabelUpdated = true;
    std::thread::id _gxThreadId;
    bool _invalid = true;
};

}  // namespace gx
