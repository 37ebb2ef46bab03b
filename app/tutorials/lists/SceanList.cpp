/*
 * Shows the lessons of Global's current chapter as a scrolling table and starts the one that is
 * tapped. init loads the sprite sheets and computes the layout before it adds the table, because
 * the rows draw on both. A tap stores the lesson in Global, which the later steps read, and then
 * leads to the built-in player, to the player for downloaded lessons, or to a download that is
 * given the tapped row's own bar and title. Table and icon bar are found by tag, to be shown once
 * the scene has been entered and hidden when it is left for a lesson.
 */
#include "tutorials/lists/SceanList.h"

#include <new>

#include "core/CourseModel.h"
#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/HostBridge.h"
#include "core/ScreenRegistry.h"
#include "core/shell/ShellList.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"
#include "tutorials/lists/LessonPreviews.h"
#include "tutorials/steps/LessonData.h"
#include "ui/Button.h"

namespace {

// One row of the layout. In a `scaled` row every value but the bar height
// is a multiple of the scale, which is the width / 1024 when `scale` is 0;
// the table is the width less `margin` wide.
struct LessonListRow {
    int width;
    // Also becomes listScale, which sets the separator's thickness and the table's rise even in
    // rows that are not scaled.
    float scale;
    bool scaled;
    // The x, y start of the table, before it rises into place; the negative y values are made up
    // for by kTableRise.
    float table[2];
    float mark[2];
    float title[2];
    float avatar[2];
    float done[2];
    float preview[2];
    float fontSize;
    float otherFontSize;  // the font size of the interfaces but Chinese
    float topMargin;
    float margin;
    float rowHeight;
    float barHeight;
};

// The scales written out here equal width / 1024 as well, for example 2388 / 1024 = 2.33203125;
// the 2048 row leaves it at 0 and gets 2 by calculation.
const LessonListRow kLessonListRows[] = {
    {2048, 0, true, {180, -70}, {780, 38}, {160, 38}, {40, 38}, {10, 38}, {730, 38}, 20, 20, 190, 215, 76, 6},
    {2388, 2.33203125f, true, {180, -80}, {784, 38}, {150, 38}, {40, 38}, {10, 38}, {740, 38}, 20, 18, 160, 220, 76,
     6},
    {2266, 2.212890625f, true, {180, -80}, {783, 36}, {150, 36}, {40, 36}, {10, 36}, {730, 36}, 20, 20, 160, 220, 72,
     6},
    {2224, 2.171875f, true, {180, -80}, {783, 36}, {150, 36}, {40, 36}, {10, 36}, {730, 36}, 20, 20, 160, 220, 72, 6},
    {2688, 1, false, {415, -60}, {2097, 70}, {320, 70}, {90, 70}, {20, 70}, {2000, 70}, 44, 44, 340, 510, 140, 6},
    {2532, 1, false, {380, -50}, {1995, 70}, {320, 70}, {90, 70}, {20, 70}, {1895, 70}, 44, 44, 320, 480, 140, 6},
    {2436, 1, false, {380, -50}, {1895, 70}, {320, 70}, {90, 70}, {20, 70}, {1800, 70}, 44, 44, 320, 480, 140, 6},
    {1792, 1, false, {296, -80}, {1373, 52.5f}, {270, 52.5f}, {80, 52.5f}, {20, 52.5f}, {1300, 52.5f}, 32, 32, 235,
     380, 105, 6},
    {2208, 1, false, {355, -50}, {1695, 70}, {320, 70}, {90, 70}, {20, 70}, {1600, 70}, 44, 44, 345, 440, 140, 6},
};
// 1334 and every width not listed.
const LessonListRow kLessonListDefaultRow = {1334, 1, false, {234, -84}, {1015, 45}, {220, 45}, {70, 45},
                             {14, 45}, {950, 45}, 27, 27, 190, 280, 90, 4};

const gx::Color3B kTitleColor(235, 235, 235);
const gx::Color3B kSeparatorColor(120, 120, 120);
const gx::Color3B kDownloadBarColor(200, 200, 200);
// Multiplied by listScale. At 2048 the table moves from y = -70 * 2 = -140 up by 200 to 60; at
// 2436 it moves from -50 to 50.
constexpr float kTableRise = 100;
constexpr float kTableRiseTime = 0.9f;
// From this lesson on, a list entered from a lesson scrolls it near the top.
constexpr int kScrollFromLesson = 7;
constexpr float kScrollTime = 1.5f;
constexpr float kCrossFade = 0.3f;

// The first child of `cell` with `tag` that is a T. A row's preview button
// carries its lesson number, so lessons 1 to 3 share their button's tag
// with the picture, the title or the download bar.
template <class T>
T* childOf(gx::Node* cell, int tag)
{
    for (gx::Node* child : cell->getChildren()) {
        if (child->getTag() == tag) {
            // A child with the right tag but another type does not end the search, as it would
            // with getChildByTag. The result is null when nothing fits.
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

SceanList* SceanList::create()
{
    auto* scene = new (std::nothrow) SceanList();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanList::~SceanList()
{
    // The rows outlive the body of this destructor otherwise, and would
    // still hold the sheet's texture when the cache looks for unused ones.
    removeAllChildren();
    // Cached frames keep a reference to their texture, so they must go after the rows and before
    // the sweep, or the sheet would still count as used.
    _listSheet.removeFrames();
    if (gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache()) {
        textures->removeUnusedTextures();
        // Unlike the sweep above, this also drops textures still in use from the cache: living
        // sprites keep theirs, but the next request loads the image anew.
        if (_emptiesTextureCache)
            textures->removeAllTextures();
    }
}

bool SceanList::init()
{
    if (!gx::Scene::init())
        return false;
    loadSpriteSheets();
    initLayout();
    GlobalSceanView::getInstance()->addSceneBackground(this, true);
    TopBar::getInstance()->addIconBar(this, true);
    addTable();
    return true;
}

// Row counts, titles and the sheet name go through this method, while the download and preview
// checks read Global's course directly. Changing the result here alone would make the two
// disagree.
int SceanList::listedCourse() const
{
    return Global::getInstance()->course;
}

std::string SceanList::listSheetBase() const
{
    static const char* const kSheets[] = {"SceanList", "SwiftUI_SceanList", "Swift_SceanList", "ObjectiveC_SceanList",
                                          "iOSGithub_SceanList"};
    // Courses count from 1, so course 3 takes kSheets[2], "Swift_SceanList"; a number out of range
    // takes the first sheet. The array needs an entry for each course up to kCourseCount.
    const int course = listedCourse();
    return course >= 1 && course <= CourseModel::kCourseCount ? kSheets[course - 1] : kSheets[0];
}

void SceanList::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    _listSheet.load(SceneSheets::sized(listSheetBase(), width));
    _topSheet.load(SceneSheets::localized("SceanTop", width, Global::getInstance()->language));
}

// Traced for 2048, with a unit of 2: the mark lands at (1560, 76), a row is 152 high, the table is
// 2048 - 430 = 1618 wide and its top margin is 380.
void SceanList::initLayout()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const LessonListRow& row = rowForWidth(kLessonListRows, width, kLessonListDefaultRow);
    listScale = row.scale > 0 ? row.scale : width / 1024.0f;
    const float unit = row.scaled ? listScale : 1.0f;
    auto at = [unit](const float (&xy)[2]) { return gx::Vec2(xy[0] * unit, xy[1] * unit); };
    tablePosition = at(row.table);
    markPosition = at(row.mark);
    titlePosition = at(row.title);
    avatarPosition = at(row.avatar);
    donePosition = at(row.done);
    previewPosition = at(row.preview);
    const bool chinese = !Global::getInstance()->isNotChinese;
    // The product is cut, not rounded: at 2388 the Chinese size 20 * 2.332 = 46.64 becomes 46, the
    // other 18 * 2.332 = 41.98 becomes 41.
    rowFontSize = static_cast<int>((chinese ? row.fontSize : row.otherFontSize) * unit);
    tableTopMargin = static_cast<int>(row.topMargin * unit);
    tableWidth = width - row.margin * unit;
    rowHeight = row.rowHeight * unit;
    downloadBarRect = gx::Rect(0, 0, tableWidth, row.barHeight);
}

// 1334 and 1792 must match exactly. Other widths above 1136 take the largest image, so 2436 asks
// for "rightDownload2048.png", and so would 1200.
std::string SceanList::widthImage(const char* base, float width)
{
    const char* size = width <= 1136 ? "1136" : width == 1334 ? "1334" : width == 1792 ? "1792" : "2048";
    return std::string(base) + size + ".png";
}

void SceanList::addTable()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    // This scene is the data source and can be asked for counts and sizes as soon as the table
    // exists, so initLayout must have run.
    gx::extension::TableView* table =
        gx::extension::TableView::create(this, gx::Size(tableWidth, size.height - static_cast<float>(tableTopMargin)));
    if (!table)
        return;
    table->setDirection(gx::extension::ScrollView::Direction::VERTICAL);
    table->setPosition(tablePosition);
    table->setDelegate(this);
    table->setAnchorPoint(gx::Vec2(0, 0));
    table->setOpacity(0);
    // Puts lesson 1 at the top; a table otherwise fills from the bottom.
    table->setVerticalFillOrder(gx::extension::TableView::VerticalFillOrder::TOP_DOWN);
    table->setVisible(false);
    table->setTag(TopBar::kTableTag);
    table->runAction(gx::MoveBy::create(kTableRiseTime, gx::Vec2(0, kTableRise * listScale)));
    const int lesson = Global::getInstance()->lesson;
    // Moves up by lesson - 3 rows, which keeps two earlier lessons in view: for lesson 7 it is
    // four rows, so 5 and 6 stay above it.
    if (lesson >= kScrollFromLesson)
        table->scrollByInDuration(gx::Vec2(0, rowHeight * static_cast<float>(lesson - 3)), kScrollTime);
    addChild(table);
}

void SceanList::onEnterTransitionDidFinish()
{
    gx::Scene::onEnterTransitionDidFinish();
    if (gx::Node* table = getChildByTag(TopBar::kTableTag))
        table->setVisible(true);
    if (gx::Node* bar = getChildByTag(TopBar::kMenuTag))
        bar->setVisible(true);
}

// Chapters count from 1 and the vector from 0, so chapter 3 reads counts[2]. A chapter out of
// range or a negative count gives an empty table.
ssize_t SceanList::numberOfCellsInTableView(gx::extension::TableView*)
{
    const gx::ValueVector& counts = Global::getInstance()->lessonCounts(listedCourse());
    const int chapter = Global::getInstance()->chapter;
    if (chapter < 1 || static_cast<size_t>(chapter) > counts.size())
        return 0;
    const int count = counts[chapter - 1].asInt();
    return count > 0 ? count : 0;
}

gx::Size SceanList::tableCellSizeForIndex(gx::extension::TableView*, ssize_t)
{
    return gx::Size(tableWidth, rowHeight);
}

bool SceanList::isDownloadedLesson(int lesson) const
{
    const Global* global = Global::getInstance();
    return Global::lessonNeedsDownload(global->course, global->chapter, lesson) != 0;
}

// Tells only that the folder exists, not that its contents can be played; that is what
// currentLessonIsPlayable is for.
bool SceanList::hasLessonFolder(int lesson) const
{
    const Global* global = Global::getInstance();
    return gx::FileUtils::getInstance()->isDirectoryExist(
        Global::lessonFolder(global->tutorialResourceNameOf(global->chapter, lesson)));
}

// Takes no lesson number because it works on Global's current lesson, so the lesson must be stored
// there first, as tableCellTouched does.
bool SceanList::currentLessonIsPlayable()
{
    return LessonData::load(*Global::getInstance(), LessonData::Packaging::Downloaded).isPlayable();
}

// Asks only the lesson list's table, so course 5, chapter 10 yields None here, although
// lessonPreview would find its previews.
SceanList::Preview SceanList::previewOf(int course, int chapter, int lesson)
{
    return chapterListPreview(course, chapter, lesson);
}

SceanList::Preview SceanList::previewOfRow(int lesson) const
{
    return previewOf(Global::getInstance()->course, Global::getInstance()->chapter, lesson);
}

const char* SceanList::previewPrefix() const
{
    const CourseInfo* info = CourseModel::info(Global::getInstance()->course);
    return info ? info->previewWord : "";
}

// Builds a new cell at each call instead of reusing one, so no mark, tag or progress from another
// lesson can remain in it. A part whose image cannot be made is left out and the rest of the row
// still appears.
gx::extension::TableViewCell* SceanList::tableCellAtIndex(gx::extension::TableView*, ssize_t index)
{
    gx::extension::TableViewCell* cell = gx::extension::TableViewCell::create();
    if (!cell)
        return nullptr;
    Global* global = Global::getInstance();
    const int lesson = static_cast<int>(index) + 1;
    const int chapter = global->chapter;
    const float width = gx::Director::getInstance()->getVisibleSize().width;

    // The frame name is put together from chapter and lesson, as in "menu2_avarta5.png"; its
    // spelling has to match the sheet.
    if (gx::Sprite* picture =
            SceneSheets::sprite("menu" + std::to_string(chapter) + "_avarta" + std::to_string(lesson) + ".png")) {
        picture->setAnchorPoint(gx::Vec2(0, 0.5f));
        picture->setTag(kPictureTag);
        picture->setPosition(avatarPosition);
        cell->addChild(picture);
    }

    // Titles are nested by chapter and then by lesson. If either level is too short the title
    // stays empty and the row shows just its number, such as "12. ".
    std::string title;
    const gx::ValueVector& titles = global->lessonTitles(listedCourse());
    if (chapter >= 1 && static_cast<size_t>(chapter) <= titles.size()) {
        const gx::ValueVector& chapterTitles = titles[chapter - 1].asValueVector();
        if (static_cast<size_t>(index) < chapterTitles.size())
            title = chapterTitles[index].asString();
    }
    if (gx::Label* label = gx::Label::createWithSystemFont(std::to_string(lesson) + ". " + title, "fonts/arial.ttf",
                                                           static_cast<float>(rowFontSize))) {
        label->setColor(kTitleColor);
        label->setPosition(titlePosition);
        label->setAnchorPoint(gx::Vec2(0, 0.5f));
        label->setTag(kTitleTag);
        cell->addChild(label);
    }

    if (gx::Sprite* separator = ShellList::rectangle(tableWidth, 2 * listScale, kSeparatorColor, 255))
        cell->addChild(separator);

    const std::string previewImage = widthImage("previewResult", width);
    if (gx::ui::Button* preview = gx::ui::Button::create(previewImage, previewImage, previewImage)) {
        // The callback holds a bare pointer to the scene. The button lives in the scene's own
        // table, whose removal the destructor takes care of.
        preview->addTouchEventListener(
            [this](gx::Ref* sender, gx::ui::Widget::TouchEventType type) { onPreviewTouched(sender, type); });
        preview->setPosition(previewPosition);
        // Keeps a tap on the button from also reaching the table, which would enter the lesson.
        preview->setSwallowTouches(true);
        // The only place the button keeps its lesson number; onPreviewTouched reads it back.
        preview->setTag(lesson);
        preview->setVisible(previewOfRow(lesson) != Preview::None);
        cell->addChild(preview);
    }

    // The folder is looked up only for lessons that need a download. Built-in and already unpacked
    // lessons both get the arrow, the others the download mark.
    const bool ready = !isDownloadedLesson(lesson) || hasLessonFolder(lesson);
    gx::Sprite* mark = ready ? SceneSheets::sprite("rightArrow.png")
                             : gx::Sprite::create(widthImage("rightDownload", width));
    if (mark) {
        mark->setPosition(markPosition);
        cell->addChild(mark);
    }

    if (global->lessonReadTimes(chapter, lesson) >= 1) {
        if (gx::Sprite* done = SceneSheets::sprite("done.png")) {
            done->setAnchorPoint(gx::Vec2(0, 0.5f));
            done->setPosition(donePosition);
            cell->addChild(done);
        }
    }

    if (gx::Sprite* band = ShellList::rectangle(downloadBarRect.size.width, downloadBarRect.size.height,
                                                kDownloadBarColor, 255)) {
        if (gx::ProgressTimer* bar = gx::ProgressTimer::create(band)) {
            bar->setType(gx::ProgressTimer::Type::BAR);
            // A midpoint at the left edge and a change rate of 1 in x and 0 in y make the bar grow
            // from left to right at full height.
            bar->setMidpoint(gx::Vec2(0, 0.5f));
            bar->setBarChangeRate(gx::Vec2(1, 0));
            bar->setPercentage(0);
            bar->setAnchorPoint(gx::Vec2(0, 0));
            bar->setPosition(0, 0);
            bar->setTag(kDownloadBarTag);
            bar->setVisible(false);
            cell->addChild(bar);
        }
    }
    return cell;
}

// The null check comes before the hiding, so if the next screen could not be made the list stays
// visible and usable.
void SceanList::enterLesson(gx::Scene* next)
{
    if (!next)
        return;
    if (gx::Node* table = getChildByTag(TopBar::kTableTag))
        table->setVisible(false);
    if (gx::Node* bar = getChildByTag(TopBar::kMenuTag))
        bar->setVisible(false);
    unscheduleAllCallbacks();
    gx::Scene* scene = next;
    if (gx::Scene* fade = gx::TransitionCrossFade::create(kCrossFade, next))
        scene = fade;
    gx::Director::getInstance()->replaceScene(scene);
}

void SceanList::tableCellTouched(gx::extension::TableView*, gx::extension::TableViewCell* cell)
{
    if (!cell)
        return;
    Global* global = Global::getInstance();
    global->playButtonClick();
    // Must precede the checks below: the playability test and the resource name depend on the
    // lesson stored in Global.
    global->lesson = static_cast<int>(cell->getIdx()) + 1;
    global->saveCourseNumber(global->course);
    global->lessonDesignSize = gx::Size(1334, 750);
    if (!isDownloadedLesson(global->lesson)) {
        enterLesson(ScreenRegistry::create(Screen::LessonPlayer));
        return;
    }
    if (hasLessonFolder(global->lesson)) {
        if (currentLessonIsPlayable()) {
            enterLesson(ScreenRegistry::create(Screen::DownloadedLessonPlayer));
            return;
        }
        // Unpacked but not playable: it would fail the same way at every
        // tap. Out of the way, and downloaded afresh.
        Global::discardLessonFolder(global->tutorialResourceName());
    }
    // Reached by lessons not yet unpacked and by those whose folder was just discarded. Searching
    // by type as well as tag keeps a preview button with the same tag from being passed as the bar
    // or the title; either can be null if it was not made.
    global->downloadAndEnterTutorial(global->tutorialResourceName(), childOf<gx::ProgressTimer>(cell, kDownloadBarTag),
                                     childOf<gx::Label>(cell, kTitleTag));
}

void SceanList::onPreviewTouched(gx::Ref* sender, gx::ui::Widget::TouchEventType type)
{
    // The listener also hears the press, moves and cancellation; acting on the release alone opens
    // the preview once per tap.
    if (type != gx::ui::Widget::TouchEventType::ENDED)
        return;
    auto* button = dynamic_cast<gx::Node*>(sender);
    if (!button)
        return;
    Global* global = Global::getInstance();
    global->playButtonClick();
    const int lesson = button->getTag();
    const Preview preview = previewOfRow(lesson);
    if (preview == Preview::None)
        return;
    // For chapter 4, lesson 9 of course 1, which the table lists without a picture, the name is
    // the course's preview word followed by "Preview_m4l9.mp4". The ending follows the same table
    // entry that chooses between image and video below.
    const std::string file = std::string(previewPrefix()) + "Preview_m" + std::to_string(global->chapter) + "l" +
                             std::to_string(lesson) + (preview == Preview::Picture ? ".png" : ".mp4");
    const std::string address = global->contentAddress(file);
    HostBridge* host = HostBridge::get();
    if (!host)
        return;
    if (preview == Preview::Picture)
        host->showRemoteImage(address);
    else
        host->showRemoteVideo(address);
}
