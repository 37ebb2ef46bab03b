// Particle lists: the emitter read from a list file (its texture by a name
// beside it, or embedded as gzip data in base64), then stepped for a few
// frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/Director.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gxfuzz::makeGLCurrent();
    const std::string path = gxfuzz::prepareProcess() + "input.plist";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    if (gx::ParticleSystemQuad* emitter = gx::ParticleSystemQuad::create(path)) {
        for (float dt : {0.0f, 0.1f, 0.5f, 2.0f})
            emitter->update(dt);
    }
    gxfuzz::endFrame();
    if (gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache())
        textures->removeAllTextures();
    return 0;
}
