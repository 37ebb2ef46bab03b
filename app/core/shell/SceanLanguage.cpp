/*
 * Builds a scene that lists the interface languages and switches to the one tapped. init loads the
 * sheets, computes the layout and fills two parallel lists before it creates the table, because
 * the table's callbacks answer from them. A tap runs from tableCellTouched to chooseLanguage,
 * which changes the language in Global, then redraws the rows, the top bar's sheet and the title
 * from it. _topSheet records which localized sheet is loaded, so that a switch can take out
 * exactly that one.
 */
#include "core/shell/SceanLanguage.h"

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/InterfaceLanguages.h"
#include "core/TextIds.h"
#include "core/shell/TextEdge.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"

namespace {

// init passes these rows, the default row and the visible width to ListLayout::forWidth. Where the
// second value is a fraction it is the first divided by 1024: 2388 / 1024 = 2.33203125. A new row
// of that kind needs the same quotient.
const ListRow kLanguageRows[] = {
    {2048, 0, true, 190, -30, 18, 600, 620, 250, 72},
    {1024, 0, true, 190, -30, 18, 600, 620, 250, 72},
    {2388, 2.33203125f, true, 190, -30, 18, 600, 620, 250, 70},
    {2266, 2.212890625f, true, 190, -70, 18, 580, 560, 250, 65},
    {2224, 2.171875f, true, 190, -30, 18, 600, 615, 250, 65},
    {2688, 2, false, 380, 0, 45, 940, 1030, 490, 134},
    {2532, 2, false, 380, 0, 45, 860, 960, 490, 120},
    {2436, 2, false, 380, 0, 38, 810, 895, 490, 110},
    {1792, 2, false, 290, 0, 32, 610, 684, 400, 86},
    {2208, 2, false, 380, 0, 40, 940, 1020, 490, 128},
};
const ListRow kLanguageDefaultRow = {1334, 1, false, 250, -20, 28, 560, 615, 340, 75};

// The languages in their own names.
constexpr PerLanguage<const char*> kLanguageNames = perLanguage<const char*>({
    {"cn", "中文"},
    {"en", "English"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"es", "español"},
    {"ar", "عربي"},
    {"ja", "日本"},
});

const gx::Color3B kCurrentColor(35, 225, 255);
const gx::Color3B kOtherColor(220, 220, 220);

}  // namespace

SceanLanguage* SceanLanguage::create()
{
    // The nothrow form yields null instead of an exception, and deleting null is harmless, so both
    // failures end in the same two lines. A scene that succeeds belongs to the autorelease pool: a
    // caller that wants to keep it has to retain it.
    auto* scene = new (std::nothrow) SceanLanguage();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanLanguage::~SceanLanguage()
{
    // This has to run in the destructor's body, while _sheets and the child nodes still exist.
    _sheets.releaseAll(this);
}

bool SceanLanguage::init()
{
    if (!gx::Scene::init())
        return false;
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    loadSpriteSheets();
    layout = ListLayout::forWidth(kLanguageRows, kLanguageDefaultRow, size.width);
    // The rows must be there before addTable, since the table asks this scene for their number and
    // contents.
    fillLanguages();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    ShellList::addTable(this, this, this, gx::Size(layout.tableWidth, static_cast<float>(layout.tableHeight)),
                        layout.tablePosition, 30 * layout.scale);

    titleLabel = gx::Label::createWithSystemFont(Global::getInstance()->text(kTextLanguageTitle), "fonts/arial.ttf",
                                                 static_cast<float>(layout.fontSize) * 1.2f, gx::Size::ZERO,
                                                 gx::TextHAlignment::LEFT, gx::TextVAlignment::CENTER);
    if (titleLabel) {
        titleLabel->setColor(gx::Color3B(255, 255, 255));
        titleLabel->setAnchorPoint(gx::Vec2(0, 0));
        // The title starts invisible, waits half a second and fades in over another half, so it is
        // fully visible one second after the action starts.
        titleLabel->setOpacity(0);
        titleLabel->setPosition(layout.tablePosition.x, static_cast<float>(layout.extraY));
        addChild(titleLabel);
        titleLabel->runAction(
            gx::Sequence::create(gx::DelayTime::create(0.5f), gx::FadeIn::create(0.5f), nullptr));
    }
    TopBar::getInstance()->addScreenBackButton(this);
    return true;
}

void SceanLanguage::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    // The name is kept because it depends on the language at this moment; after a switch it could
    // no longer be derived from Global.
    _topSheet = SceneSheets::localized("SceanTop", width, Global::getInstance()->language);
    _sheets.load(_topSheet);
    _sheets.load("Elements");
}

void SceanLanguage::fillLanguages()
{
    // Clearing first keeps a second call from doubling the rows. Name and code are joined by index
    // alone, so kLanguageNames must keep the order of kLanguageCodes.
    languageNames.clear();
    languageCodes.clear();
    for (size_t i = 0; i < kLanguageNames.size(); ++i) {
        languageNames.emplace_back(kLanguageNames[i]);
        languageCodes.emplace_back(kLanguageCodes[i]);
    }
}

void SceanLanguage::chooseLanguage(ssize_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= languageCodes.size())
        return;
    Global* global = Global::getInstance();
    // The switch comes before everything below: the reloaded cells, the sheet name and the title
    // all read the new language from Global.
    global->switchLanguage(languageCodes[index].asString());
    global->playClick();
    if (auto* table = static_cast<gx::extension::TableView*>(getChildByTag(TopBar::kTableTag)))
        table->reloadData();

    // The frames of the top bar carry their captions: the old language's
    // must not stay in the cache under the same names for the next scene.
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const std::string topSheet = SceneSheets::localized("SceanTop", width, global->language);
    // From "cn" to "fr" at width 2048 the name goes from "SceanTop-hd" to "frSceanTop-hd". Tapping
    // the current language gives the same name and leaves the sheets alone. The old sheet is
    // unloaded first, because unloading it afterwards could take away new frames of the same name.
    if (topSheet != _topSheet) {
        _sheets.unload(_topSheet);
        _topSheet = topSheet;
        _sheets.load(_topSheet);
    }
    if (titleLabel)
        titleLabel->setString(global->text(kTextLanguageTitle));
}

ssize_t SceanLanguage::numberOfCellsInTableView(gx::extension::TableView*)
{
    return static_cast<ssize_t>(languageNames.size());
}

gx::Size SceanLanguage::tableCellSizeForIndex(gx::extension::TableView*, ssize_t)
{
    return gx::Size(layout.tableWidth, layout.rowHeight);
}

gx::extension::TableViewCell* SceanLanguage::tableCellAtIndex(gx::extension::TableView*, ssize_t index)
{
    gx::extension::TableViewCell* cell = gx::extension::TableViewCell::create();
    // An index outside the list yields an empty cell, not null.
    if (!cell || index < 0 || static_cast<size_t>(index) >= languageNames.size())
        return cell;
    // The mark is worked out from Global for each cell built, so reloadData is enough to move it
    // to another row.
    const bool current = languageCodes[index].asString() == Global::getInstance()->language;
    const std::string name = languageNames[index].asString();
    gx::Label* label = gx::Label::createWithSystemFont(current ? "√ " + name : name, "fonts/arial.ttf",
                                                       static_cast<float>(layout.fontSize),
                                                       gx::Size(layout.tableWidth, layout.rowHeight),
                                                       gx::TextHAlignment::LEFT, gx::TextVAlignment::CENTER);
    if (label) {
        label->setColor(current ? kCurrentColor : kOtherColor);
        label->setAnchorPoint(gx::Vec2(0, 0));
        label->setPosition(50, 0);
        // The box reaches 50 past the table's right edge: a name aligned
        // right (Arabic in the Arabic interface) would end where the table
        // no longer shows it, so its box ends 50 before that edge instead.
        TextEdge::keepBefore(label, layout.tableWidth);
        cell->addChild(label);
    }
    if (gx::Sprite* separator =
            ShellList::rectangle(layout.tableWidth, 2 * layout.scale, gx::Color3B(0, 0, 0), 51))
        cell->addChild(separator);
    return cell;
}

void SceanLanguage::tableCellTouched(gx::extension::TableView*, gx::extension::TableViewCell* cell)
{
    if (cell)
        chooseLanguage(cell->getIdx());
}

void SceanLanguage::onEnterTransitionDidFinish()
{
    gx::Scene::onEnterTransitionDidFinish();
    ShellList::showTable(this);
}
