// The GL view over the platform view.
#pragma once

#include <memory>
#include <string>

#include "platform/GLView.h"

namespace gx {

class GXEAGLView;

class GLViewImpl : public GLView {
public:
    // A GL view over `eaglview` (not owned): frame and design size are the
    // view's size in pixels. Autoreleased; null on failure.
    static GLViewImpl* createWithEAGLView(GXEAGLView* eaglview);
    // A GL view over a platform view of its own that covers the screen.
    // Autoreleased; null on failure. The name is not kept.
    static GLViewImpl* create(const std::string& viewName);

    // Chooses the drawable's colour and depth formats from the GL context
    // attributes: 8/8/8/8 gives RGBA8 and 5/6/5/0 the 16-bit format; depth
    // 24 with stencil 8 gives GL_DEPTH24_STENCIL8_OES and 0/0 no depth
    // buffer. Other combinations keep the format as it was.
    static void convertAttrs();
    // The formats chosen (the 16-bit format and GL_DEPTH_COMPONENT16 at
    // first).
    static const std::string& getPixelFormat();
    static unsigned int getDepthFormat();

    ~GLViewImpl() override;

    // Stops the display-link driver, takes the platform view off the screen
    // and releases this view.
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    // Sets both scales to the factor and lays the platform view out again.
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    GXEAGLView* getEAGLView() const override { return _eaglview; }

protected:
    GLViewImpl();
    bool initWithEAGLView(GXEAGLView* eaglview);
    bool initWithFullScreen();

private:
    GXEAGLView* _eaglview = nullptr;
    std::unique_ptr<GXEAGLView> _ownedView;  // only for create
};

}  // namespace gx
