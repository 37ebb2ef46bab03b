// The engine's window onto the screen: the screen size in pixels, the size
// the application designs for and how the one is fitted to the other, the
// viewport and scissor conversions, and the intake of touches.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Vec2.h"

namespace gx {

class GXEAGLView;
class Renderer;
class Scene;

// How the design resolution is fitted to the screen.
enum class ResolutionPolicy : int32_t {
    // The design area fills the screen; x and y scale independently.
    EXACT_FIT = 0,
    // The design area covers the screen with one scale; the overflow is cut.
    NO_BORDER = 1,
    // The whole design area shows with one scale, with borders if need be.
    SHOW_ALL = 2,
    // The height fits; the design width grows or shrinks to the screen's.
    FIXED_HEIGHT = 3,
    // The width fits; the design height grows or shrinks to the screen's.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// The bits of the GL surface the application asks for.
struct GLContextAttributes {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// Would render a scene in the view's place; this engine has none.
class RenderOverride;

// The base of the platform's GL views. The director retains the view it is
// given, polls it, has it render the running scene and present the frame
// once per frame, and ends it when the director is purged. Main thread only.
class GLView : public Ref {
public:
    ~GLView() override;

    // Ends the view: stops the platform's frame driver, detaches the surface,
    // then releases this view (the reference the director held).
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    // Opens or closes the keyboard.
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual bool windowShouldClose() { return false; }
    // Calls pollInputEvents.
    virtual void pollEvents();
    // Input arrives through the platform's own callbacks: nothing to poll.
    virtual void pollInputEvents() {}

    // The screen size in pixels.
    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the screen size; a view without a design size takes it as its
    // design size too. Nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float /*zoomFactor*/) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool /*isVisible*/) {}
    virtual int getRetinaFactor() const { return 1; }
    // False: the base view has no content scale of its own.
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view drawn into; null for the base view.
    virtual GXEAGLView* getEAGLView() const { return nullptr; }

    // The part of the design area that shows on the screen, in points, and
    // its lower-left corner. Only NO_BORDER cuts the design area.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    // (getVisibleOrigin(), getVisibleSize()).
    virtual Rect getVisibleRect() const;

    // Sets the design resolution and applies it; a zero width or height
    // changes nothing (not even the policy).
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    // The size the application designs for, in points.
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Sets the default viewport to the rectangle (in design points)
    // converted to pixels with the scale factors and the viewport origin.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // The viewport, in pixels, of the cameras that draw to the screen:
    // process-wide, zero until a view sets it.
    static const experimental::Viewport& getDefaultViewport();
    static void setDefaultViewport(const experimental::Viewport& viewport);
    // glScissor with the rectangle (in design points) converted to pixels.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    // Whether GL_SCISSOR_TEST is on.
    virtual bool isScissorEnabled();
    // The GL scissor box converted back to design points.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // Touches from the platform: `num` entries of ids and positions in
    // pixels from the top-left corner of the screen. Each call dispatches at
    // most one touch event through the director's event dispatcher.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // `forces` and `maxForces` may be null: the forces are then 0.
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float* forces,
                                   float* maxForces);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // Pixels per design point.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lands on the screen, in pixels.
    const Rect& getViewportRect() const { return _viewPortRect; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Renders `scene` into this view: the scene's render with the identity
    // eye transform and no eye projection.
    void renderScene(Scene* scene, Renderer* renderer);
    // Always null: nothing renders in a view's place.
    RenderOverride* getRenderOverride() const { return nullptr; }

    // The GL surface bits asked for by the application (5, 6, 5, 0, 16, 0
    // until set).
    static void setGLContextAttrs(const GLContextAttributes& glContextAttrs);
    static GLContextAttributes getGLContextAttrs();

protected:
    GLView();

    // Recomputes the scale factors, the viewport and (for the fixed
    // policies) the design size, and hands the design size to the director.
    void applyDesignResolution();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;

private:
    enum class TouchCode { ENDED = 2, CANCELLED = 3 };
    void handleTouchesOfEndOrCancel(TouchCode code, int num, intptr_t ids[], float xs[], float ys[]);
};

}  // namespace gx
