// GL frame buffers with their own clear values, and the render targets that
// can be attached to them.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/Types.h"

namespace gx {

class GLView;
class Texture2D;

namespace experimental {

// What a frame buffer draws into: a texture or a renderbuffer.
class RenderTargetBase : public Ref {
public:
    enum class Type : int32_t {
        RenderBuffer = 0,
        Texture = 1,
    };

    Type getType() const { return _type; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    // The texture of a texture target; null otherwise.
    virtual Texture2D* getTexture() const { return nullptr; }
    // The GL renderbuffer of a renderbuffer target; 0 otherwise.
    virtual GLuint getBuffer() const { return 0; }

protected:
    RenderTargetBase(Type type, unsigned int width, unsigned int height)
        : _type(type), _width(width), _height(height)
    {
    }

    Type _type;
    unsigned int _width;
    unsigned int _height;
};

// A texture (retained) as the colour target.
class RenderTarget : public RenderTargetBase {
public:
    // Autoreleased; null for a null texture.
    static RenderTarget* create(Texture2D* texture);
    ~RenderTarget() override;

    Texture2D* getTexture() const override { return _texture; }

protected:
    explicit RenderTarget(Texture2D* texture);

    Texture2D* _texture;
};

// A GL renderbuffer of its own, as the colour target (GL_RGBA4, GL_RGB565,
// GL_RGB5_A1) or as the depth-stencil target (GL_DEPTH24_STENCIL8_OES).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    // Autoreleased; null when the size is zero or no renderbuffer can be
    // made.
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height, GLenum format);
    ~RenderTargetRenderBuffer() override;

    GLuint getBuffer() const override { return _buffer; }
    GLenum getFormat() const { return _format; }

protected:
    RenderTargetRenderBuffer(unsigned int width, unsigned int height, GLenum format);
    bool init();

    GLenum _format;
    GLuint _buffer = 0;
};

// A GL framebuffer with its clear colour, depth and stencil. Every frame
// buffer registers itself while it lives; the director clears all of them
// each frame. The default frame buffer stands for the framebuffer of the GL
// view (whatever was bound when the view was handed to the director) and is
// not owned: it is never deleted from GL. Main (GL) thread only.
class FrameBuffer : public Ref {
public:
    // A new frame buffer with a GL framebuffer of its own and no targets,
    // autoreleased; null when GL gives no framebuffer. `fid` is the high
    // byte of the render order of the cameras that draw into it.
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    // The default frame buffer, made on the first call with a view: it
    // takes the current GL_FRAMEBUFFER_BINDING and the view's frame size.
    // It is autoreleased; the director keeps it. Null without a view.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);

    // clearOwnBuffers on every frame buffer, in the order they were
    // registered. The director calls it every frame, right after the
    // renderer's clear.
    static void clearAllFBOs();

    ~FrameBuffer() override;

    // Records the current binding and binds this frame buffer; attaches the
    // targets first when they changed (not for the default frame buffer).
    void bindForDrawing();
    // Binds the framebuffer recorded by bindForDrawing.
    void bindPrevious();
    // Clears colour, depth and stencil to this frame buffer's values; the
    // binding is restored afterwards.
    void clearOwnBuffers();

    // The colour target (retained; null detaches).
    void attachRenderTarget(RenderTargetBase* target);
    RenderTargetBase* getRenderTarget() const { return _renderTarget; }
    // The depth-stencil renderbuffer (retained; null detaches).
    void attachDepthStencilTarget(RenderTargetRenderBuffer* target);
    RenderTargetRenderBuffer* getDepthStencilTarget() const { return _depthStencilTarget; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(uint8_t stencil) { _clearStencil = stencil; }
    uint8_t getClearStencil() const { return _clearStencil; }

    GLuint getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }

protected:
    FrameBuffer();
    bool init(uint8_t fid, unsigned int width, unsigned int height);

    GLuint _fbo = 0;
    GLint _previousFBO = 0;
    bool _attachmentsDirty = true;
    uint8_t _fid = 0;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float _clearDepth = 1.0f;
    uint8_t _clearStencil = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    RenderTargetBase* _renderTarget = nullptr;
    RenderTargetRenderBuffer* _depthStencilTarget = nullptr;
    bool _isDefault = false;
};

}  // namespace experimental
}  // namespace gx
