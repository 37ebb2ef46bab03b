/*
 * Turns a layout row into concrete sizes and builds the nodes that list scenes share. addTable
 * tags the table it adds to the scene, and showTable later finds it there by that tag, so callers
 * need not keep the pointer between the two calls. Both addTable and rectangle return null when
 * the engine cannot create the node.
 */
#include "core/shell/ShellList.h"

#include "core/shell/TopBar.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "ui/extension/TableView.h"

ListLayout ListLayout::from(const ListRow& row, float width)
{
    ListLayout layout;
    layout.scale = row.scale > 0 ? row.scale : width / 1024.0f;
    // At width 2048 a scaled row with scale 0 has a unit of 2, so a rowHeight of 50 becomes 100;
    // an unscaled row keeps 50 even when its scale is 2.
    const float unit = row.scaled ? layout.scale : 1.0f;
    layout.tablePosition = gx::Vec2(row.tableX * unit, row.tableY * unit);
    layout.fontSize = static_cast<int>(row.fontSize * unit);
    layout.tableHeight = static_cast<int>(row.tableHeight * unit);
    layout.extraY = static_cast<int>(row.extraY * unit);
    layout.tableWidth = width - row.margin * unit;
    layout.rowHeight = row.rowHeight * unit;
    return layout;
}

namespace ShellList {

gx::extension::TableView* addTable(gx::Scene* scene, gx::extension::TableViewDataSource* source,
                                   gx::extension::TableViewDelegate* delegate, const gx::Size& size,
                                   const gx::Vec2& position, float rise)
{
    gx::extension::TableView* table = gx::extension::TableView::create(source, size);
    if (!table)
        return nullptr;
    table->setDirection(gx::extension::ScrollView::Direction::VERTICAL);
    table->setPosition(position);
    table->setDelegate(delegate);
    table->setAnchorPoint(gx::Vec2(0, 0));
    table->setOpacity(0);
    table->setVerticalFillOrder(gx::extension::TableView::VerticalFillOrder::TOP_DOWN);
    table->setVisible(false);
    table->setTag(TopBar::kTableTag);
    // The move is relative, so `position` is the start and the table rests at position.y + rise.
    table->runAction(gx::MoveBy::create(0.8f, gx::Vec2(0, rise)));
    scene->addChild(table);
    return table;
}

void showTable(gx::Scene* scene)
{
    if (gx::Node* table = scene->getChildByTag(TopBar::kTableTag))
        table->setVisible(true);
}

gx::Sprite* rectangle(float width, float height, const gx::Color3B& color, std::uint8_t opacity)
{
    gx::Sprite* sprite = gx::Sprite::create();
    if (!sprite)
        return nullptr;
    sprite->setTextureRect(gx::Rect(0, 0, width, height));
    sprite->setColor(color);
    sprite->setOpacity(opacity);
    sprite->setAnchorPoint(gx::Vec2(0, 0));
    sprite->setPosition(0, 0);
    return sprite;
}

}  // namespace ShellList
