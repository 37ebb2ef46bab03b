/*
 * Draws nodes into a texture through a framebuffer object and shows the result with a sprite.
 * initWithWidthAndHeight builds the texture, the framebuffer and the sprite. A capture then works
 * in two stages: beginCapture, queueClear and endCapture put commands into a renderer group of
 * their own, and onBegin, onClear and onEnd run when the renderer executes those commands. A
 * Capture record carries the matrices, clear values and saved GL state from one stage to the
 * other. Each beginCapture needs an endCapture, since the pair also pushes and pops the director's
 * matrix stacks and the renderer's group.
 */
#include "scene/RenderTexture.h"

#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <new>

#include "foundation/BigBuffer.h"
#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Utils.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"

namespace gx {

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    auto* renderTexture = new (std::nothrow) RenderTexture();
    return autoreleasedOrNull(renderTexture, renderTexture && renderTexture->initWithWidthAndHeight(
                                                                   width, height, format, depthStencilFormat));
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture()
{
    // The texture is not released here: initWithWidthAndHeight gave up its own reference once the
    // sprite held one. The checks let a half-initialized object be destroyed as well.
    if (_sprite)
        _sprite->release();
    if (_FBO)
        glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer)
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
    if (_stencilRenderBuffer)
        glDeleteRenderbuffers(1, &_stencilRenderBuffer);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat)
{
    if (width <= 0 || height <= 0) {
        log("RenderTexture: invalid size %d x %d", width, height);
        return false;
    }

    _rtTextureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    _fullRect = _rtTextureRect;
    const float scale = _director->getContentScaleFactor();
    // The size comes in points and GL wants pixels: 100 x 50 at a scale factor of 2 makes 200 x
    // 100 pixels. Fractions are cut off.
    const int pixelsWide = static_cast<int>(static_cast<float>(width) * scale);
    const int pixelsHigh = static_cast<int>(static_cast<float>(height) * scale);
    _fullviewPort = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    // Remembered because this can run while another framebuffer is bound, and the window's own
    // framebuffer need not be number 0 on every platform.
    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);

    Configuration* configuration = Configuration::getInstance();
    int powW = pixelsWide;
    int powH = pixelsHigh;
    // Without support for other sizes the texture is enlarged, 200 x 100 to 256 x 128, while the
    // content size passed to it below stays 200 x 100.
    if (!configuration->supportsNPOT()) {
        powW = static_cast<int>(nextPowerOfTwo(static_cast<unsigned int>(pixelsWide)));
        powH = static_cast<int>(nextPowerOfTwo(static_cast<unsigned int>(pixelsHigh)));
    }
    const int maxSize = configuration->getMaxTextureSize();
    // A scale factor below 1 can bring a side down to 0 pixels, as 1 * 0.5 does. A reported
    // maximum of 0 or less turns the upper limit off.
    if (powW <= 0 || powH <= 0 || (maxSize > 0 && (powW > maxSize || powH > maxSize))) {
        log("RenderTexture: a texture of %d x %d pixels is not possible here", powW, powH);
        return false;
    }

    // The texture starts cleared. The zeros come from a mapping of their own,
    // which reading does not even make resident, and which is gone again at
    // once.
    const int64_t dataLen = static_cast<int64_t>(powW) * powH * 4;
    // The length counts four bytes per pixel for each format, in 64 bits because 32768 x 32768 x 4
    // is already 4294967296, beyond a 32-bit int.
    const BigBuffer zeros(static_cast<size_t>(dataLen));
    if (!zeros.data())
        return false;
    _pixelFormat = format;

    auto* texture = new (std::nothrow) Texture2D();
    const bool made =
        texture && texture->initWithData(zeros.data(), dataLen, format, powW, powH,
                                         Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)));
    // Nothing has been bound or stored in _texture yet, so deleting the texture is all the undoing
    // needed; deleting null is harmless.
    if (!made) {
        delete texture;
        return false;
    }
    _texture = texture;

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    // A format of 0 means colour only, with no depth or stencil attachment.
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, powW, powH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        // This packed format holds depth and stencil in one renderbuffer, which is therefore
        // attached at both points and deleted once by the destructor.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
    }

    _texture->setAliasTexParameters();

    // Both bindings go back before the sprite is made, so that later drawing does not land in this
    // texture.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

    Sprite* sprite = Sprite::createWithTexture(_texture);
    // The sprite keeps the texture alive from here on.
    _texture->release();
    // The release above has already given up this object's reference, so the pointer must not stay
    // behind. The framebuffer and renderbuffer are left to the destructor.
    if (!sprite) {
        _texture = nullptr;
        return false;
    }
    setDisplaySprite(sprite);
    // GL stores a rendered image from the bottom row up, so without the flip the sprite would show
    // it upside down.
    _sprite->setVerticalFlip(true);
    // The captured colours are taken as already multiplied by their alpha; the sprite's opacity
    // then has to scale RGB too, or a fading sprite would stay too bright.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setOpacityModifyRGB(true);

    _autoDraw = false;
    // The child list holds the sprite in addition to the reference taken by setDisplaySprite. As a
    // child it is skipped in draw and visited directly by visit.
    addChild(_sprite);
    return true;
}

void RenderTexture::setDisplaySprite(Sprite* sprite)
{
    if (sprite == _sprite)
        return;
    // The new sprite is retained before the old one is released, in case the old one held the last
    // other reference to it. The list of children is not changed here.
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
}

// --- Captures ---

RenderTexture::Capture* RenderTexture::takeCapture()
{
    // Commands of an earlier frame were drawn or dropped by its render.
    const unsigned int frame = _director->getTotalFrames();
    // A record is passed over while it is open, or while it was begun in this frame and its onEnd
    // has not run. Two captures in frame 10 thus use two records; in frame 11 both are free again,
    // even if their commands were dropped.
    for (auto& capture : _captures) {
        if (capture->open || (capture->pending && capture->frame == frame))
            continue;
        capture->pending = false;
        return capture.get();
    }
    // Records are held by pointer, so growing the vector does not move them; queued callbacks and
    // _openCaptures keep their raw addresses.
    _captures.push_back(std::make_unique<Capture>());
    return _captures.back().get();
}

void RenderTexture::applyTextureProjection()
{
    // Setting the projection to its present value serves to start again from a plain matrix, so
    // that the scaling below does not pile up over repeated calls.
    _director->setProjection(_director->getProjection());

    const Size window = _director->getWinSizeInPixels();
    const Size texture = _texture->getContentSizeInPixels();
    // Written as a negated test so that not-a-number is turned away along with zero and negative
    // sizes, before any division.
    if (!(window.width > 0.0f && window.height > 0.0f && texture.width > 0.0f && texture.height > 0.0f))
        return;
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;

    Mat4 orthoMatrix;
    // Bounds of plus and minus 1 / ratio scale by the ratio: a 960 wide window and a 480 wide
    // texture give 2, bounds of -0.5 to 0.5, and a horizontal scale of 2 / (0.5 + 0.5) = 2.
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    _director->multiplyMatrix(Director::MatrixStackType::Projection, orthoMatrix);
}

void RenderTexture::beginCapture()
{
    Capture* capture = takeCapture();
    capture->open = true;
    capture->frame = _director->getTotalFrames();
    // Open captures form a stack, so nested ones are closed from the innermost outwards.
    _openCaptures.push_back(capture);

    _director->pushMatrix(Director::MatrixStackType::Projection);
    // Recorded before applyTextureProjection changes it: onBegin loads this matrix and applies the
    // texture projection itself at render time.
    capture->captureProjection = _director->getMatrix(Director::MatrixStackType::Projection);
    _director->pushMatrix(Director::MatrixStackType::ModelView);
    capture->captureModelView = _director->getMatrix(Director::MatrixStackType::ModelView);

    if (!_keepMatrix)
        applyTextureProjection();

    Renderer* renderer = _director->getRenderer();
    capture->groupCommand.init(_globalZOrder);
    // The group command goes into the current queue first; after pushGroup, further commands
    // collect in the group's queue until endCapture pops it.
    renderer->addCommand(&capture->groupCommand);
    renderer->pushGroup(capture->groupCommand.getRenderQueueId());

    capture->beginCommand.init(_globalZOrder);
    // The callback holds raw pointers to this object and the record, so both must last until the
    // renderer has run the group. Being added first, it binds the framebuffer ahead of the clear
    // and the nodes.
    capture->beginCommand.func = [this, capture] { onBegin(capture); };
    renderer->addCommand(&capture->beginCommand);
}

void RenderTexture::beginCaptureWithClear(float r, float g, float b, float a)
{
    // The depth and stencil values are placeholders here, as the flags name the colour buffer
    // alone, but they still overwrite the stored ones.
    beginCaptureWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginCaptureWithClear(float r, float g, float b, float a, float depthValue)
{
    beginCaptureWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginCaptureWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginCaptureWithClear(r, g, b, a, depthValue, stencilValue,
                          GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginCaptureWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                          GLbitfield flags)
{
    // Kept in members as well, because an automatic draw clears again with the values and flags
    // stored last.
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;

    beginCapture();
    // The clear has to follow beginCapture: only then is it queued behind onBegin and hits the
    // texture instead of whatever was bound before.
    queueClear(_openCaptures.back(), _clearFlags);
}

void RenderTexture::queueClear(Capture* capture, GLbitfield flags)
{
    // The values are copied into the record since the members may change before rendering:
    // clearDepthValue(1) and clearDepthValue(0) in one frame each clear with their own value.
    capture->clearColor = _clearColor;
    capture->clearDepth = _clearDepth;
    capture->clearStencil = _clearStencil;
    capture->clearFlags = flags;
    capture->clearCommand.init(_globalZOrder);
    capture->clearCommand.func = [this, capture] { onClear(capture); };
    _director->getRenderer()->addCommand(&capture->clearCommand);
}

void RenderTexture::endCapture()
{
    // Returning here also avoids popping matrices and a group that no beginCapture has pushed.
    if (_openCaptures.empty()) {
        log("RenderTexture::endCapture: no capture to end");
        return;
    }
    Capture* capture = _openCaptures.back();
    _openCaptures.pop_back();
    capture->open = false;
    // From now until onEnd the record counts as pending, which keeps takeCapture from handing it
    // out while its commands wait in the queue.
    capture->pending = true;

    Renderer* renderer = _director->getRenderer();
    capture->endCommand.init(_globalZOrder);
    capture->endCommand.func = [this, capture] { onEnd(capture); };
    // Added before popGroup so that it lands in the capture's group, behind the nodes drawn into
    // it.
    renderer->addCommand(&capture->endCommand);
    renderer->popGroup();

    _director->popMatrix(Director::MatrixStackType::Projection);
    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void RenderTexture::clearDepthValue(float depthValue)
{
    // An empty capture: nothing is drawn between begin and end, and the colour and stencil buffers
    // keep their content. The stored clear flags do not change either.
    _clearDepth = depthValue;
    beginCapture();
    queueClear(_openCaptures.back(), GL_DEPTH_BUFFER_BIT);
    endCapture();
}

void RenderTexture::clearStencilValue(int stencilValue)
{
    // Through a capture like the depth clear, so that it is the texture's
    // stencil buffer that is cleared, when the renderer draws.
    _clearStencil = stencilValue;
    beginCapture();
    queueClear(_openCaptures.back(), GL_STENCIL_BUFFER_BIT);
    endCapture();
}

// --- Render time ---

void RenderTexture::onBegin(Capture* capture)
{
    // The director's matrices at render time are not those of beginCapture, so the current ones
    // are set aside for onEnd and the recorded ones loaded.
    capture->savedProjection = _director->getMatrix(Director::MatrixStackType::Projection);
    _director->loadMatrix(Director::MatrixStackType::Projection, capture->captureProjection);
    capture->savedModelView = _director->getMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, capture->captureModelView);

    if (!_keepMatrix)
        applyTextureProjection();

    // Where the capture ends, the viewport of the pass comes back.
    glGetIntegerv(GL_VIEWPORT, capture->savedViewport);

    // Pixels per point, 200 / 100 = 2 for the earlier example. The two rectangles start out equal,
    // which gives an offset of 0; a difference of 10 points would move the viewport by 20 pixels.
    const float widthRatio = _fullviewPort.size.width / _fullRect.size.width;
    const float heightRatio = _fullviewPort.size.height / _fullRect.size.height;
    const float viewportX = (_fullRect.origin.x - _rtTextureRect.origin.x) * widthRatio;
    const float viewportY = (_fullRect.origin.y - _rtTextureRect.origin.y) * heightRatio;
    glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(_fullviewPort.size.width), static_cast<GLsizei>(_fullviewPort.size.height));

    // Asked for at render time rather than at beginCapture, so that a nested capture finds the
    // outer framebuffer here and onEnd returns to it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &capture->savedFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
}

void RenderTexture::onEnd(Capture* capture)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(capture->savedFrameBuffer));
    glViewport(capture->savedViewport[0], capture->savedViewport[1], capture->savedViewport[2],
               capture->savedViewport[3]);

    _director->loadMatrix(Director::MatrixStackType::Projection, capture->savedProjection);
    _director->loadMatrix(Director::MatrixStackType::ModelView, capture->savedModelView);
    // The commands have run, so takeCapture may reuse the record even within the same frame.
    capture->pending = false;
}

void RenderTexture::onClear(Capture* capture)
{
    // GL clear values are global state. For each buffer named in the flags the old value is saved,
    // replaced and put back after the clear; the state of the other buffers is not touched.
    const GLbitfield flags = capture->clearFlags;
    GLfloat oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat oldDepthClearValue = 0.0f;
    GLboolean oldDepthWrite = GL_FALSE;
    GLint oldStencilClearValue = 0;

    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(capture->clearColor.r, capture->clearColor.g, capture->clearColor.b, capture->clearColor.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
        glClearDepthf(capture->clearDepth);
        // glClear obeys the depth write mask, so with writes switched off by an earlier draw the
        // depth buffer would keep its content.
        glDepthMask(GL_TRUE);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(capture->clearStencil);
    }

    glClear(flags);

    if (flags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepthClearValue);
        glDepthMask(oldDepthWrite);
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(oldStencilClearValue);
}

// --- Visiting ---

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);

    // The children list is not walked here: the display sprite is visited directly, and other
    // children are reached through draw, and only when automatic drawing is on.
    if (_sprite)
        _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera())
        draw(renderer, _modelViewTransform, flags);

    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw)
        return;

    beginCapture();
    // Uses the flags stored by the last beginCaptureWithClear, together with the latest stored
    // clear values.
    queueClear(_openCaptures.back(), _clearFlags);

    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows the very texture being drawn into, and GL leaves the result undefined
        // when a texture is read and written at once.
        if (child != _sprite)
            child->visit(renderer, transform, flags);
    }

    endCapture();
}

}  // namespace gx
