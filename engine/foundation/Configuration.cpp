/*
 * Keeps a table of engine facts and GPU capabilities, with the GPU results also held in typed
 * fields. Creating the singleton fills in the build keys; gatherGPUInfo later asks the GL driver
 * for its strings and limits. The extension string has to be stored before the sample limit and
 * capability flags are worked out, because both search it. Until that gathering, lookups of GPU
 * keys give the caller's default.
 */
#include "foundation/Configuration.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <new>

#include "foundation/EventCustom.h"

namespace gx {

namespace {

Configuration* s_sharedConfiguration = nullptr;

// GL_MAX_SAMPLES of OpenGL ES 3 and of the multisample extensions of ES 2
// (APPLE, EXT, ANGLE, NV share the value; IMG has its own).
constexpr GLenum kMaxSamples = 0x8D57;
constexpr GLenum kMaxSamplesIMG = 0x9135;

std::string glString(GLenum name)
{
    // glGetString returns null on failure, for instance without a current context, and a
    // std::string must not be built from null.
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The major version of an "OpenGL ES N.M ..." version text, 0 when unknown.
int esMajorVersion(const std::string& version)
{
    int major = 0, minor = 0;
    // Both numbers have to match: "OpenGL ES 3.2" gives 3, while "OpenGL ES-CM 1.1" or a plain
    // "4.6.0" gives 0.
    if (std::sscanf(version.c_str(), "OpenGL ES %d.%d", &major, &minor) == 2)
        return major;
    return 0;
}

}  // namespace

const char* gxVersion()
{
    return "gx-3.16";
}

Configuration* Configuration::getInstance()
{
    // After a failed allocation the pointer stays null, so the caller gets null and the next call
    // tries again.
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    if (s_sharedConfiguration) {
        Configuration* configuration = s_sharedConfiguration;
        // Cleared before the release, so a getInstance call made while the object is being
        // destroyed cannot return it.
        s_sharedConfiguration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration()
{
    _loadedEvent = new (std::nothrow) EventCustom("config_file_loaded");
}

Configuration::~Configuration()
{
    // The event is null when its allocation failed in the constructor.
    if (_loadedEvent)
        _loadedEvent->release();
}

bool Configuration::init()
{
    _valueDict["gx.version"] = Value(gxVersion());
    _valueDict["gx.compiled_with_profiler"] = Value(false);
    _valueDict["gx.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["gx.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    _valueDict["gl.vendor"] = Value(glString(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
    const std::string version = glString(GL_VERSION);
    _valueDict["gl.version"] = Value(version);

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    // This flag and the copied string feed checkForGLExtension, so both are set before its first
    // use below. A later gathering replaces them.
    _hasGLExtensions = extensions != nullptr;
    _glExtensions = extensions ? std::string(reinterpret_cast<const char*>(extensions)) : std::string();

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    _maxTextureSize = value;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    // A failed query leaves the variable untouched; without the reset, the texture size would be
    // recorded as the number of texture units.
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    _maxTextureUnits = value;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // The sample limit is not an OpenGL ES 2 query: asking a driver that
    // does not know it raises GL_INVALID_ENUM and leaves the value unset.
    // Ask only where ES 3 or a multisample extension defines it; 0 otherwise.
    value = 0;
    if (esMajorVersion(version) >= 3 || checkForGLExtension("GL_EXT_multisampled_render_to_texture") ||
        checkForGLExtension("GL_APPLE_framebuffer_multisample") ||
        checkForGLExtension("GL_ANGLE_framebuffer_multisample") ||
        checkForGLExtension("GL_NV_framebuffer_multisample")) {
        glGetIntegerv(kMaxSamples, &value);
    } else if (checkForGLExtension("GL_IMG_multisampled_render_to_texture")) {
        // Reached only when no test above matched, so a driver that offers both the EXT and the
        // IMG extension is asked with kMaxSamples.
        glGetIntegerv(kMaxSamplesIMG, &value);
    }
    _maxSamplesAllowed = value;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // Each capability flag with the extension that sets it and its key.
    const struct {
        // Points at a field of this object, so one pass of the loop sets the field and its table
        // entry together. A new capability needs one more row here.
        bool* flag;
        const char* extension;  // null: always supported
        const char* key;
    } capabilities[] = {
        {&_supportsETC1, "GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1"},
        {&_supportsS3TC, "GL_EXT_texture_compression_s3tc", "gl.supports_S3TC"},
        {&_supportsATITC, "GL_AMD_compressed_ATC_texture", "gl.supports_ATITC"},
        {&_supportsPVRTC, "GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC"},
        {&_supportsNPOT, nullptr, "gl.supports_NPOT"},
        {&_supportsBGRA8888, "GL_IMG_texture_format_BGRA8888", "gl.supports_BGRA8888"},
        {&_supportsDiscardFramebuffer, "GL_EXT_discard_framebuffer", "gl.supports_discard_framebuffer"},
        {&_supportsShareableVAO, "GL_OES_vertex_array_object", "gl.supports_vertex_array_object"},
        {&_supportsOESMapBuffer, "GL_OES_mapbuffer", "gl.supports_OES_map_buffer"},
        {&_supportsOESDepth24, "GL_OES_depth24", "gl.supports_OES_depth24"},
        {&_supportsOESPackedDepthStencil, "GL_OES_packed_depth_stencil", "gl.supports_OES_packed_depth_stencil"},
    };
    for (const auto& capability : capabilities) {
        *capability.flag = !capability.extension || checkForGLExtension(capability.extension);
        // The table reports what the driver offers, which can differ from the getter: with the
        // S3TC extension present, "gl.supports_S3TC" is true while supportsS3TC() stays false.
        _valueDict[capability.key] = Value(*capability.flag);
    }
}

bool Configuration::checkForGLExtension(const std::string& name) const
{
    // A shorter name also matches inside a longer one: "GL_OES_depth" would be found in
    // "GL_OES_depth24". Pass full extension names.
    return _hasGLExtensions && _glExtensions.find(name) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    // A hit refers to the table's own entry, so a reference that is kept shows the new value after
    // the next gathering.
    return it != _valueDict.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const
{
    // The text is returned by value and so outlives the temporary Value that formats the map.
    return Value(_valueDict).getDescription();
}

}  // namespace gx
