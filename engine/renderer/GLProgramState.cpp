/*
 * Holds the uniform and attribute values to draw with for one GLProgram and sends them to GL when
 * applied. Setters find a value by name and only store it; apply then makes the program current,
 * sets the built-in uniforms, points the attributes and uploads the uniforms, in that order.
 * Values point at the program's own Uniform and VertexAttrib records, and a dirty flag makes the
 * state look those up again and recompute its attribute mask before use. A second singleton keeps
 * one shared state per program, so users who get their state there see each other's values.
 */
#include "renderer/GLProgramState.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/Mat4.h"
#include "foundation/PurgeRegistry.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {

// The list is a local static, so it is constructed on first use and resolvers that are global
// objects in other source files can register during start-up in any order.
std::vector<GLProgramState::AutoBindingResolver*>& resolvers()
{
    static std::vector<GLProgramState::AutoBindingResolver*> list;
    return list;
}

GLProgramStateCache* s_stateCache = nullptr;

}  // namespace

// --- uniform values ---------------------------------------------------------------

GLProgramState::UniformValue::UniformValue()
{
    std::memset(&_value, 0, sizeof(_value));
}

// Neither pointer is retained: both belong to the program, which the owning GLProgramState keeps
// alive.
GLProgramState::UniformValue::UniformValue(Uniform* uniform, GLProgram* program)
    : _uniform(uniform), _program(program)
{
    std::memset(&_value, 0, sizeof(_value));
}

// The copy takes its own reference to the texture. A float array set with setFloatv is shared, as
// just its address is copied.
GLProgramState::UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _program(other._program), _kind(other._kind), _value(other._value),
      _texture(other._texture), _callback(other._callback)
{
    if (_texture)
        _texture->retain();
}

GLProgramState::UniformValue& GLProgramState::UniformValue::operator=(const UniformValue& other)
{
    if (this != &other) {
        // The new texture is retained before the old one is released. If both values hold the same
        // texture and nobody else does, the other order would still work only by luck of the
        // count; this one never lets it reach zero.
        if (other._texture)
            other._texture->retain();
        releaseTexture();
        _uniform = other._uniform;
        _program = other._program;
        _kind = other._kind;
        _value = other._value;
        _texture = other._texture;
        _callback = other._callback;
    }
    return *this;
}

GLProgramState::UniformValue::~UniformValue()
{
    releaseTexture();
}

// Each setter calls this, so a value changed from a texture to something else stops keeping that
// texture alive. Clearing the pointer prevents a second release by the destructor.
void GLProgramState::UniformValue::releaseTexture()
{
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
}

// Sends the stored value to GL. The program must already be current, because glUniform calls act
// on the current program. The uniform's declared type, not the setter that was used, picks the
// member that is read: after setFloat on a vec3 uniform, v3Value is what gets sent. Setters
// therefore have to match the shader's declaration, and types without a case are skipped.
void GLProgramState::UniformValue::apply()
{
    if (!_uniform || !_program)
        return;
    const GLint location = _uniform->location;
    switch (_kind) {
    case Kind::CALLBACK_FN:
        if (_callback)
            _callback(_program, _uniform);
        break;
    case Kind::POINTER:
        // The count is in elements of the uniform's type, not in floats: a count of 2 on a vec3
        // uniform reads six floats.
        if (!_value.floatv.pointer || _value.floatv.count <= 0)
            break;
        switch (_uniform->type) {
        case GL_FLOAT:
            _program->setUniformLocationWith1fv(location, _value.floatv.pointer, _value.floatv.count);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationWith2fv(location, _value.floatv.pointer, _value.floatv.count);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationWith3fv(location, _value.floatv.pointer, _value.floatv.count);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationWith4fv(location, _value.floatv.pointer, _value.floatv.count);
            break;
        default:
            break;
        }
        break;
    case Kind::VALUE:
        switch (_uniform->type) {
        case GL_INT:
            _program->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                               _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _program->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        case GL_SAMPLER_2D:
            // A sampler uniform holds a texture unit number, not a texture name, so the unit goes
            // to the uniform and the texture is bound to that unit. The binding is repeated at
            // each apply, since other draws may have put another texture there.
            _program->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureName);
            break;
        case GL_SAMPLER_CUBE:
            _program->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTextureN(_value.tex.textureUnit, _value.tex.textureName, GL_TEXTURE_CUBE_MAP);
            break;
        default:
            break;
        }
        break;
    }
}

void GLProgramState::UniformValue::setInt(int value)
{
    releaseTexture();
    _value.intValue = value;
    _kind = Kind::VALUE;
}

void GLProgramState::UniformValue::setFloat(float value)
{
    releaseTexture();
    _value.floatValue = value;
    _kind = Kind::VALUE;
}

void GLProgramState::UniformValue::setVec2(float x, float y)
{
    releaseTexture();
    _value.v2Value[0] = x;
    _value.v2Value[1] = y;
    _kind = Kind::VALUE;
}

void GLProgramState::UniformValue::setVec3(float x, float y, float z)
{
    releaseTexture();
    _value.v3Value[0] = x;
    _value.v3Value[1] = y;
    _value.v3Value[2] = z;
    _kind = Kind::VALUE;
}

void GLProgramState::UniformValue::setVec4(float x, float y, float z, float w)
{
    releaseTexture();
    _value.v4Value[0] = x;
    _value.v4Value[1] = y;
    _value.v4Value[2] = z;
    _value.v4Value[3] = w;
    _kind = Kind::VALUE;
}

void GLProgramState::UniformValue::setMat4(const Mat4& value)
{
    releaseTexture();
    // The matrix is copied, so the caller's object need not outlive this call.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _kind = Kind::VALUE;
}

// Without a texture object, only the GL name is stored, and the caller must keep that texture
// alive for as long as the value is applied.
void GLProgramState::UniformValue::setTexture(GLuint textureName, GLuint textureUnit, Texture2D* texture)
{
    // Retained before the old one is released, so setting the same texture again cannot destroy it
    // in between.
    if (texture)
        texture->retain();
    releaseTexture();
    _texture = texture;
    _value.tex.textureName = textureName;
    _value.tex.textureUnit = textureUnit;
    _kind = Kind::VALUE;
}

// Stores the address only. The floats are read at each apply, so the array must stay valid until
// the value is replaced, and later changes to its contents are picked up without another call.
void GLProgramState::UniformValue::setFloatv(const float* pointer, int32_t count)
{
    releaseTexture();
    _value.floatv.pointer = pointer;
    _value.floatv.count = count;
    _kind = Kind::POINTER;
}

void GLProgramState::UniformValue::setCallback(const std::function<void(GLProgram*, Uniform*)>& callback)
{
    releaseTexture();
    // The function and whatever it captured stay stored even after another setter changes the
    // kind; just a new callback or the end of this value frees them.
    _callback = callback;
    _kind = Kind::CALLBACK_FN;
}

// --- attribute values -------------------------------------------------------------

void GLProgramState::VertexAttribValue::apply()
{
    // An attribute stays disabled until setPointer or setCallback is first called on it, so one
    // that was never given data leaves GL's pointer for its location untouched.
    if (!_enabled || !_vertexAttrib)
        return;
    if (_useCallback) {
        if (_callback)
            _callback(_vertexAttrib);
    } else {
        // GL reads the pointer as a byte offset if a buffer is bound to GL_ARRAY_BUFFER and as a
        // client address otherwise, so the right buffer has to be bound before this runs.
        glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                              _pointer.stride, _pointer.pointer);
    }
}

void GLProgramState::VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                                   const GLvoid* pointer)
{
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    // The last setter wins: setting a pointer also drops the callback, while setCallback keeps the
    // old pointer data but ignores it.
    _useCallback = false;
    _callback = nullptr;
    _enabled = true;
}

void GLProgramState::VertexAttribValue::setCallback(const std::function<void(VertexAttrib*)>& callback)
{
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

// --- auto-binding resolvers ------------------------------------------------------

GLProgramState::AutoBindingResolver::AutoBindingResolver()
{
    // Resolvers are asked in the order in which they were constructed.
    resolvers().push_back(this);
}

GLProgramState::AutoBindingResolver::~AutoBindingResolver()
{
    auto& list = resolvers();
    // Without this, setNodeBinding would call a destroyed resolver.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// --- program state ----------------------------------------------------------------

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key)
{
    // This lookup may compile and link a built-in program on the spot. The result is null for an
    // unknown key.
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(key) : nullptr;
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

// A texture with a separate alpha texture needs a shader that samples both, so three keys are
// swapped for their ETC1 variants. Other keys, and textures without an alpha name, get the program
// they asked for.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key, Texture2D* texture)
{
    if (texture && texture->getAlphaName() != 0) {
        if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR);
        if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP);
        // The grayscale program is built with the vertex shader that has no MVP transform, hence
        // the NO_MVP variant here.
        if (key == GLProgram::SHADER_NAME_POSITION_GRAYSCALE)
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP);
    }
    return getOrCreateWithGLProgramName(key);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program)
{
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    return cache ? cache->getGLProgramState(program) : nullptr;
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState()
{
    // The values go before the program they point into.
    _uniforms.clear();
    _attributes.clear();
    if (_glprogram)
        _glprogram->release();
}

// Binds the state to a program and drops all values set before. A null program gives an empty
// state, on which the setters and the apply methods do nothing.
bool GLProgramState::init(GLProgram* program)
{
    assignRetained(_glprogram, program);
    _uniforms.clear();
    _uniformsByName.clear();
    _attributes.clear();
    _valuesDirty = true;
    if (!program)
        return true;

    for (auto& entry : program->getAttributes())
        _attributes[entry.first] = VertexAttribValue(program->findAttribute(entry.first));

    for (auto& entry : program->getUniforms()) {
        // getUniforms returns a const map, so the record is looked up again to get the pointer
        // that can be modified.
        Uniform* uniform = program->findUniform(entry.first);
        // GL gives location -1 to active uniforms that cannot be set through glUniform, such as
        // those whose names start with gl_.
        if (uniform->location < 0)
            continue;
        // Values are keyed by location and names map to locations. For a uniform "tint" at
        // location 3, _uniformsByName holds "tint" with 3 and _uniforms holds the value under 3.
        _uniforms[uniform->location] = UniformValue(uniform, program);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

// Runs only while the dirty flag is set, so calling it at the start of every apply step costs next
// to nothing.
void GLProgramState::refreshValueLinks()
{
    if (!_valuesDirty || !_glprogram)
        return;
    for (auto& entry : _uniformsByName) {
        auto it = _uniforms.find(entry.second);
        if (it != _uniforms.end())
            it->second.setUniform(_glprogram->findUniform(entry.first));
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        VertexAttrib* attribute = _glprogram->findAttribute(entry.first);
        // A name the program no longer has gets a null record here, and its apply then does
        // nothing.
        entry.second.setVertexAttrib(attribute);
        // Builds one bit per enabled location: position at 0 and texture coordinates at 2 give 1 +
        // 4 = 5. The limit of 32 is there because shifting a 32-bit value by its width or more is
        // undefined.
        if (entry.second.isEnabled() && attribute && attribute->index < 32)
            _vertexAttribsFlags |= 1u << attribute->index;
    }
    _valuesDirty = false;
}

void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

// The program has to be made current first, because the built-in uniforms are written to whichever
// program is current.
void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    refreshValueLinks();
    if (!_glprogram)
        return;
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With applyAttribFlags false the pointers are set but the choice of enabled arrays is left to the
// caller. If no attribute has data, neither is touched.
void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    refreshValueLinks();
    if (_vertexAttribsFlags == 0)
        return;
    if (applyAttribFlags)
        GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes)
        entry.second.apply();
}

// When called on its own and not through apply, applyGLProgram must have run first so that the
// right program is current.
void GLProgramState::applyUniforms()
{
    refreshValueLinks();
    for (auto& entry : _uniforms)
        entry.second.apply();
}

// The returned pointer refers to this state's own table and is no longer valid after init.
GLProgramState::UniformValue* GLProgramState::getUniformValue(const std::string& name)
{
    refreshValueLinks();
    auto byName = _uniformsByName.find(name);
    if (byName == _uniformsByName.end())
        return nullptr;
    auto it = _uniforms.find(byName->second);
    return it == _uniforms.end() ? nullptr : &it->second;
}

GLProgramState::VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name)
{
    auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

// A name the program does not have is ignored without a message, as in the other setUniform
// methods. That is a normal case: linkers drop uniforms that the shader never uses.
void GLProgramState::setUniformFloat(const std::string& name, float value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setFloat(value);
}

void GLProgramState::setUniformInt(const std::string& name, int value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setInt(value);
}

void GLProgramState::setUniformVec2(const std::string& name, float x, float y)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec2(x, y);
}

void GLProgramState::setUniformVec3(const std::string& name, float x, float y, float z)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec3(x, y, z);
}

void GLProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec4(x, y, z, w);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setMat4(value);
}

// Gives each sampler name a unit of its own on first use and the same one ever after, so changing
// a texture does not use up units. Callers check first that the uniform exists, so unknown names
// take none.
int GLProgramState::textureUnitFor(const std::string& name)
{
    auto it = _boundTextureUnits.find(name);
    if (it != _boundTextureUnits.end())
        return it->second;
    const int unit = _textureUnitIndex++;
    _boundTextureUnits[name] = unit;
    return unit;
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture)
{
    // A null texture is stored as name 0, which unbinds the unit when applied.
    if (UniformValue* v = getUniformValue(name))
        v->setTexture(texture ? texture->getName() : 0, static_cast<GLuint>(textureUnitFor(name)), texture);
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureName)
{
    if (UniformValue* v = getUniformValue(name))
        v->setTexture(textureName, static_cast<GLuint>(textureUnitFor(name)));
}

void GLProgramState::setUniformFloatv(const std::string& name, const float* pointer, int32_t count)
{
    if (UniformValue* v = getUniformValue(name))
        v->setFloatv(pointer, count);
}

void GLProgramState::setUniformCallback(const std::string& name,
                                        const std::function<void(GLProgram*, Uniform*)>& callback)
{
    if (UniformValue* v = getUniformValue(name))
        v->setCallback(callback);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, const GLvoid* pointer)
{
    if (VertexAttribValue* v = getVertexAttribValue(name)) {
        v->setPointer(size, type, normalized, stride, pointer);
        // The first pointer enables the attribute, so the mask has to be recomputed before the
        // next draw or its array would not be switched on.
        _valuesDirty = true;
    }
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const std::function<void(VertexAttrib*)>& callback)
{
    if (VertexAttribValue* v = getVertexAttribValue(name)) {
        v->setCallback(callback);
        _valuesDirty = true;
    }
}

// Offers each auto-binding to the resolvers in turn and stops at the first that accepts it. A
// resolver must not create or destroy resolvers meanwhile, as that would change the list being
// walked.
void GLProgramState::setNodeBinding(Node* node)
{
    _nodeBinding = node;
    for (auto& binding : _autoBindings) {
        for (AutoBindingResolver* resolver : resolvers()) {
            if (resolver->resolveAutoBinding(this, node, binding.first, binding.second))
                break;
        }
    }
}

// --- the cache ----------------------------------------------------------------------

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_stateCache)
        s_stateCache = new (std::nothrow) GLProgramStateCache();
    return s_stateCache;
}

void GLProgramStateCache::destroyInstance()
{
    GLProgramStateCache* cache = s_stateCache;
    // Cleared before the delete, so code that runs while the states are released cannot reach the
    // cache being destroyed.
    s_stateCache = nullptr;
    delete cache;
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeProgramStateCache(PurgeStage::Renderer, &GLProgramStateCache::destroyInstance);
}  // namespace

GLProgramStateCache::~GLProgramStateCache()
{
    removeAllGLProgramStates();
}

// Returns the one state shared by all who ask for this program. The pointer is borrowed, so a
// caller that keeps it must retain it.
GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;
    auto it = _states.find(program);
    if (it != _states.end())
        return it->second;

    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    // The state retains its program here, so the program cannot be freed, and its address reused
    // by another, while it serves as a key in the map.
    state->init(program);
    _states[program] = state;  // the creation reference is the cache's one
    return state;
}

void GLProgramStateCache::removeAllGLProgramStates()
{
    // The map is emptied before anything is released, so a release that leads back into the cache
    // finds an empty map and not one being iterated. States retained elsewhere live on, but the
    // next request for their program creates a new one.
    auto states = std::move(_states);
    _states.clear();
    for (auto& entry : states)
        entry.second->release();
}

}  // namespace gx
