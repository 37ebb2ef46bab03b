/*
 * Wraps the window system's own framebuffer for the view: it makes the drawable's context current,
 * records formats and sample count, and reports the backing size. No GL objects are created, so
 * the drawable owns everything and must outlive the renderer. The size is known only after
 * resizeFromLayer, which has to be called again whenever the drawable changes size.
 */
#include "platform/GXES2Renderer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "foundation/Log.h"
#include "host/Surface.h"

namespace gx {

// glGetError returns a recorded error and clears it, so an error raised by earlier, unchecked GL
// calls is reported under the place named here.
void checkGLError(const char* where, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %d", static_cast<unsigned>(error), where, line);
}

std::unique_ptr<GXES2Renderer> GXES2Renderer::initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat,
                                                                  void* /*sharegroup*/, bool multiSampling,
                                                                  unsigned int requestedSamples, host::Surface* layer)
{
    // The context has to be current before the first GL call below. A null result makes the view
    // give up its drawable too.
    if (!layer || !layer->makeCurrent())
        return nullptr;
    std::unique_ptr<GXES2Renderer> renderer(new (std::nothrow) GXES2Renderer());
    if (!renderer)
        return nullptr;

    renderer->_context = layer;
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    renderer->_multiSampling = multiSampling;

    // The drawable's framebuffer is the default one: it and its colour
    // buffer are name 0, and nothing is generated.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer->_defaultFramebuffer = 0;
    renderer->_colorRenderbuffer = 0;

    if (multiSampling) {
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        // Takes the smaller of the two counts: with 4 samples in the drawable, a request for 8
        // gives 4 and a request for 2 gives 2.
        renderer->_samplesToUse =
            static_cast<unsigned int>(samples) < requestedSamples ? static_cast<unsigned int>(samples) : requestedSamples;
    }

    checkGLError("-[GXES2Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]",
                 95);
    return renderer;
}

GXES2Renderer::~GXES2Renderer()
{
    // Nothing was generated: the drawable's buffers go with the drawable.
    _context = nullptr;
}

bool GXES2Renderer::resizeFromLayer(host::Surface* layer)
{
    if (!layer)
        return false;
    // The size is taken over even when the framebuffer turns out incomplete and the result is
    // false.
    _backingWidth = layer->width();
    _backingHeight = layer->height();
    checkGLError("-[GXES2Renderer resizeFromLayer:]", 145);

    // The caller's framebuffer binding is saved and put back, so a layout in the middle of
    // offscreen rendering does not redirect it.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    checkGLError("-[GXES2Renderer resizeFromLayer:]", 171);
    return complete;
}

Size GXES2Renderer::backingSize() const
{
    return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
}

std::string GXES2Renderer::description() const
{
    char text[96];
    // Only the low 32 bits of the address are printed, so on 64-bit systems two renderers could
    // show the same value; snprintf cuts the text off at the buffer's end.
    std::snprintf(text, sizeof text, "<GXES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

}  // namespace gx
