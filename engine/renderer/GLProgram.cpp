/*
 * Builds a GL program from shader sources, records its attributes and uniforms, and feeds it
 * uniform values. The expected order is initWithSources, optional bindAttributeLocation calls,
 * link, lookUpBuiltinUniforms, then use and the setters. The lookup turns the built-in uniforms
 * that the linked shaders really use into flags, and setUniformsForBuiltins computes just the
 * values those flags ask for, from the director's matrices and frame count. The setters pass
 * through a per-location cache that skips a GL call when the bytes are unchanged; they act on the
 * current program, so this one must be in use.
 */
#include "renderer/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "renderer/GLStateCache.h"

namespace gx {

// Indexed by the UNIFORM_ constants, so the order here must match theirs. The four texture names
// must stay consecutive, because lookUpBuiltinUniforms reaches them as UNIFORM_SAMPLER0 + unit.
const char* const GLProgram::UNIFORM_NAMES[UNIFORM_MAX] = {
    "GX_AmbientColor", "GX_PMatrix",  "GX_MultiViewPMatrix", "GX_MVMatrix", "GX_MVPMatrix",
    "GX_MultiViewMVPMatrix", "GX_NormalMatrix", "GX_Time", "GX_SinTime", "GX_CosTime",
    "GX_Random01", "GX_Texture0", "GX_Texture1", "GX_Texture2", "GX_Texture3",
};

// The position in this table is also the GL location for the first kStandardAttributeCount names:
// a_position is bound to 0 and a_normal to 6. The later names get whatever location the linker
// picks unless bindAttributeLocation is called.
const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    "a_position", "a_color",  "a_texCoord",    "a_texCoord1",  "a_texCoord2", "a_texCoord3",
    "a_normal",   "a_blendWeight", "a_blendIndex", "a_tangent", "a_binormal",
};

// Placed in front of the source of both stages, so shaders use these names without declaring them.
// A declared uniform that a shader does not use is not active after linking, which is why its
// location comes back as -1 and no value is computed for it.
const char* const GLProgram::BUILTIN_UNIFORM_DECLARATIONS =
    "uniform mat4 GX_PMatrix;\n"
    "uniform mat4 GX_MultiViewPMatrix[4];\n"
    "uniform mat4 GX_MVMatrix;\n"
    "uniform mat4 GX_MVPMatrix;\n"
    "uniform mat4 GX_MultiViewMVPMatrix[4];\n"
    "uniform mat3 GX_NormalMatrix;\n"
    "uniform vec4 GX_Time;\n"
    "uniform vec4 GX_SinTime;\n"
    "uniform vec4 GX_CosTime;\n"
    "uniform vec4 GX_Random01;\n"
    "uniform sampler2D GX_Texture0;\n"
    "uniform sampler2D GX_Texture1;\n"
    "uniform sampler2D GX_Texture2;\n"
    "uniform sampler2D GX_Texture3;\n"
    "//GX INCLUDES END\n\n";

namespace {

// The number of attribute locations bound before every link.
constexpr int kStandardAttributeCount = 7;
// Multi-view matrices the built-in arrays hold.
constexpr int kMaxViews = 4;

std::string programInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero, so 1 means an empty log.
    if (length <= 1)
        return {};
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return text.data();
}

std::string shaderInfoLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.data();
}

}  // namespace

GLProgram::GLProgram() : _director(Director::getInstance())
{
    // -1 is GL's value for a uniform that was not found, and cacheUniformValue makes the setters
    // ignore it. Until lookUpBuiltinUniforms runs, the built-ins are therefore skipped.
    for (GLint& location : _builtInUniforms)
        location = -1;
}

GLProgram::~GLProgram()
{
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program)
        GL::deleteProgram(_program);
    // The cached values are malloc blocks held by plain pointers, so clearing the map alone would
    // leak them.
    clearHashUniforms();
}

// Turns a semicolon-separated list into #define lines, skipping empty entries. "A;B 2" first
// becomes "A;B 2;", then yields "\n#define A\n#define B 2\n". The text of an entry is copied as it
// stands, so a value follows its name after a space, not an equals sign.
std::string GLProgram::definesToLines(const std::string& defines)
{
    if (defines.empty())
        return {};
    std::string list = defines;
    // The loop emits an entry when it meets its semicolon, so the last one needs a terminator too.
    if (list.back() != ';')
        list += ';';
    std::string lines;
    size_t start = 0;
    for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start)) {
        if (end > start)
            lines += "\n#define " + list.substr(start, end - start);
        start = end + 1;
    }
    lines += "\n";
    return lines;
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource)
{
    return initWithSources(vertexSource, fragmentSource, std::string(), std::string());
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource, const std::string& defines)
{
    return initWithSources(vertexSource, fragmentSource, std::string(), defines);
}

// The other overloads end here. Either source may be null, and that stage is then left out. On a
// compile failure it returns false with the shader name still held, to be freed by the destructor
// or deleteGLObjects; getting true means compiled and attached, not linked.
bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource, const std::string& headers,
                                const std::string& defines)
{
    _program = glCreateProgram();
    const std::string defineLines = definesToLines(defines);

    _vertShader = _fragShader = 0;
    _shaderLog.clear();
    _failedSource.clear();
    if (vertexSource) {
        if (!compileShaderStage(&_vertShader, GL_VERTEX_SHADER, vertexSource, headers, defineLines))
            return false;
    }
    if (fragmentSource) {
        if (!compileShaderStage(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource, headers, defineLines))
            return false;
    }
    if (_vertShader)
        glAttachShader(_program, _vertShader);
    if (_fragShader)
        glAttachShader(_program, _fragShader);

    // Values cached under the previous program's locations say nothing about the new one; keeping
    // them could suppress a first upload.
    clearHashUniforms();
    return true;
}

bool GLProgram::compileShaderStage(GLuint* shader, GLenum type, const char* source, const std::string& headers,
                                   const std::string& defineLines)
{
    if (!source)
        return false;

    // Non-empty headers replace the default precision lines altogether. They must then set a float
    // precision for the fragment stage, which has no default in ES 2, before the uniform
    // declarations that follow.
    std::string prologue = headers;
    if (prologue.empty()) {
        prologue = type == GL_VERTEX_SHADER ? "precision highp float;\n precision highp int;\n"
                                            : "precision mediump float;\n precision mediump int;\n";
    }
    // The order matters: precision must precede the float uniforms, and the defines must precede
    // the source that tests them. The defines come after the built-in declarations and so cannot
    // alter them.
    const GLchar* sources[] = {prologue.c_str(), BUILTIN_UNIFORM_DECLARATIONS, defineLines.c_str(), source};

    *shader = glCreateShader(type);
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        _shaderLog = shaderInfoLog(*shader);
        GLint length = 0;
        glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
        if (length > 0) {
            std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
            // GL returns the four strings joined, so _failedSource holds the full text the
            // compiler saw, including the prologue and defines, not just the caller's source.
            glGetShaderSource(*shader, length, nullptr, text.data());
            _failedSource = text.data();
        }
        return false;
    }
    return true;
}

// Gives the common attributes the same locations in programs linked here, so vertex data set up by
// index fits them. GL applies such bindings at the next link, which is why link calls this first;
// it also overrides an earlier bindAttributeLocation for these seven names.
void GLProgram::bindStandardAttributes()
{
    for (int i = 0; i < kStandardAttributeCount; ++i)
        glBindAttribLocation(_program, static_cast<GLuint>(i), ATTRIBUTE_NAMES[i]);
}

// On success it collects the active attributes and uniforms and drops the shaders; built-in
// locations are left to lookUpBuiltinUniforms. On failure it keeps the log, deletes the program
// and sets _program to 0, while the shader names stay until cleanup.
bool GLProgram::link()
{
    bindStandardAttributes();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        _programLog = programInfoLog(_program);
        GL::deleteProgram(_program);
        _program = 0;
    } else {
        // Cleared before collecting, because the two collectors store the info log again when they
        // find nothing active. A non-empty log is therefore not proof of a failed link.
        _programLog.clear();
        collectAttributes();
        collectUniforms();
        // GL only marks an attached shader for deletion, so the program keeps working and the
        // shaders go when it does. The names are zeroed so that the destructor does not delete
        // them again.
        if (_vertShader)
            glDeleteShader(_vertShader);
        if (_fragShader)
            glDeleteShader(_fragShader);
        _vertShader = _fragShader = 0;
    }
    return status == GL_TRUE;
}

// The records are updated in place rather than rebuilt: program states keep
// pointers to them, which must stay valid when a program is linked again.

void GLProgram::collectAttributes()
{
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) {
        _programLog = programInfoLog(_program);
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &attribute.size, &attribute.type,
                          name.data());
        // Clamps the reported length to the buffer and ends the string there, so that no tail of a
        // longer, earlier name remains.
        name[static_cast<size_t>(std::max(0, std::min<GLsizei>(length, maxLength)))] = '\0';
        attribute.name = name.data();
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        // Assigning through the key overwrites an existing record where it is, so pointers from
        // findAttribute stay valid.
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::collectUniforms()
{
    // A uniform the new link lacks keeps its record, with no location.
    for (auto& entry : _userUniforms)
        entry.second.location = -1;
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0) {
        _programLog = programInfoLog(_program);
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(std::max(0, std::min<GLsizei>(length, maxLength)))] = '\0';
        // Built-ins are kept out of the user records; they are found by index through
        // lookUpBuiltinUniforms.
        if (std::strncmp(name.data(), "GX_", 3) == 0)
            continue;
        std::string uniformName = name.data();
        // GL reports an array by its first element, so "u_weights[0]" is stored as "u_weights" and
        // findUniform takes the plain name. The shortest such name, "a[0]", needs 5 characters
        // with its terminator, so a maximum of 3 or less cannot contain one.
        if (maxLength > 3) {
            const size_t bracket = uniformName.rfind('[');
            if (bracket != std::string::npos)
                uniformName.erase(bracket);
        }
        uniform.name = uniformName;
        uniform.location = glGetUniformLocation(_program, uniformName.c_str());
        // Clears the error an unknown name would leave.
        glGetError();
        _userUniforms[uniformName] = uniform;
    }
}

// Call after link, since linking may change locations. It refreshes the built-in locations and
// rebuilds the flags from zero, so nothing from an earlier link survives in them. Without a
// program, locations become -1 and no flag is set.
void GLProgram::lookUpBuiltinUniforms()
{
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = _program ? glGetUniformLocation(_program, UNIFORM_NAMES[i]) : -1;

    _flags = 0;
    // One flag covers the three time vectors, as they share the same time value; a setter for one
    // that is absent does nothing, its location being -1.
    if (_builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
        _builtInUniforms[UNIFORM_COS_TIME] != -1)
        _flags |= USES_TIME;
    if (_builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1)
        _flags |= USES_NORMAL;
    if (_builtInUniforms[UNIFORM_MVP_MATRIX] != -1)
        _flags |= USES_MVP;
    if (_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX] != -1)
        _flags |= USES_MULTIVIEW_MVP;
    if (_builtInUniforms[UNIFORM_MV_MATRIX] != -1)
        _flags |= USES_MV;
    if (_builtInUniforms[UNIFORM_P_MATRIX] != -1)
        _flags |= USES_P;
    if (_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX] != -1)
        _flags |= USES_MULTIVIEW_P;
    if (_builtInUniforms[UNIFORM_RANDOM01] != -1)
        _flags |= USES_RANDOM;

    if (_program) {
        // glUniform calls act on the current program, so this one has to be in use before the
        // samplers are set. It stays in use afterwards.
        use();
        for (int unit = 0; unit < 4; ++unit) {
            const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
            // Ties GX_Texture0 to GX_Texture3 to texture units 0 to 3. The sampler value is a unit
            // number, not a texture name.
            if (location != -1)
                setUniformLocationWith1i(location, unit);
        }
    }
    glGetError();
}

void GLProgram::use()
{
    GL::useProgram(_program);
}

GLint GLProgram::getUniformLocation(const char* name) const
{
    return glGetUniformLocation(_program, name);
}

// Takes effect at the next link; a program already linked keeps its locations.
void GLProgram::bindAttributeLocation(const char* name, GLuint location)
{
    glBindAttribLocation(_program, location, name);
}

GLint GLProgram::getAttribLocation(const char* name) const
{
    return glGetAttribLocation(_program, name);
}

// Returns a pointer to the stored record, or null for an unknown name. A record whose uniform
// vanished in a later link is still found, with location -1, which the setters ignore.
Uniform* GLProgram::findUniform(const std::string& name)
{
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::findAttribute(const std::string& name)
{
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

GLint GLProgram::getBuiltinUniformLocation(int index) const
{
    return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
}

// Tells a setter whether it must call GL: true for a new or changed value, false for an unchanged
// one or a negative location. Setting 1.0f twice at one location gives true, then false. The
// comparison is bytewise, so 0.0f and -0.0f count as different. A value set through GL directly
// bypasses the cache and can make a later setter call wrongly look redundant.
bool GLProgram::cacheUniformValue(GLint location, const void* data, unsigned int size)
{
    if (location < 0)
        return false;
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        // malloc(0) may return null, which would look like a failed allocation, so at least one
        // byte is requested.
        void* bytes = std::malloc(size ? size : 1);
        if (!bytes)
            return true;  // nothing cached: the value is set every time
        std::memcpy(bytes, data, size);
        _hashForUniforms[location] = CachedValue{bytes, size};
        return true;
    }
    CachedValue& cached = it->second;
    // A longer array than the one cached counts as changed without comparing: with 16 bytes
    // stored, an upload of 32 enlarges the block and returns true.
    if (cached.size < size) {
        void* bytes = std::realloc(cached.bytes, size);
        if (!bytes) {
            // A failed realloc leaves the old block allocated. It is freed and its entry removed,
            // so no outdated value can match later and the next call starts afresh.
            std::free(cached.bytes);
            _hashForUniforms.erase(it);
            return true;
        }
        std::memcpy(bytes, data, size);
        cached.bytes = bytes;
        cached.size = size;
        return true;
    }
    // Compares just the first size bytes. After an upload of 32 bytes, one of 16 is checked
    // against the first half; the rest stays cached, as GL keeps the remaining array elements too.
    if (std::memcmp(cached.bytes, data, size) == 0)
        return false;
    std::memcpy(cached.bytes, data, size);
    return true;
}

void GLProgram::clearHashUniforms()
{
    for (auto& entry : _hashForUniforms)
        std::free(entry.second.bytes);
    _hashForUniforms.clear();
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (cacheUniformValue(location, &i1, sizeof(i1)))
        glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (cacheUniformValue(location, &f1, sizeof(f1)))
        glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat floats[2] = {f1, f2};
    if (cacheUniformValue(location, floats, sizeof(floats)))
        glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (cacheUniformValue(location, floats, sizeof(floats)))
        glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (cacheUniformValue(location, floats, sizeof(floats)))
        glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * numberOfArrays))
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// numberOfArrays counts vectors, not floats: 3 here means 6 floats, or 24 bytes compared and
// cached. The other vector setters count the same way, so the caller's array must hold at least
// that much.
void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 2 * numberOfArrays))
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (cacheUniformValue(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

// Matrices are read in column-major order, 16 floats each; ES 2 requires the transpose argument to
// be GL_FALSE. Four matrices make 256 bytes in the cache.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    if (cacheUniformValue(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(_director->getMatrix(Director::MatrixStackType::ModelView));
}

// The model-view matrix comes from the caller, while the projection comes from the director, so
// the projection stack must be set up before the call. Each block runs only if its flag is set,
// which spares the matrix products and the inverse for shaders that do not use them.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    const Mat4& projection = _director->getMatrix(Director::MatrixStackType::Projection);
    // Caps the views at the shader arrays' size: a stack of 2 fills two entries, and one of 6
    // fills four.
    const int viewCount = static_cast<int>(std::min<size_t>(_director->getProjectionMatrixStackSize(), kMaxViews));

    if (_flags & USES_P)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);

    if (_flags & USES_MULTIVIEW_P) {
        Mat4 matrices[kMaxViews];
        for (int i = 0; i < viewCount; ++i)
            matrices[i] = _director->getProjectionMatrix(static_cast<size_t>(i));
        // The whole array is uploaded whatever viewCount is; entries beyond it hold a
        // default-constructed Mat4. Passing the first matrix's floats relies on the Mat4 objects
        // lying back to back with 16 floats each.
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices[0].m, kMaxViews);
    }

    if (_flags & USES_MV)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);

    if (_flags & USES_MVP) {
        // The product applies modelView to a vertex first and projection second; swapping the
        // operands would change the result.
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }

    if (_flags & USES_MULTIVIEW_MVP) {
        Mat4 matrices[kMaxViews];
        for (int i = 0; i < viewCount; ++i)
            matrices[i] = _director->getProjectionMatrix(static_cast<size_t>(i)) * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices[0].m, kMaxViews);
    }

    if (_flags & USES_NORMAL) {
        Mat4 mvInverse = modelView;
        // Normals are directions, so the translation is removed before inverting. The inverse
        // transpose keeps normals perpendicular under uneven scaling: a scale of (2, 1, 1) gives
        // the normal matrix a diagonal of (0.5, 1, 1).
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        // Picks the upper-left 3x3 out of the column-major 4x4, skipping elements 3, 7 and 11,
        // which belong to the fourth row.
        const GLfloat normalMatrix[9] = {
            mvInverse.m[0], mvInverse.m[1], mvInverse.m[2], mvInverse.m[4], mvInverse.m[5],
            mvInverse.m[6], mvInverse.m[8], mvInverse.m[9], mvInverse.m[10],
        };
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }

    if (_flags & USES_TIME) {
        // Time is derived from the frame count, not a clock, so it advances by one interval per
        // counted frame. An interval of 0.5 and 20 frames give 10, and GX_Time becomes (1, 10, 20,
        // 40).
        const float time = _director->getAnimationInterval() * static_cast<float>(_director->getTotalFrames());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        // Only the last component is a sine; the first three are plain fractions of the time. At
        // time 8 they are 1, 2 and 4. GX_CosTime is laid out the same way with a cosine.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    if (_flags & USES_RANDOM) {
        // The divisor is 2 to the power 31, which maps rand() to 0 through 1 where RAND_MAX is
        // 2147483647. The top value can reach 1 exactly, because the conversion to float rounds it
        // up.
        const float scale = 1.0f / 2147483648.0f;
        const float r0 = static_cast<float>(std::rand()) * scale;
        const float r1 = static_cast<float>(std::rand()) * scale;
        const float r2 = static_cast<float>(std::rand()) * scale;
        const float r3 = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Drops the names without any GL call, for when the objects went away with their context: deleting
// old names in a new context could hit unrelated objects. The user uniform and attribute records
// stay, so pointers to them remain valid.
void GLProgram::forgetGLObjects()
{
    _vertShader = _fragShader = 0;
    for (GLint& location : _builtInUniforms)
        location = -1;
    _program = 0;
    clearHashUniforms();
}

void GLProgram::deleteGLObjects()
{
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    if (_program)
        GL::deleteProgram(_program);
    // Resets the names just deleted, so the destructor will not delete them a second time.
    forgetGLObjects();
}

std::string GLProgram::getDescription() const
{
    char text[160];
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

}  // namespace gx
