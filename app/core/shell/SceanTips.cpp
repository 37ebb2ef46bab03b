/*
 * Lists the tips already read and slides in a strip that counts them. collectTips marks the first
 * tip as read and copies the read tips out of Global into two parallel lists, from which the
 * table's callbacks build the rows. The strip takes its count directly from Global instead, so it
 * is added after collectTips to include that first tip. The lists are a snapshot: a tip read later
 * appears only after collectTips runs again and the table reloads.
 */
#include "core/shell/SceanTips.h"

#include <cstdio>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/LocalizedTextTable.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"

namespace {

// These go through ListLayout::forWidth in init, together with the default row and the visible
// width. The resulting layout supplies the table and its cells as well as the bottom strip, so a
// changed row height alters both.
const ListRow kTipsRows[] = {
    {2048, 0, true, 190, -30, 18, 600, 20, 250, 60},
    {1024, 0, true, 190, -30, 18, 600, 20, 250, 60},
    {2388, 2.33203125f, true, 190, -30, 18, 600, 20, 250, 60},
    {2266, 2.212890625f, true, 190, -70, 18, 600, 20, 250, 60},
    {2224, 2.171875f, true, 190, -30, 18, 600, 20, 250, 60},
    {2688, 2, false, 380, 0, 45, 940, 50, 490, 140},
    {2532, 2, false, 380, 0, 38, 860, 50, 490, 140},
    {2436, 2, false, 380, 0, 38, 860, 50, 490, 140},
    {1792, 2, false, 290, -90, 32, 630, 40, 400, 120},
    {2208, 2, false, 380, 0, 40, 940, 50, 490, 140},
};
const ListRow kTipsDefaultRow = {1334, 1, false, 250, 10, 24, 580, 24, 340, 80};

const gx::Color3B kCounterColor(255, 105, 105);
// Odd and even refer to the table's index, which starts at 0: the top row gets the even colour.
const gx::Color3B kOddRowColor(0, 183, 238);
const gx::Color3B kEvenRowColor(35, 225, 255);

}  // namespace

SceanTips* SceanTips::create()
{
    // Null is returned both when memory runs out and when init fails; otherwise the scene is
    // autoreleased and must be retained by whoever keeps it.
    auto* scene = new (std::nothrow) SceanTips();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanTips::~SceanTips()
{
    _sheets.releaseAll(this);
}

bool SceanTips::init()
{
    if (!gx::Scene::init())
        return false;
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    _sheets.load("Elements");
    layout = ListLayout::forWidth(kTipsRows, kTipsDefaultRow, size.width);
    // Needed before addTable, which uses this scene as its data source, and before
    // addCounterStrip, which counts the tips.
    collectTips();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    ShellList::addTable(this, this, this, gx::Size(layout.tableWidth, static_cast<float>(layout.tableHeight)),
                        layout.tablePosition, 100 * layout.scale);
    addCounterStrip();
    TopBar::getInstance()->addScreenBackButton(this);
    return true;
}

void SceanTips::collectTips()
{
    Global* global = Global::getInstance();
    // Tips are counted from 0 in Global, so this is the tip shown as number 1.
    global->markTipRead(0);
    tipNumbers.clear();
    tipTexts.clear();
    const gx::ValueVector& tips = global->tips();
    for (size_t i = 0; i < tips.size(); ++i) {
        if (global->tipReadCount(static_cast<long>(i)) > 0) {
            // The number is the place in the whole list, not the row. If only tips 0 and 3 have
            // been read, the rows are numbered 1 and 4.
            tipNumbers.emplace_back(static_cast<int>(i + 1));
            tipTexts.emplace_back(tips[i].asString());
        }
    }
}

std::string SceanTips::counterText(int collected, unsigned long total, const std::string& language)
{
    // A negative count is raised to 0 before the cast; cast as it is, it would become a huge
    // unsigned number and pass for a full collection. A total of 0 also ends here, whatever the
    // count.
    if (total <= static_cast<unsigned long>(collected < 0 ? 0 : collected))
        return LocalizedTextTable::text(kTextAllTipsCollected, language);
    // "00%d/%lu" below 10, "0%d/%lu" below 100, else "%d/%lu".
    const char* zeros = collected < 10 ? "00" : collected < 100 ? "0" : "";
    char counter[64];
    std::snprintf(counter, sizeof counter, "%s%d/%lu", zeros, collected, total);
    return LocalizedTextTable::text(kTextTipsTitle, language) + " [" + counter + "]";
}

void SceanTips::addCounterStrip()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    gx::Sprite* strip = ShellList::rectangle(size.width, layout.rowHeight, gx::Color3B(0, 0, 0), 51);
    if (!strip)
        return;
    // The strip starts one row height below its final place, waits 0.5 seconds and rises by that
    // same height in 0.3, ending at y 0. Start and movement must use the same value.
    strip->setPosition(0, -layout.rowHeight);
    addChild(strip);
    strip->runAction(gx::Sequence::create(gx::DelayTime::create(0.5f),
                                          gx::MoveBy::create(0.3f, gx::Vec2(0, layout.rowHeight)), nullptr));

    Global* global = Global::getInstance();
    const std::string text = counterText(global->collectedTipCount(), global->tips().size(), global->language);
    gx::Label* counter = gx::Label::createWithSystemFont(text, "fonts/arial.ttf", static_cast<float>(layout.fontSize),
                                                         gx::Size::ZERO, gx::TextHAlignment::LEFT,
                                                         gx::TextVAlignment::CENTER);
    if (!counter)
        return;
    counter->setColor(kCounterColor);
    counter->setAnchorPoint(gx::Vec2(0, 0));
    counter->setPosition(layout.tablePosition.x, static_cast<float>(layout.extraY));
    // As a child of the strip the counter moves with it and needs no action of its own.
    strip->addChild(counter);
}

ssize_t SceanTips::numberOfCellsInTableView(gx::extension::TableView*)
{
    return static_cast<ssize_t>(tipTexts.size());
}

gx::Size SceanTips::tableCellSizeForIndex(gx::extension::TableView*, ssize_t)
{
    return gx::Size(layout.tableWidth, layout.rowHeight);
}

gx::extension::TableViewCell* SceanTips::tableCellAtIndex(gx::extension::TableView*, ssize_t index)
{
    gx::extension::TableViewCell* cell = gx::extension::TableViewCell::create();
    if (!cell || index < 0 || static_cast<size_t>(index) >= tipTexts.size())
        return cell;
    // Number and text are read at the same index, which holds because collectTips appends to both
    // lists together.
    const std::string text =
        std::to_string(tipNumbers[index].asInt()) + ". " + tipTexts[index].asString();
    gx::Label* label = gx::Label::createWithSystemFont(text, "fonts/arial.ttf", static_cast<float>(layout.fontSize),
                                                       gx::Size(layout.tableWidth, layout.rowHeight),
                                                       gx::TextHAlignment::LEFT, gx::TextVAlignment::CENTER);
    if (label) {
        // The colour alternates by row and not by tip number, so neighbouring rows differ even
        // where tips are missing between them.
        label->setColor(index % 2 == 1 ? kOddRowColor : kEvenRowColor);
        label->setAnchorPoint(gx::Vec2(0, 0));
        label->setPosition(0, 0);
        cell->addChild(label);
    }
    if (gx::Sprite* separator =
            ShellList::rectangle(layout.tableWidth, 2 * layout.scale, gx::Color3B(0, 0, 0), 51))
        cell->addChild(separator);
    return cell;
}

void SceanTips::tableCellTouched(gx::extension::TableView*, gx::extension::TableViewCell*) {}

void SceanTips::onEnterTransitionDidFinish()
{
    gx::Scene::onEnterTransitionDidFinish();
    ShellList::showTable(this);
}
