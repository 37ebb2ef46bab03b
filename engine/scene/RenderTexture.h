// A node that draws other nodes into a texture of its own.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"

namespace gx {

class Sprite;

// Owns an off-screen frame buffer whose colour target is a texture, with an
// optional depth (and stencil) buffer, and a sprite that shows the texture
// (flipped vertically, so that what was captured shows upright).
//
// Whatever is visited between beginCapture and endCapture is drawn into the
// texture instead of the screen. Both run on the main thread during a visit
// or an update; the GL work happens later, when the renderer draws the
// capture's own render group. Every begin needs its end in the same frame;
// captures may nest, each with its own end.
//
// Unless the matrix is kept, a capture draws with a projection that maps
// the window onto the texture: node coordinates in points from 0 to the
// texture's size fill it.
//
// Main thread only.
class RenderTexture : public Node {
public:
    // A render texture of width x height points with colour pixels of
    // `format` and, when `depthStencilFormat` is not 0, a depth buffer of
    // that GL internal format (GL_DEPTH24_STENCIL8_OES: also the stencil
    // buffer). Autoreleased; null when it cannot be made.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);

    ~RenderTexture() override;

    // False for an empty size and when memory, the texture or the sprite
    // cannot be had.
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // The sprite that shows the texture (a child of the node).
    Sprite* getDisplaySprite() const { return _sprite; }
    // Retains the new sprite and releases the old one.
    void setDisplaySprite(Sprite* sprite);

    // The colour target.
    Texture2D* getTexture() const { return _texture; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }

    // Starts a capture: what is visited until endCapture goes into the
    // texture.
    virtual void beginCapture();
    // The same, clearing the colour first.
    virtual void beginCaptureWithClear(float r, float g, float b, float a);
    // The same, clearing colour and depth.
    virtual void beginCaptureWithClear(float r, float g, float b, float a, float depthValue);
    // The same, clearing colour, depth and stencil.
    virtual void beginCaptureWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Ends the capture begun last.
    virtual void endCapture();
    // Clears the texture's depth buffer to `depthValue`.
    virtual void clearDepthValue(float depthValue);
    // Clears the texture's stencil buffer to `stencilValue`.
    virtual void clearStencilValue(int stencilValue);
    // The general form: clears what `flags` (GL_COLOR_BUFFER_BIT,
    // GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT) name, with these values.
    virtual void beginCaptureWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                       GLbitfield flags);

    // With auto draw, every visit captures the node's other children
    // (after a clear of the clear flags). The sprite is drawn before the
    // capture of the same frame: it shows the capture of the frame before.
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    bool isAutoDraw() const { return _autoDraw; }
    // What an automatic capture clears, and with what.
    void setClearFlags(GLbitfield flags) { _clearFlags = flags; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    int getClearStencil() const { return _clearStencil; }
    // When set, captures draw with the director's matrices as they are.
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    bool isKeepMatrix() const { return _keepMatrix; }

    // Visits the sprite, then (with auto draw) captures the other children.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

protected:
    RenderTexture();

    // The commands and matrices of one capture. Each capture of a frame has
    // its own, so that nested and repeated captures keep theirs.
    struct Capture {
        GroupCommand groupCommand;
        CustomCommand beginCommand;
        CustomCommand clearCommand;
        CustomCommand endCommand;
        Mat4 captureProjection;
        Mat4 captureModelView;
        Mat4 savedProjection;
        Mat4 savedModelView;
        GLint savedFrameBuffer = 0;
        GLint savedViewport[4] = {0, 0, 0, 0};
        Color4F clearColor;
        float clearDepth = 0.0f;
        int clearStencil = 0;
        GLbitfield clearFlags = 0;
        // Between beginCapture and endCapture.
        bool open = false;
        // Queued and not yet drawn; `frame` tells when it was queued.
        bool pending = false;
        unsigned int frame = 0;
    };

    // A capture free for reuse (not open, not waiting to be drawn).
    Capture* takeCapture();
    // The director's projection multiplied by the window-to-texture map.
    void applyTextureProjection();
    // Queues a clear of `flags` with the stored values into `capture`.
    void queueClear(Capture* capture, GLbitfield flags);

    // Render-time bodies of the commands.
    void onBegin(Capture* capture);
    void onEnd(Capture* capture);
    void onClear(Capture* capture);

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLuint _stencilRenderBuffer = 0;
    Texture2D* _texture = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;

    std::vector<std::unique_ptr<Capture>> _captures;
    // The captures begun and not yet ended, innermost last.
    std::vector<Capture*> _openCaptures;
};

}  // namespace gx
