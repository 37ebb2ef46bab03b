/*
 * Maps a screen width and language to sheet names, and keeps the list of sheets one scene has
 * loaded into the shared sprite-frame cache. load and unload keep that list in step with the
 * cache, and releaseAll uses it when the scene is destroyed.
 */
#include "core/shell/SceneSheets.h"

#include <algorithm>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

std::string SceneSheets::sizeSuffix(float width)
{
    // The width has to be exactly 1792 for the middle size; 1791 already gets "1334".
    if (width > 1792)
        return "-hd";
    return width == 1792 ? "1792" : "1334";
}

std::string SceneSheets::sized(const std::string& base, float width)
{
    return base + sizeSuffix(width);
}

std::string SceneSheets::localized(const std::string& base, float width, const std::string& language)
{
    // At width 2048 "SceanTop" becomes "SceanTop-hd" for "cn" and "frSceanTop-hd" for "fr".
    return (language == "cn" ? std::string() : language) + sized(base, width);
}

void SceneSheets::load(const std::string& name)
{
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name + ".pv.plist", name + ".pvr.gxz");
    // A sheet loaded twice is listed once.
    if (!has(name))
        _names.push_back(name);
}

void SceneSheets::unload(const std::string& name)
{
    gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(name + ".pv.plist");
    _names.erase(std::remove(_names.begin(), _names.end(), name), _names.end());
}

void SceneSheets::removeFrames() const
{
    // The list itself stays as it was, so has still reports these sheets afterwards.
    for (const std::string& name : _names)
        gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(name + ".pv.plist");
}

void SceneSheets::releaseAll(gx::Node* scene) const
{
    // A node's children outlive its own destructor's body: without this the
    // scene's sprites would still hold their frames and textures here.
    if (scene)
        scene->removeAllChildren();
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    // No frame bears a sheet's file name: the call only makes the cache
    // forget that it has read the sheet.
    for (const std::string& name : _names)
        frames->removeSpriteFrameByName(name + ".pv.plist");
    frames->removeUnusedSpriteFrames();
    // Textures go after frames, because a frame still in the cache would keep its texture in use.
    // The last call empties the whole shared cache, not just this scene's part.
    if (gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache()) {
        textures->removeUnusedTextures();
        textures->removeAllTextures();
    }
}

bool SceneSheets::has(const std::string& name) const
{
    return std::find(_names.begin(), _names.end(), name) != _names.end();
}

gx::Sprite* SceneSheets::sprite(const std::string& frame)
{
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName(frame);
    if (!sprite)
        gx::log("SceneSheets: no sprite frame %s", frame.c_str());
    return sprite;
}
