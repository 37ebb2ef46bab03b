// The built-in shader programs, built at first use and handed out by key.
#pragma once

#include <string>
#include <unordered_map>

#include "foundation/Ref.h"

namespace gx {

class EventDispatcher;
class EventListenerCustom;
class GLProgram;

// The singleton that holds the 35 built-in programs (GLProgram's SHADER_*
// keys) and keeps one reference to each until destroyInstance. A built-in
// program is compiled and linked when it is first asked for, so that a start
// pays only for the programs its first frames draw with; loadBuiltinPrograms
// builds every one that is not built yet. A program that fails to compile or
// link is logged with the driver's log and stored all the same (it then draws
// nothing). Main (GL) thread only.
class GLProgramCache : public Ref {
public:
    enum {
        TYPE_POSITION_TEXTURE_COLOR,
        TYPE_POSITION_TEXTURE_COLOR_NO_MVP,
        TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST,
        TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV,
        TYPE_POSITION_COLOR,
        TYPE_POSITION_COLOR_TEXASPOINTSIZE,
        TYPE_POSITION_COLOR_NO_MVP,
        TYPE_POSITION_TEXTURE,
        TYPE_POSITION_TEXTURE_U_COLOR,
        TYPE_POSITION_TEXTURE_A8_COLOR,
        TYPE_POSITION_U_COLOR,
        TYPE_POSITION_LENGTH_TEXTURE_COLOR,
        TYPE_LABEL_DISTANCEFIELD_NORMAL,
        TYPE_LABEL_DISTANCEFIELD_GLOW,
        TYPE_UI_GRAYSCALE,
        TYPE_LABEL_NORMAL,
        TYPE_LABEL_OUTLINE,
        TYPE_3D_POSITION,
        TYPE_3D_POSITION_TEXTURE,
        TYPE_3D_SKINPOSITION_TEXTURE,
        TYPE_3D_POSITION_NORMAL,
        TYPE_3D_POSITION_NORMAL_TEXTURE,
        TYPE_3D_SKINPOSITION_NORMAL_TEXTURE,
        TYPE_3D_POSITION_BUMPEDNORMAL_TEXTURE,
        TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE,
        TYPE_3D_PARTICLE_TEXTURE,
        TYPE_3D_PARTICLE_COLOR,
        TYPE_3D_SKYBOX,
        TYPE_3D_TERRAIN,
        TYPE_CAMERA_CLEAR,
        TYPE_ETC1AS_POSITION_TEXTURE_COLOR,
        TYPE_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP,
        TYPE_ETC1AS_POSITION_TEXTURE_GRAY,
        TYPE_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP,
        TYPE_LAYER_RADIAL_GRADIENT,
        TYPE_MAX,
    };

    // The cache, made on first call; null when out of memory.
    static GLProgramCache* getInstance();
    // Releases the cache and its programs; after the next getInstance they
    // are built again as they are asked for.
    static void destroyInstance();

    ~GLProgramCache() override;

    // Listens for "config_file_loaded" to rebuild the lit programs.
    bool init();

    // The program stored under `key`, or null. A built-in key whose program
    // is not built yet builds it now; the program that was current in GL
    // stays current.
    GLProgram* getGLProgram(const std::string& key);
    // Whether the program under `key` is built (or was added) already.
    bool hasGLProgram(const std::string& key) const;
    // The key a built-in program type is stored under (null outside 0-34).
    static const char* keyForType(int type);

    // Builds every built-in program that is not built yet.
    void loadBuiltinPrograms();
    // Builds `program` as the built-in program of `type`; types outside 0-34
    // leave it untouched.
    void buildBuiltinProgram(GLProgram* program, int type);
    // The defines of the light counts that the lit programs start with.
    std::string lightDefines() const;
    // Builds the lit programs built so far again in place (same objects);
    // those not built yet take the new light counts when first asked for.
    void rebuildLightPrograms();

protected:
    GLProgramCache() = default;

    void addGLProgram(GLProgram* program, const std::string& key);
    // Builds the built-in program of `type` and stores it; null when out of
    // memory.
    GLProgram* loadBuiltinProgram(int type);

    std::unordered_map<std::string, GLProgram*> _programs;
    EventListenerCustom* _configListener = nullptr;
    EventDispatcher* _listenerDispatcher = nullptr;
};

}  // namespace gx
