// A render command that draws a texture atlas in one go (sprite batch
// nodes).
#pragma once

#include <GLES2/gl2.h>

#include "foundation/Types.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // The texture is the atlas's.
    void init(float globalOrder, GLProgram* program, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    // Uses the program with its built-ins for the command's matrix, binds
    // the texture and the blend function and draws the atlas's quads.
    void execute();

    GLuint getTextureName() const { return _textureID; }
    GLProgram* getGLProgram() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace gx
