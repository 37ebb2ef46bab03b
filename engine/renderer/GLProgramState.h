// A program together with the values of its user uniforms and the set-up of
// its vertex attributes, applied in one call before a draw.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/Ref.h"

namespace gx {

class GLProgram;
class Mat4;
class Node;
class Texture2D;
struct Uniform;
struct VertexAttrib;

// One program state exists per program (GLProgramStateCache), so render
// commands compare materials by the state's address. Main (GL) thread only.
class GLProgramState : public Ref {
public:
    // The value of one user uniform: a plain value, a pointer to floats
    // owned by the caller, or a callback that sets the uniform itself.
    class UniformValue {
    public:
        enum class Kind : int32_t { VALUE = 0, POINTER = 1, CALLBACK_FN = 2 };

        UniformValue();
        UniformValue(Uniform* uniform, GLProgram* program);
        UniformValue(const UniformValue& other);
        UniformValue& operator=(const UniformValue& other);
        ~UniformValue();

        // Sets the uniform through the program's value-skipping setters,
        // by kind and by the uniform's GL type.
        void apply();

        void setInt(int value);
        void setFloat(float value);
        void setVec2(float x, float y);
        void setVec3(float x, float y, float z);
        void setVec4(float x, float y, float z, float w);
        void setMat4(const Mat4& value);
        // A texture name on a unit; `texture` (may be null) is retained
        // while the value holds it.
        void setTexture(GLuint textureName, GLuint textureUnit, Texture2D* texture = nullptr);
        // `count` floats, vec2s, vec3s or vec4s (by the uniform's type) read
        // from `pointer` at every apply.
        void setFloatv(const float* pointer, int32_t count);
        void setCallback(const std::function<void(GLProgram*, Uniform*)>& callback);

        Kind getKind() const { return _kind; }
        Uniform* getUniform() const { return _uniform; }
        void setUniform(Uniform* uniform) { _uniform = uniform; }
        float getFloat() const { return _value.floatValue; }

    private:
        void releaseTexture();

        Uniform* _uniform = nullptr;
        GLProgram* _program = nullptr;
        Kind _kind = Kind::VALUE;
        union {
            int intValue;
            float floatValue;
            float v2Value[2];
            float v3Value[3];
            float v4Value[4];
            float matrixValue[16];
            struct {
                GLuint textureName;
                GLuint textureUnit;
            } tex;
            struct {
                const float* pointer;
                int32_t count;
            } floatv;
        } _value;
        Texture2D* _texture = nullptr;
        std::function<void(GLProgram*, Uniform*)> _callback;
    };

    // The set-up of one vertex attribute: a pointer (or buffer offset) with
    // its layout, or a callback. Applied only while enabled.
    class VertexAttribValue {
    public:
        VertexAttribValue() = default;
        explicit VertexAttribValue(VertexAttrib* attribute) : _vertexAttrib(attribute) {}

        void apply();
        void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
        void setCallback(const std::function<void(VertexAttrib*)>& callback);

        bool isEnabled() const { return _enabled; }
        VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
        void setVertexAttrib(VertexAttrib* attribute) { _vertexAttrib = attribute; }

    private:
        VertexAttrib* _vertexAttrib = nullptr;
        bool _useCallback = false;
        bool _enabled = false;
        struct {
            GLint size = 0;
            GLenum type = 0;
            GLboolean normalized = GL_FALSE;
            GLsizei stride = 0;
            const GLvoid* pointer = nullptr;
        } _pointer;
        std::function<void(VertexAttrib*)> _callback;
    };

    // Resolves an auto-binding of a uniform for a node: true when it did.
    // None is registered in this system.
    class AutoBindingResolver {
    public:
        AutoBindingResolver();
        virtual ~AutoBindingResolver();
        virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                        const std::string& autoBinding) = 0;
    };

    // The shared state of the cached program `key`; null for an unknown key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);
    // The same, but a texture with an alpha companion (ETC1 with separate
    // alpha) turns the three texture-colour keys into their ETC1 variants.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key, Texture2D* texture);
    // The shared state of `program`.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);

    GLProgramState();
    ~GLProgramState() override;

    // Takes `program` (retained) and makes a disabled value for each of its
    // attributes and a zero value for each of its user uniforms.
    bool init(GLProgram* program);

    // Program and built-in uniforms, attributes (enabling them), uniforms.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // Applies the enabled attributes (and with `applyAttribFlags`, enables
    // exactly them first). With none enabled nothing happens at all: the
    // enabled set of the caller stays.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // The enabled-attribute mask as last computed.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    // The value of the uniform `name`, or null.
    UniformValue* getUniformValue(const std::string& name);
    // Sets a value when the program has the uniform; an unknown name
    // changes nothing.
    void setUniformFloat(const std::string& name, float value);
    void setUniformInt(const std::string& name, int value);
    void setUniformVec2(const std::string& name, float x, float y);
    void setUniformVec3(const std::string& name, float x, float y, float z);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformMat4(const std::string& name, const Mat4& value);
    // The texture on a unit of its own (4 and up; 0-3 are GX_Texture0-3).
    void setUniformTexture(const std::string& name, Texture2D* texture);
    void setUniformTexture(const std::string& name, GLuint textureName);
    void setUniformFloatv(const std::string& name, const float* pointer, int32_t count);
    void setUniformCallback(const std::string& name, const std::function<void(GLProgram*, Uniform*)>& callback);

    // Enables the attribute `name` with a pointer set-up or a callback; an
    // unknown name changes nothing.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    void setVertexAttribCallback(const std::string& name, const std::function<void(VertexAttrib*)>& callback);

    // The node this state draws (not retained); resolves auto-bindings.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }

    GLProgram* getGLProgram() const { return _glprogram; }
    size_t getUniformCount() const { return _uniforms.size(); }
    size_t getVertexAttribCount() const { return _attributes.size(); }

protected:
    void refreshValueLinks();
    VertexAttribValue* getVertexAttribValue(const std::string& name);
    int textureUnitFor(const std::string& name);

    bool _valuesDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;
};

// One program state per program, each retained once. Main (GL) thread only.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Deletes the cache and so releases every state (the director's reset).
    static void destroyInstance();

    ~GLProgramStateCache();

    // The program's state, made and cached on first request; null when out
    // of memory or for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);
    void removeAllGLProgramStates();

private:
    GLProgramStateCache() = default;

    std::unordered_map<GLProgram*, GLProgramState*> _states;
};

}  // namespace gx
