// A label drawn from a fixed grid of character cells in one texture.
#pragma once

#include <string>

#include "scene/AtlasNode.h"
#include "text/LabelProtocol.h"

namespace gx {

class Texture2D;

// Each character of the text shows the cell of its code minus the first
// character code (as a byte), counted along the rows of the texture's grid.
// The label is as wide as the text's cells and one cell high; a character
// without a cell in the grid leaves its place empty.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // A new, empty, autoreleased label, or null.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    // "<LabelAtlas | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

    // Sets the label up over `texture`, whose cells are itemWidth x
    // itemHeight (points, or texture pixels when the label ignores the
    // content scale factor) and show the characters from `startCharMap` on,
    // and sets the text. False when no atlas can be made.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    // Replaces the text and rebuilds the quads, one cell per character.
    // Before initWithString only the text is kept.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    // Writes one quad per character of the text.
    void updateAtlasValues() override;

protected:
    LabelAtlas();

    // The displayed colour and opacity into every quad in use.
    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace gx
