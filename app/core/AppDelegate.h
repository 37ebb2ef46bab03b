// The application's delegate: the engine application of this process. It
// chooses the GL surface, the design resolution and the first scene.
#pragma once

#include "foundation/Geometry.h"
#include "platform/Application.h"
#include "platform/GLView.h"

class AppDelegate : private gx::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    // RGBA8 colour, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    // A 2D projection, Global, the design resolution for the screen, 60
    // frames per second and the home screen.
    bool applicationDidFinishLaunching() override;
    // Stops the director's animation.
    void applicationDidEnterBackground() override;
    // Starts it again.
    void applicationWillEnterForeground() override;

    // The design size and policy for a screen of `width` x `height` pixels:
    // tablets (Global::screenClassFor) show all of a tablet design, phones
    // fit one of the phone designs exactly.
    static gx::Size designResolutionFor(float width, float height, gx::ResolutionPolicy* policy);
};
