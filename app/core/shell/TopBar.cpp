/*
 * Builds the sliding icon and back-button menus and turns taps on them into scene changes.
 * initLayout picks a row by the visible width and stores the resting positions in fields that the
 * add functions read, so it has to run before them; getInstance sees to that. Each item carries a
 * tag, and one callback switches on it. Going home climbs from the tapped item to its menu and on
 * to the scene, which works because addMenu puts the menu directly under the scene.
 */
#include "core/shell/TopBar.h"

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/HostBridge.h"
#include "core/ScreenRegistry.h"
#include "core/shell/Blogs.h"
#include "core/shell/SceanHonor.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/SceanLanguage.h"
#include "core/shell/SceanProducts.h"
#include "core/shell/SceanTips.h"
#include "core/shell/SceneSheets.h"
#include "foundation/Director.h"
#include "foundation/Vector.h"
#include "renderer/Texture2D.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInterval.h"

namespace {

// One row of the layout. Positions are design units; in a `scaled` row
// they are multiples of the scale.
struct TopBarRow {
    int width;
    float scale;       // 0: the width / 1024
    bool scaled;
    float iconDrop;    // the icons stand this far below the top edge
    float left[4];     // language, tips, other apps, review
    float right[2];    // honours, quiz
    bool fromRight;    // the right group is measured from the right edge
    float listBack[2];
    float plainBack[2];
    float screenBack[2];
};

// Only the 2048 row is scaled: its scale comes out as 2048 / 1024 = 2, so the language icon rests
// at x = 62 * 2 = 124. The other rows hold final positions, and their scale only lengthens the
// slides built here.
const TopBarRow kTopBarRows[] = {
    {2048, 0, true, 59, {62, 137, 212, 287}, {143, 224}, true, {95, 533}, {90, 590}, {90, 630}},
    {2388, 2.33203125f, false, 116.6015625f, {144.5859375f, 319.48828125f, 494.390625f, 669.29296875f},
     {2059.18359375f, 1870.2890625f}, false, {221.54296875f, 1166.015625f}, {209.8828125f, 1375.8984375f},
     {209.8828125f, 1469.1796875f}},
    {2266, 2.212890625f, false, 126.134765625f, {137.19921875f, 303.166015625f, 469.1328125f, 635.099609375f},
     {1953.982421875f, 1774.73828125f}, false, {210.224609375f, 1022.35546875f}, {199.16015625f, 1261.34765625f},
     {199.16015625f, 1261.34765625f}},
    {2224, 2.171875f, false, 123.796875f, {134.65625f, 297.546875f, 460.4375f, 623.328125f},
     {1917.765625f, 1741.84375f}, false, {206.328125f, 1207.5625f}, {195.46875f, 1281.40625f},
     {195.46875f, 1368.28125f}},
    {2688, 2, false, 115, {188, 368, 548, 728}, {2333, 2153}, false, {277, 805}, {220, 975}, {185, 1060}},
    {2532, 2, false, 105, {160, 340, 520, 700}, {2192, 2012}, false, {250, 760}, {225, 910}, {200, 1000}},
    {2436, 2, false, 105, {160, 340, 520, 700}, {2096, 1916}, false, {250, 718}, {225, 910}, {200, 920}},
    {1792, 2, false, 82, {125, 270, 405, 550}, {1522, 1377}, false, {190, 505}, {175, 670}, {175, 710}},
    {2208, 2, false, 118, {145, 315, 475, 635}, {1888, 1723}, false, {200, 808}, {185, 940}, {200, 1050}},
};
// Every other width.
const TopBarRow kTopBarDefaultRow = {1334, 1, false, 68, {82, 185, 285, 385}, {185, 285}, true, {130, 488}, {120, 580},
                               {120, 633}};

// The icons: frame, tag, which of the row's x values and which side.
struct Icon {
    const char* frame;
    int tag;
    int column;  // into left (0 to 3) or right (4, 5)
};

const Icon kIcons[] = {
    {"topIconLanguage.png", TopBar::kTagLanguage, 0}, {"topIconJiQiao.png", TopBar::kTagTips, 1},
    {"topIconApp.png", TopBar::kTagProducts, 2},      {"topIconLove.png", TopBar::kTagReview, 3},
    {"topIconChengJi.png", TopBar::kTagHonours, 4},   {"topIconShuaTi.png", TopBar::kTagQuiz, 5},
};

constexpr float kSlideDelay = 0.5f;
constexpr float kIconSlide = 0.3f;
constexpr float kBackSlide = 0.5f;
// Both distances are multiplied by the scale: at scale 2 an icon starts 1000 units from its
// resting place and a back button 400.
constexpr float kIconSlideDistance = 500;
constexpr float kBackSlideDistance = 200;
constexpr float kFade = 0.3f;

// A null scene is ignored, so the current scene keeps running when the next one could not be
// created.
void replaceWith(gx::Scene* scene)
{
    if (scene)
        gx::Director::getInstance()->replaceScene(gx::TransitionCrossFade::create(kFade, scene));
}

}  // namespace

TopBar* TopBar::getInstance()
{
    // Built once and never deleted, so the `this` that the menu items' callbacks capture stays
    // valid. The director must know its visible size before the first call, because the layout is
    // read from it here.
    static TopBar* const instance = [] {
        auto* bar = new TopBar();
        bar->initLayout();
        return bar;
    }();
    return instance;
}

void TopBar::initLayout()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    const float w = size.width;
    const float h = size.height;
    const TopBarRow* row = &rowForWidth(kTopBarRows, w, kTopBarDefaultRow);
    scale = row->scale > 0 ? row->scale : w / 1024.0f;
    const float unit = row->scaled ? scale : 1.0f;
    // y grows upward, so the drop is subtracted from the height: in a 1334 x 750 design the icons
    // rest at y = 750 - 68 = 682.
    const float iconY = h - row->iconDrop * unit;
    // With fromRight the value is an inset: at width 1334 the honours icon rests at 1334 - 185 =
    // 1149, and at 2048 at 2048 - 143 * 2 = 1762. Otherwise the value is already an x from the
    // left edge.
    auto right = [&](float value) { return row->fromRight ? w - value * unit : value * unit; };
    languageX = row->left[0] * unit;
    tipsX = row->left[1] * unit;
    productsX = row->left[2] * unit;
    reviewX = row->left[3] * unit;
    honoursX = right(row->right[0]);
    quizX = right(row->right[1]);
    languageY = tipsY = productsY = reviewY = honoursY = quizY = iconY;
    listBackX = row->listBack[0] * unit;
    listBackY = row->listBack[1] * unit;
    plainBackX = row->plainBack[0] * unit;
    plainBackY = row->plainBack[1] * unit;
    screenBackX = row->screenBack[0] * unit;
    screenBackY = row->screenBack[1] * unit;
}

// Besides 1792, widths above 1334 share the 2048 image, so 1500 gets it too.
const char* TopBar::listBackImageFor(float width)
{
    if (width <= 1334)
        return "back1334.png";
    return width == 1792 ? "back1792.png" : "back2048.png";
}

// Unlike listBackImageFor, this matches 1334 exactly: a width of 1024 or 1600 gets backOthers.png,
// and only widths above 1792 get back2048.png.
const char* TopBar::screenBackFrameFor(float width)
{
    if (width == 1334)
        return "back1334.png";
    if (width == 1792)
        return "back1704.png";
    return width > 1792 ? "back2048.png" : "backOthers.png";
}

gx::MenuItemSprite* TopBar::makeItem(gx::Node* image, int tag)
{
    gx::MenuItemSprite* item =
        gx::MenuItemSprite::create(image, image, [this](gx::Ref* sender) { onTopIconTapped(sender); });
    if (item)
        item->setTag(tag);
    return item;
}

void TopBar::slideIn(gx::Node* item, const gx::Vec2& start, const gx::Vec2& target, float duration)
{
    // Placed at the start at once, so the item waits there during the delay instead of showing at
    // its target. An icon arrives after 0.5 + 0.3 = 0.8 s, a back button after 1 s.
    item->setPosition(start);
    item->runAction(gx::Sequence::create(gx::DelayTime::create(kSlideDelay), gx::MoveTo::create(duration, target),
                                         nullptr));
}

void TopBar::addMenu(gx::Scene* scene, gx::Menu* menu)
{
    if (!menu)
        return;
    // With the menu at the origin, the items' positions can be given in the scene's own
    // coordinates.
    menu->setPosition(0, 0);
    menu->setAnchorPoint(gx::Vec2(0, 0));
    menu->setLocalZOrder(kMenuZOrder);
    menu->setTag(kMenuTag);
    scene->addChild(menu);
}

void TopBar::addIconBar(gx::Scene* scene, bool withBack)
{
    if (!scene)
        return;
    // The order must match the column numbers in kIcons; changing one without the other puts icons
    // in each other's places.
    const float xs[6] = {languageX, tipsX, productsX, reviewX, honoursX, quizX};
    // initLayout gives all six icons the same y, so one of them serves for the row.
    const float iconY = languageY;
    gx::Vector<gx::MenuItem*> items;
    for (const Icon& icon : kIcons) {
        gx::Sprite* sprite = SceneSheets::sprite(icon.frame);
        // A missing frame drops only its own icon. The others keep their places, since x comes
        // from the column and not from the position in `items`.
        if (!sprite)
            continue;
        gx::MenuItemSprite* item = makeItem(sprite, icon.tag);
        if (!item)
            continue;
        const float x = xs[icon.column];
        // Left icons start further left and right icons further right. At width 2532 (scale 2) the
        // language icon moves from 160 - 1000 = -840 to 160, and the honours icon from 3192 to
        // 2192.
        const float away = icon.column < 4 ? -kIconSlideDistance * scale : kIconSlideDistance * scale;
        slideIn(item, gx::Vec2(x + away, iconY), gx::Vec2(x, iconY), kIconSlide);
        items.pushBack(item);
    }
    if (withBack) {
        const float width = gx::Director::getInstance()->getVisibleSize().width;
        if (gx::Sprite* back = gx::Sprite::create(listBackImageFor(width))) {
            if (back->getTexture())
                back->getTexture()->setAntiAliasTexParameters();
            if (gx::MenuItemSprite* item = makeItem(back, kTagHome)) {
                slideIn(item, gx::Vec2(listBackX - kBackSlideDistance * scale, listBackY),
                        gx::Vec2(listBackX, listBackY), kBackSlide);
                items.pushBack(item);
            }
        }
    }
    addMenu(scene, gx::Menu::createWithArray(items));
}

void TopBar::addSingleBack(gx::Scene* scene, gx::Node* image, const gx::Vec2& target, bool aliased)
{
    // The cast is unchecked, so `image` must be a non-null Sprite; both callers test for null
    // first.
    auto* sprite = static_cast<gx::Sprite*>(image);
    // The filter is set on the texture, not on the sprite, so it also affects other sprites that
    // draw from the same texture.
    if (aliased && sprite->getTexture())
        sprite->getTexture()->setAliasTexParameters();
    gx::MenuItemSprite* item = makeItem(sprite, kTagHome);
    if (!item)
        return;
    slideIn(item, gx::Vec2(target.x - kBackSlideDistance * scale, target.y), target, kBackSlide);
    addMenu(scene, gx::Menu::create(item, nullptr));
}

void TopBar::addBackButton(gx::Scene* scene)
{
    if (!scene)
        return;
    if (gx::Sprite* back = SceneSheets::sprite("back.png"))
        addSingleBack(scene, back, gx::Vec2(plainBackX, plainBackY), true);
}

void TopBar::addScreenBackButton(gx::Scene* scene)
{
    if (!scene)
        return;
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    if (gx::Sprite* back = SceneSheets::sprite(screenBackFrameFor(width)))
        addSingleBack(scene, back, gx::Vec2(screenBackX, screenBackY), true);
}

void TopBar::goHome(gx::Node* item)
{
    Global::getInstance()->lesson = 0;
    // The scene that holds the item's menu: its table and bar must not show
    // through the cross-fade.
    gx::Node* menu = item->getParent();
    if (gx::Node* scene = menu ? menu->getParent() : nullptr) {
        gx::Node* table = scene->getChildByTag(kTableTag);
        gx::Node* bar = scene->getChildByTag(kMenuTag);
        // Hidden only when both are found: a scene with a bar but no table keeps its bar visible
        // during the fade.
        if (table && bar) {
            table->setVisible(false);
            bar->setVisible(false);
        }
    }
    replaceWith(SceanIndex::create());
}

void TopBar::onTopIconTapped(gx::Ref* sender)
{
    // A null sender, or one that is not a Node, is ignored, because the route needs a tag and
    // going home needs a parent.
    auto* item = dynamic_cast<gx::Node*>(sender);
    if (!item)
        return;
    Global* global = Global::getInstance();
    const int tag = item->getTag();
    switch (tag) {
    case kTagHome:
        global->playButtonClick();
        goHome(item);
        break;
    case kTagNews:
        global->playButtonClick();
        replaceWith(Blogs::create());
        break;
    case kTagProducts:
        global->playButtonClick();
        replaceWith(SceanProducts::create());
        break;
    case kTagQuiz:
        global->playEffect("click.mp3");
        // The quiz menu is created through the registry by its screen id, so its class need not be
        // known here.
        replaceWith(ScreenRegistry::create(Screen::QuizMenu));
        break;
    case kTagHonours:
        global->playButtonClick();
        replaceWith(SceanHonor::create());
        break;
    case kTagReview:
        global->playButtonClick();
        // The current scene stays. The host is used unchecked, so one must be set before taps
        // arrive; AppController sets itself before it runs the application.
        HostBridge::get()->showReview();
        break;
    case kTagTips:
        global->playButtonClick();
        replaceWith(SceanTips::create());
        break;
    case kTagLanguage:
        global->playButtonClick();
        replaceWith(SceanLanguage::create());
        break;
    // The sound is played inside each case, so an unknown tag stays silent as well as doing
    // nothing.
    default:
        break;
    }
}
