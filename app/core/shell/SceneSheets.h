// The sprite sheets of one scene: their names by screen width and interface
// language, loading them into the sprite-frame cache, and letting them go
// when the scene goes. Every sheet is a ".pv.plist" frame list with its
// ".pvr.gxz" texture. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace gx {
class Node;
class Sprite;
}  // namespace gx

class SceneSheets {
public:
    // The size of the sheets drawn in three sizes: "-hd" above 1792 units,
    // "1792" at 1792, "1334" below.
    static std::string sizeSuffix(float width);
    // `base` with the size suffix, e.g. "SceanList1792".
    static std::string sized(const std::string& base, float width);
    // The sized name with the language code in front for every interface
    // language but Chinese, e.g. "frSceanTop-hd".
    static std::string localized(const std::string& base, float width, const std::string& language);

    // Adds the sheet `name` ("<name>.pv.plist" with "<name>.pvr.gxz") and
    // remembers it as this scene's.
    void load(const std::string& name);
    // Removes the frames of one of this scene's sheets from the cache and
    // forgets it as this scene's.
    void unload(const std::string& name);
    // Removes the frames of every sheet of this scene from the cache.
    void removeFrames() const;
    // What a leaving extra scene does: its nodes go first, so that the frames
    // and textures they held count as unused; the cache forgets which sheets
    // it has read, removes the frames nobody else holds, then the texture
    // cache drops its unused textures and empties.
    void releaseAll(gx::Node* scene) const;

    const std::vector<std::string>& names() const { return _names; }
    bool has(const std::string& name) const;

    // The sprite of a frame of the cache; null, with one log line naming the
    // frame, when the cache has no such frame.
    static gx::Sprite* sprite(const std::string& frame);

private:
    std::vector<std::string> _names;
};
