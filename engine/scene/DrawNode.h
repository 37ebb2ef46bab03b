// A node that draws flat-coloured lines and polygons built up by calls.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace gx {

// Keeps three growing vertex buffers (triangles, points, lines) of 20-byte
// V2F_C4B_T2F records until clear() empties them. Each buffer has its own GL
// buffer (and vertex-array object where supported) and its own custom
// command; a buffer is uploaded to the GPU only after it changed, and each
// kind is drawn with one draw call.
//
// Triangle vertices carry in their texture coordinates the edge normal used
// by the program to smooth outlines; lines carry (0, 0).
//
// Main (GL) thread only.
class DrawNode : public Node {
public:
    // Vertices the buffers make room for at init.
    static constexpr int INITIAL_TRIANGLE_CAPACITY = 512;
    static constexpr int INITIAL_POINT_CAPACITY = 64;
    static constexpr int INITIAL_LINE_CAPACITY = 256;

    // An autoreleased, empty draw node whose lines are `defaultLineWidth`
    // wide (also after clear), or null.
    static DrawNode* create(float defaultLineWidth = 2.0f);

    ~DrawNode() override;

    bool init() override;

    // Appends a line from `from` to `to`.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);

    // Appends the polygon `verts[0 .. count-1]` filled as a fan from the
    // first point, and, when `borderWidth` > 0 and the border is not fully
    // transparent, an outline extruded `borderWidth` to both sides of each
    // edge. The fill needs at least 3 points, the outline at least 2; other
    // calls draw nothing and are logged.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);

    // Empties the three buffers (their room stays) and restores the default
    // line width.
    void clear();

    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Queues one command per non-empty buffer: triangles, points, lines.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // The render-time bodies of the three commands.
    virtual void onDrawTriangles(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void onDrawLines(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void onDrawPoints(Renderer* renderer, const Mat4& transform, uint32_t flags);

protected:
    explicit DrawNode(float defaultLineWidth);

    // One of the three vertex buffers.
    struct Buffer {
        GLuint vao = 0;
        GLuint vbo = 0;
        int capacity = 0;
        int count = 0;
        V2F_C4B_T2F* vertices = nullptr;
        bool dirty = false;
        CustomCommand command;
    };

    // Makes room for `n` more vertices: when capacity < count + n the
    // capacity grows by max(capacity, n). False (nothing changed) when the
    // size is out of range or memory runs out.
    static bool ensureCapacity(Buffer& buffer, int64_t n);
    // Creates the buffer's GL objects and uploads its whole capacity.
    static void setupBuffer(Buffer& buffer);
    // Binds the buffer for drawing, uploading it first when dirty.
    static void bindForDraw(Buffer& buffer);
    // Draws the bound buffer and counts the call.
    static void drawBuffer(Buffer& buffer, GLenum mode, Renderer* renderer);

    // Queues `buffer`'s command with `body` as its render-time call.
    void queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags,
               void (DrawNode::*body)(Renderer*, const Mat4&, uint32_t));

    Buffer _triangles;
    Buffer _points;
    Buffer _lines;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    float _lineWidth = 0.0f;
    float _defaultLineWidth = 0.0f;
};

}  // namespace gx
