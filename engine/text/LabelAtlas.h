// A label drawn from a fixed grid of character cells in one texture.
#pragma once

#include <string>

#include "scene/AtlasNode.h"

namespace gx {

class Texture2D;

class LabelAtlas : public AtlasNode {
public:
    // A new, empty, autoreleased label, or null.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    // Sets the label up over `texture`, whose cells are itemWidth x
    // itemHeight and show the characters from `startCharMap` on, and sets
    // the text. False when no atlas can be made (no texture).
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    // Replaces the text, one cell per character.
    void setString(const std::string& label);
    const std::string& getString() const { return _string; }

protected:
    LabelAtlas();

    std::string _string;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _mapStartChar = 0;
};

}  // namespace gx
