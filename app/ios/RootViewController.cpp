/*
 * Owns the platform view of the single screen, lets it turn between the two landscape
 * orientations, and passes a changed view size on to the engine application.
 */
#include "ios/RootViewController.h"

#include "foundation/Director.h"
#include "platform/Application.h"
#include "platform/GLView.h"

RootViewController::RootViewController() = default;

RootViewController::~RootViewController() = default;

void RootViewController::setView(std::unique_ptr<gx::GXEAGLView> view)
{
    _view = std::move(view);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    return orientation == kLandscapeRight || orientation == kLandscapeLeft;
}

void RootViewController::didRotateFromInterfaceOrientation()
{
    // The size is read from the director's view, not from _view. Without a GL view, platform view
    // or application the call does nothing.
    gx::GLView* glview = gx::Director::getInstance()->getOpenGLView();
    if (!glview)
        return;
    gx::GXEAGLView* eaglview = glview->getEAGLView();
    gx::Application* application = gx::Application::getInstance();
    if (eaglview && application)
        application->applicationScreenSizeChanged(eaglview->getWidth(), eaglview->getHeight());
}
