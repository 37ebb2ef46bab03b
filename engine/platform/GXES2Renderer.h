// The GL side of the platform view: the OpenGL ES 2.0 context and the
// framebuffer the engine draws into.
#pragma once

#include <memory>
#include <string>

#include "foundation/Geometry.h"

namespace host {
class Surface;
}

namespace gx {

// Logs the pending GL error, if any, with where it was found (a method name
// and a line): "OpenGL error 0x0505 in <where> <line>".
void checkGLError(const char* where, int line);

// What the platform view needs of its renderer.
class GXESRenderer {
public:
    virtual ~GXESRenderer() = default;
    // Takes the size of the drawable; false when the framebuffer is not
    // complete.
    virtual bool resizeFromLayer(host::Surface* layer) = 0;
    // The backing size in pixels.
    virtual Size backingSize() const = 0;
    virtual host::Surface* context() const = 0;
    virtual unsigned int defaultFrameBuffer() const = 0;
    virtual unsigned int colorRenderBuffer() const = 0;
    virtual unsigned int msaaFrameBuffer() const = 0;
    virtual unsigned int msaaColorBuffer() const = 0;
};

// The renderer over the window system's drawable: the drawable's own
// framebuffer (name 0) holds the colour buffer and, when asked for, the
// depth and stencil buffers and the multisample buffer, which the window
// system resolves when the frame is presented.
class GXES2Renderer : public GXESRenderer {
public:
    // A renderer whose context is the drawable's, made current. Null when
    // there is no drawable or its context cannot be made current. The share
    // group is not used: no other context exists.
    static std::unique_ptr<GXES2Renderer> initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat,
                                                              void* sharegroup, bool multiSampling,
                                                              unsigned int requestedSamples, host::Surface* layer);
    ~GXES2Renderer() override;

    bool resizeFromLayer(host::Surface* layer) override;
    Size backingSize() const override;
    host::Surface* context() const override { return _context; }
    unsigned int defaultFrameBuffer() const override { return _defaultFramebuffer; }
    unsigned int colorRenderBuffer() const override { return _colorRenderbuffer; }
    unsigned int msaaFrameBuffer() const override { return _msaaFramebuffer; }
    unsigned int msaaColorBuffer() const override { return _msaaColorbuffer; }
    unsigned int defaultFramebuffer() const { return _defaultFramebuffer; }
    unsigned int colorRenderbuffer() const { return _colorRenderbuffer; }
    unsigned int msaaFramebuffer() const { return _msaaFramebuffer; }
    unsigned int msaaColorbuffer() const { return _msaaColorbuffer; }

    unsigned int depthFormat() const { return _depthFormat; }
    unsigned int pixelFormat() const { return _pixelFormat; }
    bool multiSampling() const { return _multiSampling; }
    unsigned int samplesToUse() const { return _samplesToUse; }

    // "<GXES2Renderer = 0x%08X | size = %ix%i>".
    std::string description() const;

private:
    GXES2Renderer() = default;

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned int _samplesToUse = 0;
    bool _multiSampling = false;
    unsigned int _depthFormat = 0;
    unsigned int _pixelFormat = 0;
    unsigned int _defaultFramebuffer = 0;
    unsigned int _colorRenderbuffer = 0;
    unsigned int _depthBuffer = 0;
    unsigned int _msaaFramebuffer = 0;
    unsigned int _msaaColorbuffer = 0;
    host::Surface* _context = nullptr;  // the drawable's context, owned by the view
};

}  // namespace gx
