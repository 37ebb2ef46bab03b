// Mesh buffers, vertex streams and the primitive command that draws them.
// Nothing in this system creates one; the renderer dispatches them all the
// same.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

#include "foundation/Types.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgramState;

// A GL vertex buffer and the size of one vertex in it.
struct MeshVertexBuffer {
    GLuint name = 0;
    int32_t bytesPerVertex = 0;
};

// A GL index buffer; index type 0 means 16-bit indices, anything else
// 32-bit.
struct MeshIndexBuffer {
    GLuint name = 0;
    int32_t indexType = 0;

    int32_t bytesPerIndex() const { return indexType == 0 ? 2 : 4; }
    GLenum glType() const { return indexType == 0 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }
};

// Vertex attributes read from mesh buffers, by attribute location.
class VertexStreams {
public:
    struct StreamAttribute {
        MeshVertexBuffer* buffer = nullptr;
        bool normalize = false;
        int32_t offset = 0;
        int32_t location = 0;
        GLenum type = GL_FLOAT;
        int32_t size = 0;
    };

    void setStream(const StreamAttribute& attribute) { _streams[attribute.location] = attribute; }
    const std::map<int32_t, StreamAttribute>& getStreams() const { return _streams; }

    // Enables exactly the streams' attributes and points each at its buffer.
    void apply() const;

private:
    std::map<int32_t, StreamAttribute> _streams;
};

// Vertex streams with optional indices: `count` vertices or indices from
// `start`.
class PrimitiveGeometry {
public:
    PrimitiveGeometry(VertexStreams* streams, MeshIndexBuffer* indices, int32_t start, int32_t count, GLenum mode)
        : _streams(streams), _indices(indices), _start(start), _count(count), _mode(mode)
    {
    }

    void draw() const;

    int32_t getCount() const { return _count; }

private:
    VertexStreams* _streams;
    MeshIndexBuffer* _indices;
    int32_t _start;
    int32_t _count;
    GLenum _mode;
};

class PrimitiveDrawCommand : public RenderCommand {
public:
    PrimitiveDrawCommand();
    ~PrimitiveDrawCommand() override;

    void init(float globalOrder, GLuint textureName, GLProgramState* glProgramState, BlendFunc blendType,
              PrimitiveGeometry* primitive, const Mat4& modelView, uint32_t flags);

    // Binds the texture and blend function, applies the program state and
    // draws the primitive, counting one batch.
    void execute() const;

private:
    GLuint _textureName = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    PrimitiveGeometry* _primitive = nullptr;
    Mat4 _mv;
};

}  // namespace gx
