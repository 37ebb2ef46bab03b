// One linked OpenGL ES 2.0 shader program with the engine's built-in
// uniforms, standard attribute locations and value-skipping uniform setters.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/Ref.h"

namespace gx {

class Director;
class Mat4;

// A program's active uniform as the driver reports it.
struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// A program's active vertex attribute as the driver reports it.
struct VertexAttrib {
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// Compiles the two shader stages with a common prologue that declares the
// built-in uniforms (GX_*), binds the standard attribute names to fixed
// locations, records the active attributes and uniforms, and sets the
// built-in uniforms before each draw. Setters skip the GL call when the value
// is unchanged. Main (GL) thread only.
class GLProgram : public Ref {
public:
    // Indices of the built-in uniforms.
    enum {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Standard attribute locations, bound before every link.
    enum {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_TANGENT,
        VERTEX_ATTRIB_BINORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Bits of the uses-flags: which built-in uniforms the program has.
    enum : uint32_t {
        USES_TIME = 1u << 0,
        USES_NORMAL = 1u << 1,
        USES_MVP = 1u << 2,
        USES_MULTIVIEW_MVP = 1u << 3,
        USES_MV = 1u << 4,
        USES_P = 1u << 5,
        USES_MULTIVIEW_P = 1u << 6,
        USES_RANDOM = 1u << 7,
    };

    // Keys of the built-in programs in the program cache, by type 0 to 34.
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
    static constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
    static constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
    static constexpr const char* SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE = "Shader3DSkinPositionBumpedNormalTexture";
    static constexpr const char* SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
    static constexpr const char* SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
    static constexpr const char* SHADER_3D_SKYBOX = "Shader3DSkybox";
    static constexpr const char* SHADER_3D_TERRAIN = "Shader3DTerrain";
    static constexpr const char* SHADER_CAMERA_CLEAR = "ShaderCameraClear";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP = "#ShaderETC1ASPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
    static constexpr const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP = "#ShaderETC1ASPositionTextureGray_noMVP";
    static constexpr const char* SHADER_LAYER_RADIAL_GRADIENT = "ShaderLayerRadialGradient";

    // Names of the built-in uniforms, by index.
    static const char* const UNIFORM_NAMES[UNIFORM_MAX];
    // Names of the vertex attributes, by location (the first seven are
    // bound before every link).
    static const char* const ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX];
    // The declarations of the built-in uniforms put before every shader.
    static const char* const BUILTIN_UNIFORM_DECLARATIONS;

    GLProgram();
    ~GLProgram() override;

    // Creates the program and compiles and attaches the given stages (a
    // null source skips that stage). `headers` replaces the default
    // precision prologue when not empty; `defines` is a ";"-separated list
    // of names to #define. False when a stage does not compile; the
    // compiler's log is then in getShaderLog().
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    bool initWithSources(const char* vertexSource, const char* fragmentSource, const std::string& defines);
    bool initWithSources(const char* vertexSource, const char* fragmentSource, const std::string& headers,
                         const std::string& defines);

    // Binds the standard attributes and links. On success records the active
    // attributes and uniforms and deletes the shaders; on failure deletes
    // the program (its name becomes 0; the linker's log is in
    // getProgramLog()).
    bool link();
    // Looks up the built-in uniforms after a successful link and fixes the
    // samplers GX_Texture0..3 to units 0..3.
    void lookUpBuiltinUniforms();
    // Makes the program current (through the GL state cache).
    void use();

    GLint getUniformLocation(const char* name) const;
    GLint getUniformLocation(const std::string& name) const { return getUniformLocation(name.c_str()); }
    void bindAttributeLocation(const char* name, GLuint location);
    void bindAttributeLocation(const std::string& name, GLuint location)
    {
        bindAttributeLocation(name.c_str(), location);
    }
    GLint getAttribLocation(const char* name) const;

    // The recorded records, or null.
    Uniform* findUniform(const std::string& name);
    VertexAttrib* findAttribute(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getAttributes() const { return _vertexAttribs; }

    // The value-skipping setters: each issues its GL call only when the
    // bytes differ from what was last set at that location (never for -1).
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Sets the built-in uniforms the program has from the director's
    // matrices (with `modelView` as the model-view matrix), time and random
    // values. Without argument the top of the director's model-view stack is
    // used.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Zeroes the GL names and built-in locations and drops the cached
    // values, without deleting anything in GL.
    void forgetGLObjects();
    // Deletes the program and any shaders in GL, then forgets them.
    void deleteGLObjects();

    virtual std::string getDescription() const;

    GLuint getProgram() const { return _program; }
    GLuint getVertexShader() const { return _vertShader; }
    GLuint getFragmentShader() const { return _fragShader; }
    GLint getBuiltinUniformLocation(int index) const;
    uint32_t getUsesFlags() const { return _flags; }

    // What the compiler and linker said about the last failure (empty when
    // they said nothing).
    const std::string& getShaderLog() const { return _shaderLog; }
    const std::string& getProgramLog() const { return _programLog; }
    // The source of the last stage that failed to compile, as GL had it.
    const std::string& getFailedShaderSource() const { return _failedSource; }

    // Turns a ";"-separated list of names into "\n#define NAME" lines
    // followed by one newline; empty for an empty list.
    static std::string definesToLines(const std::string& defines);

    // Stores `size` bytes as the value last set at `location`. True when
    // the GL call must be made (the value is new or changed), false when it
    // is unchanged or the location is negative.
    bool cacheUniformValue(GLint location, const void* data, unsigned int size);

protected:
    bool compileShaderStage(GLuint* shader, GLenum type, const char* source, const std::string& headers,
                            const std::string& defineLines);
    void bindStandardAttributes();
    void collectAttributes();
    void collectUniforms();
    void clearHashUniforms();

    struct CachedValue {
        void* bytes = nullptr;
        unsigned int size = 0;
    };

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX];
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, CachedValue> _hashForUniforms;
    Director* _director = nullptr;
    uint32_t _flags = 0;

    std::string _shaderLog;
    std::string _programLog;
    std::string _failedSource;
};

}  // namespace gx
