// Character maps: an image cut into equal cells of consecutive characters.
#pragma once

#include <string>

#include "text/Font.h"

namespace gx {

class Texture2D;

// The cells run row by row from the top, left to right, the first holding
// `startCharMap`. Main thread only.
class FontCharMap : public Font {
public:
    // From a property list: "textureFilename" (beside the list), "itemWidth",
    // "itemHeight", "firstChar". Null, with a log line, when the list or its
    // image cannot be loaded, the image lies outside the list's folder or a
    // cell size is not above 0.
    static FontCharMap* create(const std::string& plistFile);
    // From an image file or a texture; null when it cannot be loaded or a
    // cell size is not above 0.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    // Character maps have no kerning.
    std::vector<int> getHorizontalKerningForTextUTF32(const std::u32string& text) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Not held: the atlas takes a reference.
    Texture2D* _texture = nullptr;
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

}  // namespace gx
