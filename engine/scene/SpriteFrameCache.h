// The process-wide table of sprite frames by name, filled from sprite-sheet
// property lists.
#pragma once

#include <set>
#include <string>

#include "foundation/Map.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteFrame.h"

namespace gx {

// Frames by name, aliases of frame names, and the set of sheets already
// loaded.
//
// A sheet is a property list whose root holds "frames" (frame name to frame
// dictionary) and "metadata" ("format" 0 to 3, "size" of the texture in
// pixels, and optionally "pixelFormat", the format to load the texture in).
// All lengths in a sheet are pixels. The first frame loaded under a name
// stays; format 3 adds aliases, polygon meshes and anchor points.
//
// Sheets come from downloaded packages too, so everything read from one is
// checked: a sheet that cannot be read, has no "frames", an unknown format
// or no texture adds nothing, logs why and is not recorded as loaded; bad
// mesh data is dropped (the frame stays a plain rectangle).
//
// Main thread only.
class SpriteFrameCache : public Ref {
public:
    // The cache, made on first use.
    static SpriteFrameCache* getInstance();
    // Releases the cache (the director's reset).
    static void destroyInstance();

    ~SpriteFrameCache() override;

    // Reads the sheet `plist` with the texture file `textureFileName`
    // unless `plist` (as passed) was loaded already. Recorded as loaded only
    // when the sheet was read and its texture loaded.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    // Loads the texture (in the sheet's "pixelFormat" when it names one) and
    // reads the frames. False, with a log line, when the sheet is not one or
    // the texture does not load.
    bool addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath);
    // Reads the frames of the sheet into the table. False, with a log line,
    // when there is no "frames" dictionary, the format is unknown or the
    // texture is null.
    bool addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);

    // The frame of that name, else the frame an alias of that name names;
    // null when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    // Removes the frames nobody else holds; when one was removed, every
    // sheet will be read again by its next load.
    void removeUnusedSpriteFrames();
    // Removes the frame of that name (or the frame an alias of that name
    // names, with the alias); every sheet will be read again by its next
    // load.
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames the sheet names and forgets that it was loaded.
    void removeSpriteFramesFromFile(const std::string& plist);
    // Removes the frames named in the dictionary's "frames".
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);

protected:
    SpriteFrameCache();
    bool init();

    // Takes `name` out of the table, dropping the frame's cap insets.
    void eraseFrame(const std::string& name);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
};

}  // namespace gx
