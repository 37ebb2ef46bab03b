/*
 * Wraps GL framebuffers and the textures or renderbuffers they draw into. Both create functions
 * with an init step build in two stages and hand out autoreleased objects; a FrameBuffer also
 * enters a shared list from its constructor and leaves it in its destructor. Attaching a target
 * just stores it and marks the attachments dirty, and the GL calls wait for the next
 * bindForDrawing. clearAllFBOs walks the list, and bindForDrawing and bindPrevious bracket the
 * clearing of each entry.
 */
#include "renderer/FrameBuffer.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/GLView.h"
#include "renderer/Texture2D.h"

namespace gx {
namespace experimental {

namespace {

// Every live frame buffer, in the order of construction.
std::vector<FrameBuffer*>& frameBuffers()
{
    // Built on the first call, so a frame buffer constructed during static initialisation still
    // finds a ready list.
    static std::vector<FrameBuffer*> list;
    return list;
}

// Not retained: the destructor resets it, after which getOrCreateDefaultFBO makes a new one.
FrameBuffer* s_defaultFBO = nullptr;

}  // namespace

// --- render targets ------------------------------------------------------------------

RenderTarget* RenderTarget::create(Texture2D* texture)
{
    if (!texture)
        return nullptr;
    auto* target = new (std::nothrow) RenderTarget(texture);
    if (!target)
        return nullptr;
    target->autorelease();
    return target;
}

// Reads the texture's size in the initialiser list, so the null check in create has to come first.
// The size is taken once and does not follow later changes of the texture.
RenderTarget::RenderTarget(Texture2D* texture)
    : RenderTargetBase(Type::Texture, static_cast<unsigned int>(texture->getPixelsWide()),
                       static_cast<unsigned int>(texture->getPixelsHigh())),
      _texture(texture)
{
    _texture->retain();
}

RenderTarget::~RenderTarget()
{
    _texture->release();
}

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height, GLenum format)
{
    auto* target = new (std::nothrow) RenderTargetRenderBuffer(width, height, format);
    if (!target)
        return nullptr;
    // A target whose init failed is not yet in the autorelease pool, so it is deleted directly.
    if (!target->init()) {
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTargetRenderBuffer::RenderTargetRenderBuffer(unsigned int width, unsigned int height, GLenum format)
    : RenderTargetBase(Type::RenderBuffer, width, height), _format(format)
{
}

bool RenderTargetRenderBuffer::init()
{
    // Rejected before a GL name is generated, so the destructor finds _buffer still 0 and has
    // nothing to delete.
    if (_width == 0 || _height == 0)
        return false;
    glGenRenderbuffers(1, &_buffer);
    if (_buffer == 0)
        return false;
    // Allocating storage needs the buffer bound, so the caller's renderbuffer binding is saved
    // here and put back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, _buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _format, static_cast<GLsizei>(_width), static_cast<GLsizei>(_height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return true;
}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer()
{
    if (_buffer)
        glDeleteRenderbuffers(1, &_buffer);
}

// --- frame buffers -------------------------------------------------------------------

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height)
{
    auto* fbo = new (std::nothrow) FrameBuffer();
    if (!fbo)
        return nullptr;
    if (!fbo->init(fid, width, height)) {
        // The constructor has already registered the object; deleting it takes it off the list
        // again.
        delete fbo;
        return nullptr;
    }
    fbo->autorelease();
    return fbo;
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view)
{
    // Once the default exists, the view argument is ignored, even when it is null.
    if (s_defaultFBO)
        return s_defaultFBO;
    auto* fbo = new (std::nothrow) FrameBuffer();
    if (!fbo)
        return nullptr;
    if (!view) {
        delete fbo;
        return nullptr;
    }
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    fbo->_fbo = static_cast<GLuint>(binding);
    const Size& frame = view->getFrameSize();
    // The fraction is dropped (640.9 gives 640). Negative sizes become 0, because converting a
    // negative float to unsigned is undefined.
    fbo->_width = frame.width > 0.0f ? static_cast<unsigned int>(frame.width) : 0;
    fbo->_height = frame.height > 0.0f ? static_cast<unsigned int>(frame.height) : 0;
    // Makes the attach functions ignore this object and keeps the destructor from deleting the
    // view's framebuffer.
    fbo->_isDefault = true;
    fbo->autorelease();
    s_defaultFBO = fbo;
    return fbo;
}

void FrameBuffer::clearAllFBOs()
{
    // A copy: nothing here should make or drop frame buffers, but the list
    // must not be walked while it could change.
    const std::vector<FrameBuffer*> list = frameBuffers();
    for (FrameBuffer* fbo : list)
        fbo->clearOwnBuffers();
}

FrameBuffer::FrameBuffer()
{
    frameBuffers().push_back(this);
}

FrameBuffer::~FrameBuffer()
{
    if (_renderTarget)
        _renderTarget->release();
    if (_depthStencilTarget)
        _depthStencilTarget->release();
    // The default frame buffer's name belongs to the view.
    if (!_isDefault && _fbo)
        glDeleteFramebuffers(1, &_fbo);
    auto& list = frameBuffers();
    // Erase-remove keeps the others in order of construction, which is also the order of clearing.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (s_defaultFBO == this)
        s_defaultFBO = nullptr;
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height)
{
    _fid = fid;
    _width = width;
    _height = height;
    glGenFramebuffers(1, &_fbo);
    // Name 0 is GL's own default framebuffer, so it cannot stand for a new one.
    return _fbo != 0;
}

void FrameBuffer::attachRenderTarget(RenderTargetBase* target)
{
    if (_isDefault || target == _renderTarget)
        return;
    // The new target is retained before the old one is released, so it survives even if the old
    // one held the last reference to it.
    if (target)
        target->retain();
    if (_renderTarget)
        _renderTarget->release();
    _renderTarget = target;
    _attachmentsDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetRenderBuffer* target)
{
    if (_isDefault || target == _depthStencilTarget)
        return;
    if (target)
        target->retain();
    if (_depthStencilTarget)
        _depthStencilTarget->release();
    _depthStencilTarget = target;
    // The attachment itself is made in bindForDrawing, where this framebuffer is bound; the GL
    // attach calls act on the bound one.
    _attachmentsDirty = true;
}

void FrameBuffer::bindForDrawing()
{
    // There is one slot for the previous binding, so calls on the same frame buffer must not nest.
    // A second bindForDrawing before bindPrevious would record this framebuffer's own name and
    // lose the outer one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (_attachmentsDirty && !_isDefault) {
        if (_renderTarget && _renderTarget->getType() == RenderTargetBase::Type::Texture) {
            Texture2D* texture = _renderTarget->getTexture();
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   texture ? texture->getName() : 0, 0);
        } else {
            // Also taken without a target: attaching renderbuffer 0 detaches whatever colour
            // attachment was there.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      _renderTarget ? _renderTarget->getBuffer() : 0);
        }
        const GLuint depthStencil = _depthStencilTarget ? _depthStencilTarget->getBuffer() : 0;
        // Core ES 2 has no combined depth-stencil attachment point, so the one packed renderbuffer
        // goes to both; 0 detaches both.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        _attachmentsDirty = false;
    }
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::bindPrevious()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFBO));
}

// Only the framebuffer binding is put back: the GL clear colour, depth and stencil keep this
// object's values. Do not call it between bindForDrawing and bindPrevious on the same object,
// since it overwrites the recorded binding.
void FrameBuffer::clearOwnBuffers()
{
    bindForDrawing();
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    bindPrevious();
}

}  // namespace experimental
}  // namespace gx
