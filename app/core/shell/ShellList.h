// What the list scenes of the shell share (tips, interface language, other
// apps): the layout of a table and its rows by screen width, the table
// itself, and the plain rectangles that separate rows. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DesignWidths.h"
#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"

namespace gx {
class Node;
class Scene;
class Sprite;
namespace extension {
class TableView;
class TableViewDataSource;
class TableViewDelegate;
}  // namespace extension
}  // namespace gx

// One row of a list scene's layout table. In a `scaled` row the values are
// multiples of the scale, which is the width / 1024 when `scale` is 0.
struct ListRow {
    int width;
    float scale;
    bool scaled;
    float tableX, tableY;
    float fontSize;
    float tableHeight;
    float extraY;  // the y of what stands beside the table (title, counter)
    float margin;  // the table is the width less this wide
    float rowHeight;
};

// A list scene's layout, in design units; the integer fields are truncated.
struct ListLayout {
    float scale = 1;
    gx::Vec2 tablePosition;
    int fontSize = 0;
    int tableHeight = 0;
    int extraY = 0;
    float tableWidth = 0;
    float rowHeight = 0;

    static ListLayout from(const ListRow& row, float width);
    template <std::size_t N>
    static ListLayout forWidth(const ListRow (&rows)[N], const ListRow& fallback, float width)
    {
        return from(rowForWidth(rows, width, fallback), width);
    }
};

namespace ShellList {

// Adds a list scene's table: vertical, filled top down, anchored at its
// lower-left corner at `position`, opacity 0, hidden until the scene's
// entry ends, tagged 888, rising by `rise` in 0.8 s.
gx::extension::TableView* addTable(gx::Scene* scene, gx::extension::TableViewDataSource* source,
                                   gx::extension::TableViewDelegate* delegate, const gx::Size& size,
                                   const gx::Vec2& position, float rise);
// Shows the scene's table (tag 888).
void showTable(gx::Scene* scene);
// A plain rectangle of `width` x `height` in `color`, anchored at its
// lower-left corner at (0, 0).
gx::Sprite* rectangle(float width, float height, const gx::Color3B& color, std::uint8_t opacity);

}  // namespace ShellList
