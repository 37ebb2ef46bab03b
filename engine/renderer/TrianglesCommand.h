// A render command of indexed triangles that the renderer batches with its
// neighbours of the same material.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Types.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgramState;
class Texture2D;

// Consecutive triangles commands with equal material ids (texture, blend
// function and program state) are drawn with one glDrawElements after the
// renderer transformed their vertices into a shared buffer. Their programs
// therefore apply only the projection ("..._noMVP" programs).
class TrianglesCommand : public RenderCommand {
public:
    // The node's vertices and indices; the arrays stay the node's.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int32_t vertCount = 0;
        int32_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // An index count that is not a multiple of 3 is cut to the next lower
    // one. The material id is computed again only when the texture, the
    // blend function or the program state changed.
    void init(float globalOrder, GLuint textureName, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);
    // The same with the texture's GL name and its alpha companion.
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);

    // Binds the texture (and the alpha companion on unit 1), sets the blend
    // function and applies the program state with the command's matrix.
    void applyMaterial() const;

    uint32_t getMaterialId() const { return _materialId; }
    GLuint getTextureName() const { return _textureName; }
    GLuint getAlphaTextureName() const { return _alphaTextureName; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    int32_t getVertexCount() const { return _triangles.vertCount; }
    int32_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    const Mat4& getModelView() const { return _mv; }

    // The material id of a texture, blend function and program state:
    // XXH32 (seed 0) of a 24-byte record of the three.
    static uint32_t computeMaterialId(GLuint textureName, BlendFunc blendType, const GLProgramState* state);

protected:
    void generateMaterialId();
    // What both inits do, inline: a sprite inits its command at every frame.
    void set(float globalOrder, GLuint textureName, GLuint alphaTextureName, GLProgramState* glProgramState,
             BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags)
    {
        RenderCommand::init(globalOrder, modelView, flags);
        _triangles = triangles;
        if (_triangles.indexCount % 3 != 0)
            _triangles.indexCount -= _triangles.indexCount % 3;
        _mv = modelView;
        _alphaTextureName = alphaTextureName;
        if (_textureName != textureName || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
            _glProgramState != glProgramState) {
            _textureName = textureName;
            _blendType = blendType;
            _glProgramState = glProgramState;
            generateMaterialId();
        }
    }

    uint32_t _materialId = 0;
    GLuint _textureName = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    Triangles _triangles;
    Mat4 _mv;
    GLuint _alphaTextureName = 0;
};

}  // namespace gx
