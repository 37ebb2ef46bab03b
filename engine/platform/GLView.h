// The engine's window onto the screen, as the director sees it.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Vec2.h"

namespace gx {

class Renderer;
class Scene;

// The base of the platform's GL views. The director retains the view it is
// given, polls it, has it render the running scene and present the frame
// once per frame, and ends it when the director is purged.
class GLView : public Ref {
public:
    ~GLView() override;

    // Ends the view: stops the platform's frame driver, detaches the surface,
    // then releases this view (the reference the director held).
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual bool windowShouldClose() { return false; }
    // Calls pollInputEvents.
    virtual void pollEvents();
    // Input arrives through the platform's own callbacks: nothing to poll.
    virtual void pollInputEvents() {}

    // The screen size in pixels.
    virtual const Size& getFrameSize() const { return _screenSize; }
    // The size the application designs for, in points.
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // The part of the design area that shows on the screen, in points, and
    // its lower-left corner; the whole design area at first.
    virtual Size getVisibleSize() const { return _designResolutionSize; }
    virtual Vec2 getVisibleOrigin() const { return Vec2::ZERO; }

    // Sets the cameras' default viewport to the rectangle (in design points)
    // converted to pixels with the scale factors and the viewport origin.
    virtual void setViewPortInPoints(float x, float y, float w, float h);

    // Pixels per design point.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lands on the screen, in pixels.
    const Rect& getViewportRect() const { return _viewPortRect; }

    // Renders `scene` into this view: the scene's render with the identity
    // eye transform and no eye projection.
    void renderScene(Scene* scene, Renderer* renderer);

protected:
    GLView();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

}  // namespace gx
