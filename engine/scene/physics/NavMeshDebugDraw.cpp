/*
 * Gathers the lines and triangles that recastnavigation emits and draws them later with OpenGL.
 * Each begin, vertex, end run appends to one shared vertex array and ends by storing a primitive
 * with its range in that array, so a single vertex buffer serves all runs. draw only queues a
 * command; onDraw does the GL work when the renderer runs it and reads the arrays as they are at
 * that time. The drawer must therefore outlive the queued command.
 */
#include "scene/physics/NavMeshDebugDraw.h"

#include <cstddef>

#include "foundation/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace gx {

NavMeshDebugDraw::NavMeshDebugDraw() = default;

NavMeshDebugDraw::~NavMeshDebugDraw()
{
    if (_vbo)
        glDeleteBuffers(1, &_vbo);
    if (_program)
        _program->release();
}

void NavMeshDebugDraw::begin(duDebugDrawPrimitives prim, float size)
{
    // A begin inside an open run is ignored, so the vertices that follow join the run already
    // open.
    if (_open)
        return;
    _open = true;
    _quads = prim == DU_DRAW_QUADS;
    _pendingQuad.clear();
    _current = Primitive();
    switch (prim) {
    case DU_DRAW_LINES:
        _current.type = GL_LINES;
        break;
    case DU_DRAW_TRIS:
    case DU_DRAW_QUADS:
        _current.type = GL_TRIANGLES;
        break;
    default:
        // Other kinds, such as points, keep type 0: their vertices are still stored, but onDraw
        // skips the range.
        _current.type = 0;
        break;
    }
    _current.depthMask = _currentDepthMask;
    // The range is half open. A run of two quads after 4 line vertices gets start 4 and end 16, as
    // each quad is stored as 6 vertices, and draws 12.
    _current.start = static_cast<GLint>(_vertices.size());
    _current.size = size;
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color)
{
    const DebugVertex3D v = DebugVertex3D::fromPacked(x, y, z, color);
    _dirty = true;
    if (!_quads) {
        _vertices.push_back(v);
        return;
    }
    // Quads as two triangles: 0 1 2 and 0 2 3.
    _pendingQuad.push_back(v);
    if (_pendingQuad.size() == 4) {
        const DebugVertex3D* q = _pendingQuad.data();
        _vertices.insert(_vertices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        _pendingQuad.clear();
    }
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color)
{
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color, const float* /*uv*/)
{
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color, const float /*u*/,
                              const float /*v*/)
{
    vertex(x, y, z, color);
}

void NavMeshDebugDraw::end()
{
    if (!_open)
        return;
    _open = false;
    // An unfinished quad is dropped: 6 vertices in a quad run store one quad, and the last 2 are
    // not drawn.
    _pendingQuad.clear();
    _current.end = static_cast<GLint>(_vertices.size());
    _primitives.push_back(_current);
}

void NavMeshDebugDraw::clear()
{
    _vertices.clear();
    _primitives.clear();
    _pendingQuad.clear();
    _open = false;
    _dirty = true;
}

void NavMeshDebugDraw::draw(Renderer* renderer)
{
    if (!renderer)
        return;
    _customCommand.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    _customCommand.func = [this] { onDraw(); };
    renderer->addCommand(&_customCommand);
}

void NavMeshDebugDraw::onDraw()
{
    // The program is looked up at the first draw and, when none was found, again at the next.
    if (!_program) {
        if (GLProgramCache* cache = GLProgramCache::getInstance()) {
            _program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
            if (_program)
                _program->retain();
        }
    }
    if (!_program || _vertices.empty())
        return;
    if (!_vbo)
        glGenBuffers(1, &_vbo);

    _program->use();
    _program->setUniformsForBuiltins(Mat4::IDENTITY);

    // The attribute pointers below are offsets into the buffer bound at the time of the call, so
    // this bind has to come first.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                          reinterpret_cast<const void*>(offsetof(DebugVertex3D, x)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                          reinterpret_cast<const void*>(offsetof(DebugVertex3D, r)));
    // Unchanged vertices are not uploaded again, as the buffer keeps them between draws.
    if (_dirty) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(DebugVertex3D) * _vertices.size()),
                     _vertices.data(), GL_STATIC_DRAW);
        _dirty = false;
    }

    Renderer* renderer = Director::getInstance()->getRenderer();
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    for (const Primitive& primitive : _primitives) {
        if (primitive.type == 0 || primitive.end <= primitive.start)
            continue;
        glDepthMask(primitive.depthMask ? GL_TRUE : GL_FALSE);
        // The default state block is given the same value as GL, so that the two agree.
        if (defaults)
            defaults->setDepthWrite(primitive.depthMask);
        if (primitive.type == GL_LINES)
            glLineWidth(primitive.size);
        glDrawArrays(primitive.type, primitive.start, primitive.end - primitive.start);
        if (renderer) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(primitive.end - primitive.start);
        }
    }
    // Line width is global GL state, so it goes back to GL's initial value for whatever draws
    // lines next.
    glLineWidth(1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace gx
