// The controller of the one screen: its view is the engine's platform view.
#pragma once

#include <memory>

#include "platform/GXEAGLView.h"

class RootViewController {
public:
    RootViewController();
    ~RootViewController();

    // Takes the view (the controller owns it).
    void setView(std::unique_ptr<gx::GXEAGLView> view);
    gx::GXEAGLView* view() const { return _view.get(); }

    // Interface orientations as the platform numbers them.
    static constexpr int kLandscapeRight = 3;
    static constexpr int kLandscapeLeft = 4;
    // Only the two landscape orientations.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // Every orientation but upside down.
    unsigned supportedInterfaceOrientations() const { return 26; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }

    // The screen changed size: the engine application hears the platform
    // view's new size in pixels.
    void didRotateFromInterfaceOrientation();

private:
    std::unique_ptr<gx::GXEAGLView> _view;
};
