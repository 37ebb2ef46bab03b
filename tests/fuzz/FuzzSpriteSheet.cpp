// Sprite sheets (formats 0 to 3, with aliases, trimming, rotation and
// polygon meshes) read into the frame cache over a small texture, and a
// sprite made from each frame read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

namespace {

gx::Texture2D* sheetTexture()
{
    static gx::Texture2D* texture = [] {
        gxfuzz::makeGLCurrent();
        auto* made = new gx::Texture2D();
        std::vector<uint8_t> pixels(64 * 64 * 4, 0x80);
        made->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888,
                           64, 64, gx::Size(64, 64));
        return made;
    }();
    return texture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gx::Texture2D* texture = sheetTexture();
    gx::ValueMap sheet = gxfuzz::valueMapOf(data, size);
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    if (cache->addSpriteFramesWithDictionary(sheet, texture)) {
        const auto frames = sheet.find("frames");
        if (frames != sheet.end() && frames->second.getType() == gx::Value::Type::MAP) {
            for (const auto& entry : frames->second.asValueMap()) {
                if (gx::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first))
                    gx::Sprite::createWithSpriteFrame(frame);
            }
        }
    }
    gxfuzz::endFrame();
    cache->removeSpriteFramesFromDictionary(sheet);
    cache->removeUnusedSpriteFrames();
    return 0;
}
