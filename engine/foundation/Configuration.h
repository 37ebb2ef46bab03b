// The engine's table of settings and GPU capabilities.
#pragma once

#include <string>

#include "foundation/Ref.h"
#include "foundation/Value.h"

namespace gx {

class EventCustom;

// The engine's version text, "gx-3.16".
const char* gxVersion();

// A process-wide map of values that starts with the build facts ("gx.version",
// "gx.compiled_with_profiler", "gx.compiled_with_gl_state_cache",
// "gx.build_type") and gets the GL driver's strings, limits and extension
// flags ("gl.*") each time the director is given a GL view. Main thread only.
class Configuration : public Ref {
public:
    // The singleton, made and initialised on first use.
    static Configuration* getInstance();
    // Releases the singleton; the next getInstance makes a fresh one.
    static void destroyInstance();

    ~Configuration() override;

    // Fills the four build keys.
    bool init();

    // Reads the driver's strings, limits and extensions into the "gl.*" keys
    // and the typed fields. Needs a current GL context.
    void gatherGPUInfo();

    // Whether the driver's extension string contains `name` (a plain
    // substring test); false before any gathering.
    bool checkForGLExtension(const std::string& name) const;

    // The stored value of `key`, or `defaultValue` when there is none (the
    // reference is then to the argument: use it within the same expression).
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    // The whole table as text.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    // True once the GPU information has been gathered.
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsVertexArrayObject() const { return _supportsShareableVAO; }
    // Always false: ETC1 and S3TC data is decoded in software.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    // Whether the driver offers buffer mapping (GL_OES_mapbuffer).
    bool supportsMapBuffer() const { return _supportsOESMapBuffer; }

    int getMaxDirectionalLightsInShader() const { return _maxDirLightInShader; }
    int getMaxPointLightsInShader() const { return _maxPointLightInShader; }
    int getMaxSpotLightsInShader() const { return _maxSpotLightInShader; }

private:
    Configuration();

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy of the driver's extension string, taken at gathering.
    bool _hasGLExtensions = false;
    std::string _glExtensions;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
    // "config_file_loaded"; nothing dispatches it (no file is loaded).
    EventCustom* _loadedEvent = nullptr;
};

}  // namespace gx
