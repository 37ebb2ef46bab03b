/*
 * Collects the lines that Bullet's debug drawing reports and draws them in one GL call. drawLine
 * and drawContactPoint append vertex pairs to a buffer that grows until clear. draw only queues a
 * command, and onDraw later creates the GL objects if needed, uploads the buffer when it has
 * changed and draws it. The drawer must stay alive until the renderer has run that command.
 */
#include "scene/physics/Physics3DDebugDrawer.h"

#include <cstddef>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

// The casts matter when Bullet is built with double precision, where btScalar is a double.
// Bullet's colour is used without an alpha, so lines are opaque.
DebugVertex3D toVertex(const btVector3& position, const btVector3& color)
{
    DebugVertex3D v;
    v.x = static_cast<float>(position.x());
    v.y = static_cast<float>(position.y());
    v.z = static_cast<float>(position.z());
    v.r = static_cast<float>(color.x());
    v.g = static_cast<float>(color.y());
    v.b = static_cast<float>(color.z());
    v.a = 1.0f;
    return v;
}

// The vertex buffer must be bound before this call, because the pointers are offsets into it. It
// is needed at each draw only where there is no vertex array object to remember the layout.
void setVertexAttributes()
{
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                          reinterpret_cast<const void*>(offsetof(DebugVertex3D, x)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                          reinterpret_cast<const void*>(offsetof(DebugVertex3D, r)));
}

}  // namespace

Physics3DDebugDrawer::Physics3DDebugDrawer()
{
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

Physics3DDebugDrawer::~Physics3DDebugDrawer()
{
    // The array is unbound first, so that the one being deleted is not the current one.
    if (_vao && GLExt::deleteVertexArraysOES) {
        GL::bindVAO(0);
        GLExt::deleteVertexArraysOES(1, &_vao);
    }
    if (_vbo)
        glDeleteBuffers(1, &_vbo);
    if (_program)
        _program->release();
}

void Physics3DDebugDrawer::ensureBuffers()
{
    // The program is looked up apart from the buffers, so a lookup that found nothing is repeated
    // at the next draw even though the buffers exist by then.
    if (!_program) {
        if (GLProgramCache* cache = GLProgramCache::getInstance()) {
            _program = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
            if (_program)
                _program->retain();
        }
    }
    if (_vbo)
        return;
    glGenBuffers(1, &_vbo);
    if (GLExt::hasVertexArrayObject()) {
        GLExt::genVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
        // The vertex array object records the enabled attributes and, with each pointer, the
        // buffer bound at that moment. The buffer is therefore bound before the pointers are set,
        // and onDraw later needs only to bind the array.
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                              reinterpret_cast<const void*>(offsetof(DebugVertex3D, x)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(DebugVertex3D),
                              reinterpret_cast<const void*>(offsetof(DebugVertex3D, r)));
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // A new buffer has no storage yet, so the next draw has to upload.
    _dirty = true;
}

void Physics3DDebugDrawer::draw(Renderer* renderer)
{
    if (!renderer)
        return;
    _customCommand.init(0.0f, Mat4::IDENTITY, 0);
    _customCommand.func = [this] { onDraw(); };
    renderer->addCommand(&_customCommand);
}

void Physics3DDebugDrawer::onDraw()
{
    ensureBuffers();
    if (!_program || _buffer.empty())
        return;
    _program->use();
    // Bullet reports lines in world coordinates, so no model transform is applied.
    _program->setUniformsForBuiltins(Mat4::IDENTITY);

    // Lines behind nearer geometry are hidden. The default state block is told as well, both here
    // and when the test is switched off after drawing, so that it matches GL.
    glEnable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState())
        defaults->setDepthTest(true);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Drawing again without new lines reuses what the buffer already holds.
    if (_dirty) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(DebugVertex3D) * _buffer.size()),
                     _buffer.data(), GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao)
        GL::bindVAO(_vao);
    else
        setVertexAttributes();

    // The count is in vertices, two for each line: 3 lines draw 6.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_buffer.size()));

    if (_vao)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<int64_t>(_buffer.size()));
    }

    glDisable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState())
        defaults->setDepthTest(false);
    RenderState::StateBlock::restore(0);
}

void Physics3DDebugDrawer::clear()
{
    _buffer.clear();
    // With nothing collected, onDraw returns before the upload, so the flag stays set until there
    // are lines to send.
    _dirty = true;
}

void Physics3DDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    _buffer.push_back(toVertex(from, color));
    _buffer.push_back(toVertex(to, color));
    _dirty = true;
}

void Physics3DDebugDrawer::drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance,
                                            int /*lifeTime*/, const btVector3& color)
{
    // The line runs from the contact along the normal for the given distance: from (0, 0, 0) with
    // normal (0, 1, 0) and distance 0.5 it ends at (0, 0.5, 0). A negative distance, which Bullet
    // reports for overlapping shapes, makes it point the other way. The life time is not used; the
    // line stays until clear.
    drawLine(pointOnB, pointOnB + normalOnB * distance, color);
}

void Physics3DDebugDrawer::reportErrorWarning(const char* warningString)
{
    // The text is passed as an argument and not as the format, so percent signs in it are printed
    // as they are.
    log("physics: %s", warningString ? warningString : "");
}

// Text is not drawn, but btIDebugDraw declares this method pure virtual, so the class needs a body
// for it.
void Physics3DDebugDrawer::draw3dText(const btVector3& /*location*/, const char* /*textString*/) {}

}  // namespace gx
