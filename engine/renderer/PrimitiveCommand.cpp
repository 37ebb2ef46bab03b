/*
 * Draws geometry whose vertex attributes may come from several buffers. The command's execute sets
 * texture, blend function and program state; the geometry then applies its streams and issues an
 * indexed or plain draw, leaving both buffer bindings at 0. Program state, streams, buffers and
 * geometry are held by plain pointer, so the caller must keep them alive until the draw.
 */
#include "renderer/PrimitiveCommand.h"

#include "foundation/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

void VertexStreams::apply() const
{
    uint32_t flags = 0;
    for (const auto& entry : _streams) {
        if (entry.first >= 0 && entry.first < 32)
            flags |= 1u << entry.first;
    }
    GL::enableVertexAttribs(flags);

    GLuint previous = 0;
    bool first = true;
    for (const auto& entry : _streams) {
        const StreamAttribute& stream = entry.second;
        if (!stream.buffer)
            continue;
        // Streams are walked in order of location, and a buffer is bound only when it differs from
        // the last: buffers 7, 7 and 9 take two binds. The flag forces the initial bind even for
        // buffer name 0, which equals the starting value of previous.
        if (first || stream.buffer->name != previous) {
            glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->name);
            previous = stream.buffer->name;
            first = false;
        }
        glVertexAttribPointer(static_cast<GLuint>(stream.location), stream.size, stream.type,
                              stream.normalize ? GL_TRUE : GL_FALSE, stream.buffer->bytesPerVertex,
                              reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(stream.offset)));
    }
}

void PrimitiveGeometry::draw() const
{
    if (!_streams)
        return;
    _streams->apply();
    if (_indices) {
        // Bound after the streams: enableVertexAttribs switches to vertex array 0, and the
        // index-buffer binding belongs to the current vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->name);
        // GL wants bytes here: start 6 is offset 12 with 16-bit indices and 24 with 32-bit ones.
        const intptr_t offset = static_cast<intptr_t>(_start) * _indices->bytesPerIndex();
        glDrawElements(_mode, _count, _indices->glType(), reinterpret_cast<const GLvoid*>(offset));
    } else {
        glDrawArrays(_mode, _start, _count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

PrimitiveDrawCommand::PrimitiveDrawCommand()
{
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveDrawCommand::~PrimitiveDrawCommand() = default;

void PrimitiveDrawCommand::init(float globalOrder, GLuint textureName, GLProgramState* glProgramState,
                                BlendFunc blendType, PrimitiveGeometry* primitive, const Mat4& modelView,
                                uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    _textureName = textureName;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = modelView;
}

void PrimitiveDrawCommand::execute() const
{
    GL::bindTexture2D(_textureName);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
    // Texture, blend function and program state are set even when there is no primitive to draw.
    if (!_primitive)
        return;
    _primitive->draw();
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

}  // namespace gx
