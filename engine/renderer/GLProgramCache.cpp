/*
 * Compiles and links the built-in shader programs on demand and hands them out by string key. A
 * static table pairs each type number with its key and two shader sources; a lookup that misses
 * the map of built programs searches that table, builds the match and stores it. The map owns one
 * reference per program, so callers get a borrowed pointer that they must retain to keep past the
 * cache's life. The lit types, 20 to 24, also get #define lines made from Configuration's light
 * counts, and an event listener rebuilds them in place when the configuration is loaded.
 */
#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Shaders.h"

namespace gx {

namespace {

// Created by getInstance and cleared by destroyInstance; null before the first call and again
// after a purge.
GLProgramCache* s_sharedCache = nullptr;

// One row of the table below. The row's position is its type number, so the rows must stay in the
// order of the TYPE_* enum: keyForType and buildBuiltinProgram index the table directly.
struct BuiltinSources {
    const char* key;
    // Address of the source pointer, not the source itself. It is dereferenced in
    // buildBuiltinProgram, so a text composed after this table is set up is still picked up.
    const char* const* vertex;
    const char* const* fragment;
};

// Sources by type. They are referenced through pointers because some are
// composed at start-up.
const BuiltinSources kBuiltins[GLProgramCache::TYPE_MAX] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColor_vert,
     &shaders::positionTextureColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColor_noMVP_vert,
     &shaders::positionTextureColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColor_vert,
     &shaders::positionTextureColorAlphaTest_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &shaders::positionTextureColor_noMVP_vert,
     &shaders::positionTextureColorAlphaTest_frag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColor_vert, &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &shaders::positionColorTexAsPointsize_vert,
     &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionColor_noMVP_vert,
     &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTexture_vert, &shaders::positionTexture_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTexture_vert,
     &shaders::positionTexture_uColor_frag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColor_vert,
     &shaders::positionTextureA8Color_frag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::position_uColor_vert, &shaders::positionColor_frag},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &shaders::positionLengthTextureColor_vert,
     &shaders::positionLengthTextureColor_frag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColor_vert,
     &shaders::labelDistanceFieldNormal_frag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColor_vert,
     &shaders::labelDistanceFieldGlow_frag},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, &shaders::positionTextureColor_noMVP_vert,
     &shaders::uiGrayScale_frag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColor_vert, &shaders::labelNormal_frag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColor_vert, &shaders::labelOutline_frag},
    {GLProgram::SHADER_3D_POSITION, &shaders::position3D_vert, &shaders::position3D_frag},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, &shaders::position3D_vert, &shaders::positionTexture3D_frag},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &shaders::skinPositionTexture3D_vert,
     &shaders::positionTexture3D_frag},
    {GLProgram::SHADER_3D_POSITION_NORMAL, &shaders::positionNormal3D_vert, &shaders::positionNormal3D_frag},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &shaders::positionNormalTexture3D_vert,
     &shaders::positionNormalTexture3D_frag},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &shaders::skinPositionNormalTexture3D_vert,
     &shaders::positionNormalTexture3D_frag},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, &shaders::positionNormalTexture3D_vert,
     &shaders::positionNormalTexture3D_frag},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, &shaders::skinPositionNormalTexture3D_vert,
     &shaders::positionNormalTexture3D_frag},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, &shaders::particle3D_vert, &shaders::particleTexture3D_frag},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, &shaders::particle3D_vert, &shaders::particleColor3D_frag},
    {GLProgram::SHADER_3D_SKYBOX, &shaders::skybox3D_vert, &shaders::skybox3D_frag},
    {GLProgram::SHADER_3D_TERRAIN, &shaders::terrain3D_vert, &shaders::terrain3D_frag},
    {GLProgram::SHADER_CAMERA_CLEAR, &shaders::cameraClear_vert, &shaders::cameraClear_frag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, &shaders::positionTextureColor_vert,
     &shaders::etc1ASPositionTextureColor_frag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColor_noMVP_vert,
     &shaders::etc1ASPositionTextureColor_frag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, &shaders::positionTextureColor_vert,
     &shaders::etc1ASPositionTextureGray_frag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, &shaders::positionTextureColor_noMVP_vert,
     &shaders::etc1ASPositionTextureGray_frag},
    {GLProgram::SHADER_LAYER_RADIAL_GRADIENT, &shaders::layerRadialGradient_vert,
     &shaders::layerRadialGradient_frag},
};

}  // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedCache) {
        s_sharedCache = new (std::nothrow) GLProgramCache();
        // init returns true even when no listener could be made, so the cache still serves
        // programs then; it just does not react to a newly loaded configuration.
        if (s_sharedCache && !s_sharedCache->init()) {
            delete s_sharedCache;
            s_sharedCache = nullptr;
        }
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance()
{
    if (s_sharedCache) {
        GLProgramCache* cache = s_sharedCache;
        // The pointer is cleared before the release, so a getInstance call made while the old
        // cache is being torn down cannot return the dying object.
        s_sharedCache = nullptr;
        cache->release();
    }
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeProgramCache(PurgeStage::Renderer, &GLProgramCache::destroyInstance);
}  // namespace

// Gives back the map's reference to each program; one that somebody else retained lives on.
GLProgramCache::~GLProgramCache()
{
    for (auto& entry : _programs)
        entry.second->release();
    _programs.clear();
    // Stop listening: the callback points at this cache.
    if (_configListener) {
        // The dispatcher was retained in init, so it still exists here even if its other owners
        // have already let go of it.
        if (_listenerDispatcher)
            _listenerDispatcher->removeEventListener(_configListener);
        _configListener->release();
    }
    if (_listenerDispatcher)
        _listenerDispatcher->release();
}

bool GLProgramCache::init()
{
    // The callback captures a bare pointer to this cache and holds no reference to it, which is
    // why the destructor has to unregister the listener.
    _configListener = EventListenerCustom::create("config_file_loaded",
                                                  [this](EventCustom*) { rebuildLightPrograms(); });
    if (_configListener) {
        // This reference keeps the listener valid for the destructor, whatever the dispatcher does
        // with its own.
        _configListener->retain();
        _listenerDispatcher = Director::getInstance()->getEventDispatcher();
        if (_listenerDispatcher) {
            _listenerDispatcher->retain();
            _listenerDispatcher->addEventListenerWithFixedPriority(_configListener, -1);
        }
    }
    return true;
}

const char* GLProgramCache::keyForType(int type)
{
    return type >= 0 && type < TYPE_MAX ? kBuiltins[type].key : nullptr;
}

// Tries the built programs first, so a program stored under a built-in key hides the table's
// entry. On a miss it compares the key with the table's keys in turn and builds the match, which
// makes the first request for a key much slower than later ones. Null means that the key is
// unknown or that memory ran out.
GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto it = _programs.find(key);
    if (it != _programs.end())
        return it->second;
    for (int type = 0; type < TYPE_MAX; ++type) {
        if (key == kBuiltins[type].key) {
            // Building uses the new program; whoever asked may be in the
            // middle of drawing with the current one. One deleted while
            // current is gone once it is no longer current: nothing to
            // restore then.
            GLint current = 0;
            // The binding is read before the build, because lookUpBuiltinUniforms makes the new
            // program current in order to set its samplers.
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            GLProgram* program = loadBuiltinProgram(type);
            const GLuint previous = static_cast<GLuint>(current);
            if (previous == 0 || glIsProgram(previous))
                GL::useProgram(previous);
            return program;
        }
    }
    return nullptr;
}

bool GLProgramCache::hasGLProgram(const std::string& key) const
{
    return _programs.find(key) != _programs.end();
}

// Stores a program under a key with a reference of its own, replacing and releasing the one held
// before. A null program just removes the entry, after which a built-in key is built anew at its
// next lookup.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // Storing the same program again must change nothing: the release below could otherwise
        // drop its last reference just before the retain.
        if (it->second == program)
            return;
        it->second->release();
        _programs.erase(it);
    }
    if (program) {
        program->retain();
        _programs[key] = program;
    }
}

// Expects a type from 0 to 34, since it indexes the table without a check; both callers in this
// class take it from a loop over that range.
GLProgram* GLProgramCache::loadBuiltinProgram(int type)
{
    auto* program = new (std::nothrow) GLProgram();
    if (!program) {
        log("GLProgramCache: out of memory for the program \"%s\"", kBuiltins[type].key);
        return nullptr;
    }
    // The result of the build is not reported back. A program with errors is stored too, so the
    // failure is logged once and not repeated at every lookup.
    buildBuiltinProgram(program, type);
    addGLProgram(program, kBuiltins[type].key);
    // Drops the creation reference. The one taken by addGLProgram remains and keeps the returned
    // pointer valid.
    program->release();
    return program;
}

void GLProgramCache::loadBuiltinPrograms()
{
    // Types already built are skipped, so programs in use keep their GL objects. Unlike
    // getGLProgram, this path does not restore the program that was current before.
    auto load = [this](int type) {
        if (!hasGLProgram(kBuiltins[type].key))
            loadBuiltinProgram(type);
    };
    for (int type = 0; type < TYPE_MAX; ++type) {
        // The particle colour program is built before the particle texture
        // program.
        if (type == TYPE_3D_PARTICLE_TEXTURE)
            load(TYPE_3D_PARTICLE_COLOR);
        else if (type == TYPE_3D_PARTICLE_COLOR)
            load(TYPE_3D_PARTICLE_TEXTURE);
        else
            load(type);
    }
}

// With counts of 1, 2 and 3, the text defines MAX_DIRECTIONAL_LIGHT_NUM as 1, MAX_POINT_LIGHT_NUM
// as 2 and MAX_SPOT_LIGHT_NUM as 3. Each define starts and ends with a line break, so more defines
// or shader code can follow directly.
std::string GLProgramCache::lightDefines() const
{
    Configuration* config = Configuration::getInstance();
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  config->getMaxDirectionalLightsInShader(), config->getMaxPointLightsInShader(),
                  config->getMaxSpotLightsInShader());
    return text;
}

// Runs the steps in the order GL needs: compile, bind attribute locations, link, then look up
// uniforms. A compile failure is logged but does not end the method, so the link is still tried
// and may log a second message.
void GLProgramCache::buildBuiltinProgram(GLProgram* program, int type)
{
    if (!program || type < 0 || type >= TYPE_MAX)
        return;
    const BuiltinSources& sources = kBuiltins[type];

    bool compiled = false;
    // Relies on the five lit types being consecutive in the enum, 20 to 24; a new lit type has to
    // go inside that range to get the defines.
    if (type >= TYPE_3D_POSITION_NORMAL && type <= TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE) {
        std::string prefix = lightDefines();
        // Types 23 and 24 use the same sources as 21 and 22, so this define alone makes them the
        // normal-mapped variants.
        if (type == TYPE_3D_POSITION_BUMPEDNORMAL_TEXTURE || type == TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE)
            prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        const std::string vertex = prefix + *sources.vertex;
        const std::string fragment = prefix + *sources.fragment;
        compiled = program->initWithSources(vertex.c_str(), fragment.c_str());
    } else {
        compiled = program->initWithSources(*sources.vertex, *sources.fragment);
    }
    if (!compiled) {
        log("GLProgramCache: the program \"%s\" does not compile:\n%s", sources.key,
            program->getShaderLog().c_str());
    }
    // A bound location only takes effect at the next link, so this has to come before link().
    if (type == TYPE_POSITION_U_COLOR)
        program->bindAttributeLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);

    if (!program->link())
        log("GLProgramCache: the program \"%s\" does not link:\n%s", sources.key, program->getProgramLog().c_str());
    program->lookUpBuiltinUniforms();
}

// Types that are not in the map are left alone: their first lookup reads the new light counts
// anyway. The map entries and program pointers stay the same, only the GL objects behind them are
// replaced.
void GLProgramCache::rebuildLightPrograms()
{
    for (int type = TYPE_3D_POSITION_NORMAL; type <= TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE; ++type) {
        auto it = _programs.find(kBuiltins[type].key);
        if (it == _programs.end())
            continue;
        GLProgram* program = it->second;
        // The old GL objects go: only the program object keeps its identity.
        program->deleteGLObjects();
        buildBuiltinProgram(program, type);
    }
}

}  // namespace gx
