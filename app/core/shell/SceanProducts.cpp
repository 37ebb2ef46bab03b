/*
 * Shows a table of apps whose rows open a web or store link when tapped. init first turns the
 * screen width into positions and sizes, then fills three parallel lists of titles, descriptions
 * and links, and only then creates the table that reads them. The interface language decides which
 * rows exist, and isProductsPageRow relies on the same language flag to recognize the last Chinese
 * row, so the lists must be filled again if the language changes while the scene lives.
 */
#include "core/shell/SceanProducts.h"

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/HostSettings.h"
#include "core/TextIds.h"
#include "core/shell/ShellList.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "platform/Application.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace {

// One row of the layout. In a `scaled` row the values are multiples of the
// scale (the width / 1024 when `scale` is 0); the table's y is then
// 55 + tableY x scale.
struct ProductsRow {
    int width;
    float scale;
    bool scaled;
    float table[2];
    float title[2];
    float description[2];
    float badge[2];
    float titleFontSize;
    float descriptionFontSize;
    float topMargin;
    float margin;  // the table is the width less this wide
    float rowHeight;
    float descriptionWidth;
};

// Two kinds of row are mixed here: scaled ones hold small numbers to be multiplied, the others
// hold final values. The flag and the numbers must therefore be changed together. 2048 and 1024
// leave the scale at 0 and get 2 and 1 from their width.
const ProductsRow kProductsRows[] = {
    {2048, 0, true, {190, -100}, {0, 102}, {0, 15}, {620, 70}, 24, 18, 124, 250, 140, 550},
    {1024, 0, true, {190, -100}, {0, 102}, {0, 15}, {620, 70}, 24, 18, 188, 250, 140, 550},
    {2388, 2.33203125f, true, {190, -100}, {0, 102}, {0, 15}, {620, 70}, 24, 18, 110, 250, 140, 550},
    {2266, 2.212890625f, true, {190, -100}, {0, 102}, {0, 15}, {620, 70}, 24, 18, 75, 250, 140, 550},
    {2224, 2.171875f, true, {190, -100}, {0, 102}, {0, 15}, {620, 70}, 24, 18, 110, 250, 140, 550},
    {2688, 1, false, {380, -35}, {0, 165}, {0, 65}, {1780, 110}, 46, 40, 200, 500, 220, 1660},
    {2532, 1, false, {380, -55}, {0, 162}, {0, 63}, {1540, 110}, 44, 36, 170, 490, 220, 1460},
    {2436, 1, false, {380, -55}, {0, 162}, {0, 63}, {1540, 110}, 44, 36, 170, 490, 220, 1460},
    {1792, 1, false, {280, -55}, {0, 130}, {0, 33}, {1160, 90}, 36, 27, 110, 370, 180, 1140},
    {2208, 1, false, {360, -55}, {0, 165}, {0, 65}, {1420, 110}, 44, 35, 220, 470, 220, 1340},
    {1334, 1, false, {220, -55}, {0, 100}, {0, 14}, {880, 70}, 29, 23, 134, 290, 140, 840},
};
// Every other width: the layout of 1334 with the narrow description.
const ProductsRow kProductsDefaultRow = {0, 1, false, {220, -55}, {0, 100}, {0, 14}, {880, 70}, 29, 23, 134, 290, 140, 550};

// The text ids of these apps are reached by adding 0 or 1 to the first id, so raising this count
// needs further consecutive title and description ids.
constexpr int kAppsOfOtherLanguages = 2;
constexpr float kDescriptionHeight = 130;

}  // namespace

SceanProducts* SceanProducts::create()
{
    // Either a finished, autoreleased scene or null comes back; a scene whose init fails is
    // deleted here and never reaches the caller.
    auto* scene = new (std::nothrow) SceanProducts();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanProducts::~SceanProducts()
{
    _sheets.releaseAll(this);
}

bool SceanProducts::init()
{
    if (!gx::Scene::init())
        return false;
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    loadSpriteSheets();
    // initLayout sets tableWidth, tableTopMargin and tablePosition, which addTable needs below, so
    // it cannot move after it.
    initLayout();
    fillProducts(HostSettings::shared());
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    ShellList::addTable(this, this, this, gx::Size(tableWidth, size.height - static_cast<float>(tableTopMargin)),
                        tablePosition, 100 * productsScale);
    TopBar::getInstance()->addBackButton(this);
    return true;
}

void SceanProducts::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    // The names here do not follow SceneSheets::sized: below 1792 there is no suffix, and the 1792
    // sheet is spelled without the final "s". They have to match the files as they stand.
    if (width > 1792)
        _sheets.load("SceanProducts-hd");
    else if (width == 1792)
        _sheets.load("SceanProduct1792");
    else
        _sheets.load("SceanProducts");
}

void SceanProducts::initLayout()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const ProductsRow& row = rowForWidth(kProductsRows, width, kProductsDefaultRow);
    // Worked for 2048: the scale is 2048 / 1024 = 2, the table lands at x 190 x 2 = 380 and y -100
    // x 2 + 55 = -145, its width is 2048 - 250 x 2 = 1548 and a row is 280 high. For 1334 the unit
    // is 1, so the table is at (220, -55) and 1334 - 290 = 1044 wide.
    productsScale = row.scale > 0 ? row.scale : width / 1024.0f;
    const float s = productsScale;
    const float unit = row.scaled ? s : 1.0f;
    auto at = [unit](const float (&xy)[2]) { return gx::Vec2(xy[0] * unit, xy[1] * unit); };
    tablePosition = at(row.table);
    if (row.scaled)
        tablePosition.y += 55;
    appTitlePosition = at(row.title);
    appDescriptionPosition = at(row.description);
    badgePosition = at(row.badge);
    // The casts cut off the fraction instead of rounding: at width 2388 the title size is 24 x
    // 2.33203125 = 55.96875 and becomes 55.
    titleFontSize = static_cast<int>(row.titleFontSize * unit);
    descriptionFontSize = static_cast<int>(row.descriptionFontSize * unit);
    tableTopMargin = static_cast<int>(row.topMargin * unit);
    tableWidth = width - row.margin * unit;
    rowHeight = row.rowHeight * unit;
    // The box uses the scale and not the unit. The two agree as long as every unscaled row keeps a
    // scale of 1.
    descriptionBox = gx::Size(row.descriptionWidth * s, kDescriptionHeight * s);
}

void SceanProducts::fillProducts(const HostSettings& settings)
{
    // Each branch below appends to all three lists once per row, which keeps one index valid for
    // title, description and link.
    appTitles.clear();
    appDescriptions.clear();
    appLinks.clear();
    Global* global = Global::getInstance();
    const std::string& language = global->language;
    if (!global->isNotChinese) {
        for (const HostSettings::OtherApp& app : settings.otherApps) {
            appTitles.emplace_back(app.title);
            appDescriptions.emplace_back(app.description);
            appLinks.emplace_back(HostSettings::pageOfRegion(app.storePages, language));
        }
        appTitles.emplace_back(settings.productsPageTitle);
        // The empty description is a placeholder that keeps the lists equally long;
        // tableCellAtIndex returns before it would draw it.
        appDescriptions.emplace_back(std::string());
        appLinks.emplace_back(settings.productsPageAddress);
        return;
    }
    for (int i = 0; i < kAppsOfOtherLanguages; ++i) {
        appTitles.emplace_back(global->text(kTextApp1Title + i));
        appDescriptions.emplace_back(global->text(kTextApp1Description + i));
        // The texts come from the text table and the links from the settings, so the settings may
        // hold fewer apps than there are rows. With one app, the second row still shows its texts
        // but has an empty link.
        const bool known = static_cast<size_t>(i) < settings.otherApps.size();
        appLinks.emplace_back(known ? HostSettings::pageOfRegion(settings.otherApps[i].storePages, language)
                                    : std::string());
    }
}

bool SceanProducts::isProductsPageRow(ssize_t index) const
{
    // With three apps in Chinese there are four titles, and index 3 matches because 3 + 1 = 4. The
    // index must already be checked for range, as tableCellAtIndex does.
    return !Global::getInstance()->isNotChinese && static_cast<size_t>(index) + 1 == appTitles.size();
}

ssize_t SceanProducts::numberOfCellsInTableView(gx::extension::TableView*)
{
    return static_cast<ssize_t>(appTitles.size());
}

gx::Size SceanProducts::tableCellSizeForIndex(gx::extension::TableView*, ssize_t)
{
    return gx::Size(tableWidth, rowHeight);
}

gx::extension::TableViewCell* SceanProducts::tableCellAtIndex(gx::extension::TableView*, ssize_t index)
{
    gx::extension::TableViewCell* cell = gx::extension::TableViewCell::create();
    if (!cell || index < 0 || static_cast<size_t>(index) >= appTitles.size())
        return cell;
    const float s = productsScale;
    gx::Label* title = gx::Label::createWithSystemFont(appTitles[index].asString(), "Arial",
                                                       static_cast<float>(titleFontSize), gx::Size::ZERO,
                                                       gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP);
    if (title) {
        title->setColor(gx::Color3B(0, 183, 238));
        // The anchor at half height makes the y of the layout the middle of the text, so a change
        // of font size does not shift its centre. The description and the badge are anchored the
        // same way.
        title->setAnchorPoint(gx::Vec2(0, 0.5f));
        title->setPosition(appTitlePosition);
        cell->addChild(title);
    }
    if (gx::Sprite* separator = ShellList::rectangle(tableWidth, 2 * s, gx::Color3B(120, 120, 120), 255))
        cell->addChild(separator);
    // The page row has only a title and the separator, added above so that this early return does
    // not lose it. The title moves down by 20 units of scale: at width 2048 from y 204 to 164 in a
    // row 280 high.
    if (isProductsPageRow(index)) {
        if (title)
            title->setPosition(appTitlePosition.x, appTitlePosition.y - 20 * s);
        return cell;
    }
    gx::Label* description = gx::Label::createWithSystemFont(
        appDescriptions[index].asString(), "fonts/arial.ttf", static_cast<float>(descriptionFontSize), descriptionBox,
        gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP);
    if (description) {
        description->setColor(gx::Color3B(180, 180, 180));
        description->setAnchorPoint(gx::Vec2(0, 0.5f));
        description->setPosition(appDescriptionPosition);
        cell->addChild(description);
    }
    if (gx::Sprite* badge = SceneSheets::sprite("appStore.png")) {
        badge->setAnchorPoint(gx::Vec2(0, 0.5f));
        badge->setPosition(badgePosition);
        cell->addChild(badge);
    }
    return cell;
}

void SceanProducts::tableCellTouched(gx::extension::TableView*, gx::extension::TableViewCell* cell)
{
    // A missing cell becomes -1, so one range check covers both cases.
    const ssize_t index = cell ? cell->getIdx() : -1;
    if (index < 0 || static_cast<size_t>(index) >= appLinks.size())
        return;
    const std::string link = appLinks[index].asString();
    // An empty link is a normal outcome of fillProducts when the settings lack the app; the tap
    // then leaves only a log line.
    if (link.empty()) {
        gx::log("SceanProducts: row %zd has no link in the host settings", index);
        return;
    }
    if (gx::Application* application = gx::Application::getInstance())
        application->openURL(link);
}

void SceanProducts::onEnterTransitionDidFinish()
{
    gx::Scene::onEnterTransitionDidFinish();
    ShellList::showTable(this);
}
