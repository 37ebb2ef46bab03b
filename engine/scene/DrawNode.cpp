/*
 * Collects coloured vertices in CPU arrays and draws them later with GL. The drawing calls append
 * to an array and mark it dirty; draw() queues a command for each non-empty array, and when that
 * command runs, its onDraw body sets up program and blending, uploads the array if dirty and
 * issues one draw call. Colours are fixed when a vertex is appended, while opacity, blending, line
 * width and vertex count are read when the command runs. init() has to succeed first, because it
 * creates the GL buffers.
 */
#include "scene/DrawNode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/Log.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

constexpr GLsizei kStride = sizeof(V2F_C4B_T2F);
static_assert(kStride == 20, "a draw-node vertex is 20 bytes");

// Room for vertices beyond this would overflow the byte sizes handed to GL.
constexpr int64_t kMaxVertices = INT_MAX / kStride;

// Antiparallel neighbouring edges (a 180-degree spike, or the two edges of a
// two-point outline) make the mitre offset 0 / 0; below this denominator the
// vertex takes its outgoing edge normal instead.
constexpr float kMinMitreDenominator = 1e-6f;

// Position, colour and texture coordinates of the bound vertex buffer.
void describeAttributes()
{
    // With a vertex buffer bound, GL takes the last argument as a byte offset into that buffer, so
    // the right one must be bound before this call.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    // GL_TRUE makes GL scale the colour bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

void uploadWhole(const V2F_C4B_T2F* vertices, int capacity)
{
    // Sizes the GL storage by capacity, not count, so it grows along with the array; the unused
    // tail is sent too.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity) * kStride, vertices, GL_STREAM_DRAW);
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord)
{
    V2F_C4B_T2F v;
    v.vertices = position;
    v.colors = color;
    v.texCoords = Tex2F(texCoord.x, texCoord.y);
    return v;
}

}  // namespace

DrawNode* DrawNode::create(float defaultLineWidth)
{
    auto* node = new (std::nothrow) DrawNode(defaultLineWidth);
    return autoreleasedOrNull(node, node && node->init());
}

DrawNode::DrawNode(float defaultLineWidth) : _lineWidth(defaultLineWidth), _defaultLineWidth(defaultLineWidth) {}

DrawNode::~DrawNode()
{
    const bool vao = GLExt::hasVertexArrayObject();
    for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
        std::free(buffer->vertices);
        buffer->vertices = nullptr;
        if (buffer->vbo)
            glDeleteBuffers(1, &buffer->vbo);
        if (buffer->vao && vao) {
            // Unbound first, so that the vertex array being deleted is not the current one.
            GL::bindVAO(0);
            GLExt::deleteVertexArraysOES(1, &buffer->vao);
        }
    }
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The arrays come before the GL objects because setupBuffer uploads each one at its full
    // capacity. If this fails, the destructor frees what was allocated and skips the GL ids, which
    // are still 0.
    if (!ensureCapacity(_triangles, INITIAL_TRIANGLE_CAPACITY) || !ensureCapacity(_points, INITIAL_POINT_CAPACITY) ||
        !ensureCapacity(_lines, INITIAL_LINE_CAPACITY))
        return false;

    for (Buffer* buffer : {&_triangles, &_points, &_lines})
        setupBuffer(*buffer);

    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    return true;
}

bool DrawNode::ensureCapacity(Buffer& buffer, int64_t n)
{
    // Added in 64 bits, so the sum cannot wrap before it is compared with the limit.
    const int64_t needed = static_cast<int64_t>(buffer.count) + n;
    if (n < 0 || needed > kMaxVertices) {
        log("DrawNode: %lld more vertices do not fit in a buffer", static_cast<long long>(n));
        return false;
    }
    if (buffer.capacity >= needed)
        return true;

    // Doubles, or grows by n when n is larger. With capacity 512, count 500 and n = 30, 530 are
    // needed and the result is 1024. Because count never exceeds capacity, the sum covers the
    // need, and the cap does too, since a larger need was refused above.
    const int64_t capacity = std::min<int64_t>(buffer.capacity + std::max<int64_t>(buffer.capacity, n), kMaxVertices);
    // A failed realloc leaves the old block intact, so the result goes into a separate pointer and
    // the buffer stays usable. On the first call vertices is null and this acts as malloc.
    void* grown = std::realloc(buffer.vertices, static_cast<size_t>(capacity) * kStride);
    if (!grown) {
        log("DrawNode: out of memory for %lld vertices", static_cast<long long>(capacity));
        return false;
    }
    buffer.vertices = static_cast<V2F_C4B_T2F*>(grown);
    // Only the new part is cleared. uploadWhole reads the full capacity, so records not yet
    // written need defined contents.
    std::memset(static_cast<void*>(buffer.vertices + buffer.capacity), 0,
                static_cast<size_t>(capacity - buffer.capacity) * kStride);
    buffer.capacity = static_cast<int>(capacity);
    return true;
}

void DrawNode::setupBuffer(Buffer& buffer)
{
    const bool vao = GLExt::hasVertexArrayObject();
    if (vao) {
        GLExt::genVertexArraysOES(1, &buffer.vao);
        GL::bindVAO(buffer.vao);
    }
    glGenBuffers(1, &buffer.vbo);
    // Must precede describeAttributes: a vertex array object records the buffer that is bound when
    // each attribute pointer is set, as well as the enabled attributes. Drawing then only has to
    // bind the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    uploadWhole(buffer.vertices, buffer.capacity);
    if (vao) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        describeAttributes();
    }
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color)
{
    if (!ensureCapacity(_lines, 2))
        return;
    const Color4B c(color);
    // Computed after ensureCapacity, which may have moved the array.
    V2F_C4B_T2F* out = _lines.vertices + _lines.count;
    out[0] = vertex(from, c, Vec2::ZERO);
    out[1] = vertex(to, c, Vec2::ZERO);
    _lines.count += 2;
    _lines.dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    if (!verts || count < (outline ? 2 : 3)) {
        log("DrawNode: a polygon of %d points cannot be drawn%s", count, outline ? " with an outline" : "");
        return;
    }

    const int64_t fillVertices = 3 * static_cast<int64_t>(std::max(count - 2, 0));
    const int64_t outlineVertices = outline ? 6 * static_cast<int64_t>(count) : 0;
    const int64_t total = fillVertices + outlineVertices;
    // Four points with an outline need 3 * 2 = 6 fill and 6 * 4 = 24 border vertices, 30 in all;
    // two points need 0 + 12. Reserving the total once keeps `out` valid through both loops.
    if (!ensureCapacity(_triangles, total))
        return;

    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    const Color4B fill(fillColor);
    // Writes triangles 0-1-2, 0-2-3 and so on, which cover exactly the polygon when it is convex.
    // The fill goes in ahead of the border, and GL draws in buffer order, so the border ends up on
    // top.
    for (int i = 0; i + 2 < count; ++i) {
        *out++ = vertex(verts[0], fill, Vec2::ZERO);
        *out++ = vertex(verts[i + 1], fill, Vec2::ZERO);
        *out++ = vertex(verts[i + 2], fill, Vec2::ZERO);
    }

    if (outline) {
        struct Extrusion {
            Vec2 offset;
            Vec2 normal;
        };
        std::vector<Extrusion> extrude(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Vec2 a = verts[(i - 1 + count) % count];
            const Vec2 b = verts[i];
            const Vec2 c = verts[(i + 1) % count];
            const Vec2 nA = (b - a).getPerp().getNormalized();
            const Vec2 nB = (c - b).getPerp().getNormalized();
            const float denominator = nA.dot(nB) + 1.0f;
            // Moves the corner so that its distance to both edge lines is the same. For unit
            // normals (1, 0) and (0, 1) the denominator is 1 and the offset (1, 1), which a border
            // width of 3 turns into (3, 3). On a straight run the normals are equal and the offset
            // is (2n) / 2 = n. Sharper corners give longer offsets.
            extrude[i].offset = denominator < kMinMitreDenominator ? nB : (nA + nB) * (1.0f / denominator);
            extrude[i].normal = nB;
        }

        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 b = verts[i];
            const Vec2 c = verts[j];
            // Each edge becomes two triangles. Both of its ends use this edge's own normal,
            // negative on the inner side and positive on the outer, so the interpolated value
            // passes through zero between them.
            const Vec2 n0 = extrude[i].normal;
            const Vec2 inner0 = b - extrude[i].offset * borderWidth;
            const Vec2 outer0 = b + extrude[i].offset * borderWidth;
            const Vec2 inner1 = c - extrude[j].offset * borderWidth;
            const Vec2 outer1 = c + extrude[j].offset * borderWidth;

            *out++ = vertex(inner0, border, -n0);
            *out++ = vertex(inner1, border, -n0);
            *out++ = vertex(outer1, border, n0);

            *out++ = vertex(inner0, border, -n0);
            *out++ = vertex(outer0, border, n0);
            *out++ = vertex(outer1, border, n0);
        }
    }

    _triangles.count += static_cast<int>(total);
    _triangles.dirty = true;
}

void DrawNode::clear()
{
    _triangles.count = _points.count = _lines.count = 0;
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    _lineWidth = _defaultLineWidth;
}

void DrawNode::queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags,
                     void (DrawNode::*body)(Renderer*, const Mat4&, uint32_t))
{
    buffer.command.init(_globalZOrder, transform, flags);
    // The transform is captured by value, so the caller's matrix need not outlive this call.
    // Calling through the member pointer still dispatches virtually, so an overridden onDraw body
    // is the one that runs.
    buffer.command.func = [this, body, renderer, transform, flags]() { (this->*body)(renderer, transform, flags); };
    // The renderer gets the address of a command stored inside this node, so the node must stay
    // alive until the command has run.
    renderer->addCommand(&buffer.command);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    if (_triangles.count > 0)
        queue(_triangles, renderer, transform, flags, &DrawNode::onDrawTriangles);
    if (_points.count > 0)
        queue(_points, renderer, transform, flags, &DrawNode::onDrawPoints);
    if (_lines.count > 0)
        queue(_lines, renderer, transform, flags, &DrawNode::onDrawLines);
}

void DrawNode::bindForDraw(Buffer& buffer)
{
    if (buffer.dirty) {
        // The array-buffer binding is not part of a vertex array object, so the upload has to bind
        // the buffer itself on both paths.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        uploadWhole(buffer.vertices, buffer.capacity);
        buffer.dirty = false;
    }
    if (GLExt::hasVertexArrayObject() && buffer.vao) {
        GL::bindVAO(buffer.vao);
    } else {
        // Without a vertex array object the attribute pointers are context-wide state that other
        // drawing overwrites, so they are set again for every draw.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        describeAttributes();
    }
}

void DrawNode::drawBuffer(Buffer& buffer, GLenum mode, Renderer* renderer)
{
    glDrawArrays(mode, 0, buffer.count);
    // Leaves no buffer bound; otherwise later code that draws from client memory would have its
    // addresses taken as offsets into this one.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(buffer.count);
    }
}

void DrawNode::onDrawTriangles(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Triangles go through the node's own program state, so replacing that state affects them but
    // not lines and points, which fetch their programs from the cache.
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram())
        return;
    state->apply(transform);
    GLProgram* program = state->getGLProgram();
    // Passing opacity as a uniform means a change needs no new upload. A displayed opacity of 128
    // becomes about 0.502.
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"), _displayedOpacity / 255.0f);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    bindForDraw(_triangles);
    drawBuffer(_triangles, GL_TRIANGLES, renderer);
}

void DrawNode::onDrawLines(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program)
        return;
    // Comes before the uniform calls, because GL sets uniforms on the program currently in use.
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"), _displayedOpacity / 255.0f);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    bindForDraw(_lines);
    // The width is GL state rather than vertex data, so all lines in the buffer share the latest
    // value. OpenGL ES only guarantees a width of 1; wider lines depend on the device.
    glLineWidth(_lineWidth);
    drawBuffer(_lines, GL_LINES, renderer);
}

void DrawNode::onDrawPoints(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    // Returning here leaves the dirty flag set, so a later draw still uploads the points.
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"), _displayedOpacity / 255.0f);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    bindForDraw(_points);
    drawBuffer(_points, GL_POINTS, renderer);
}

}  // namespace gx
