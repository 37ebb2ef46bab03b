/*
 * Runs the home screen as one wide layer that holds the five pages and moves sideways within the
 * scene. init restores the saved course first, then loads the sheets, fills the layout members and
 * builds the pages from them. A touch drags the layer directly; when it ends, the distance decides
 * between opening a chapter, springing back and goToCourse, which keeps currentCourse, the global
 * course and the saved number in step. Animated page moves go through slidePages, which lets one
 * run at a time, and their targets come from pageX.
 */
#include "core/shell/SceanIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/CourseModel.h"
#include "core/DesignWidths.h"
#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/HostBridge.h"
#include "core/ScreenRegistry.h"
#include "core/TextIds.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Touch.h"
#include "foundation/Vector.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionProgressTimer.h"
#include "text/Label.h"

namespace {

// One row of the layout. In a `scaled` row every value but the font size is
// a multiple of k, the integer part of the width / 1024.
struct HomeRow {
    int width;
    int firstColumnX;
    int row1Y;
    int row2Y;
    int columnStep;
    // Serves twice: as the distance between two course dots and as the height of a ring's centre
    // above its icon's position.
    int smallStep;
    int titleDrop;
    int titleFontSize;
    bool scaled;
    // The dots rest at `dotFixed`, or when it is 0 at the integer part of
    // the height x dotPer828 / 828.
    int dotFixed;
    int dotPer828;
};

const HomeRow kPhoneRows[] = {
    {2688, 375, 710, 325, 490, 39, 320, 43, false, 0, 54},
    {2532, 390, 655, 295, 437, 39, 275, 38, false, 0, 54},
    {2436, 340, 645, 285, 437, 39, 275, 38, false, 0, 54},
    {2208, 316, 685, 315, 394, 39, 330, 42, false, 0, 44},
    {1792, 268, 465, 195, 314, 29, 210, 26, false, 54, 0},
};
const HomeRow kPhoneDefault = {1334, 185, 416, 193, 240, 24, 200, 24, false, 36, 0};

const HomeRow kTabletRows[] = {
    {2388, 320, 970, 452, 435, 40, 400, 42, false, 0, 50},
    {2266, 322, 850, 412, 405, 40, 400, 42, false, 0, 50},
    {2224, 300, 970, 472, 405, 40, 400, 42, false, 0, 50},
};
const HomeRow kTabletDefault = {2048, 135, 455, 221, 187, 20, 185, 40, true, 0, 50};

constexpr int kChapters = 9;
constexpr int kToolsChapter = 10;  // the tenth chapter of the fifth course

// The frame-name prefix of each course's chapter icons.
const char* const kIconPrefixes[CourseModel::kCourseCount] = {"", "swiftui_", "swift_", "objectivec_", "iosgithub_"};

// Course 2, chapter 3 gives swiftui_icon3.png. The course indexes the prefix table directly, so it
// must lie in 1 to 5.
std::string iconFrame(int course, int chapter)
{
    return std::string(kIconPrefixes[course - 1]) + "icon" + std::to_string(chapter) + ".png";
}

std::string ringFrame(int chapter)
{
    return "frame" + std::to_string(chapter > kChapters ? 1 : chapter) + ".png";
}

// The x of the pages' layer that shows `course`.
float pageX(float width, int course)
{
    // The pages lie to the right of page 1, so the layer moves left: course 3 at width 1334 needs
    // x = -2668. settlePages compares the layer's x with this value exactly, so goToCourse and
    // springBack must aim at the same whole number.
    return course == 1 ? 0.0f : static_cast<float>(static_cast<int>(width * static_cast<float>(1 - course)));
}

}  // namespace

SceanIndex* SceanIndex::create()
{
    auto* scene = new (std::nothrow) SceanIndex();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

SceanIndex::~SceanIndex()
{
    // The lists that come next load the top bar's sheet of the smaller sizes
    // again before the frames are needed; the large one goes with home.
    _sheets.unload(_indexSheet);
    if (_topSheetIsLarge)
        _sheets.unload(_topSheet);
}

bool SceanIndex::init()
{
    if (!gx::Scene::init())
        return false;
    Global* global = Global::getInstance();
    // The clamp keeps a saved number out of range, such as 0, from reaching the page positions and
    // title ids computed from currentCourse. openTappedChapter reads the global copy, so the two
    // are set together.
    currentCourse = std::clamp(global->savedCourseNumber(), 1, CourseModel::kCourseCount);
    global->course = currentCourse;
    touchStartX = 0;
    leaving = false;

    loadSpriteSheets();
    initLayout();
    GlobalSceanView::getInstance()->addSceneBackground(this, true);
    TopBar::getInstance()->addIconBar(this, false);
    buildCoursePages();
    addTouchListener();
    return true;
}

void SceanIndex::loadSpriteSheets()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const std::string& language = Global::getInstance()->language;
    // The names depend on the width and the language; they are kept so that the destructor unloads
    // what was loaded here even if the language has changed since.
    _indexSheet = SceneSheets::localized("SceanIndex", width, language);
    _topSheet = SceneSheets::localized("SceanTop", width, language);
    _topSheetIsLarge = width > 1792;
    _sheets.load(_indexSheet);
    _sheets.load(_topSheet);
}

// Turns the chosen row into members, with k = 1 where the row is not scaled. On a tablet of width
// 2048 k is 2, so the first column stands at 270 and the fifth at 270 + 4 * 374 = 1766.
void SceanIndex::initLayout()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    const bool tablet = Global::getInstance()->screenClass() == Global::kTablet;
    const HomeRow& row = tablet ? rowForWidth(kTabletRows, size.width, kTabletDefault)
                                : rowForWidth(kPhoneRows, size.width, kPhoneDefault);
    const int k = row.scaled ? static_cast<int>(size.width / 1024.0f) : 1;
    firstColumnX = static_cast<float>(row.firstColumnX * k);
    row1Y = static_cast<float>(row.row1Y * k);
    row2Y = static_cast<float>(row.row2Y * k);
    columnStep = row.columnStep * k;
    smallStep = row.smallStep * k;
    titleDrop = row.titleDrop * k;
    titleFontSize = row.titleFontSize;
    // The dots' height follows the screen's height and not k, in a scaled row too: 50 at a height
    // of 1536 gives 92.75, cut to 92.
    dotY = row.dotFixed ? static_cast<float>(row.dotFixed)
                        : static_cast<float>(static_cast<int>(size.height * static_cast<float>(row.dotPer828) / 828.0f));
}

// A lesson counts once however often it was read, and the division rounds down: 3 of 7 lessons
// give 42. So 100 means that no lesson is left, which askForReviewOnce relies on. A chapter number
// outside the course's list gives 0.
int SceanIndex::chapterProgress(int course, int chapter)
{
    Global* global = Global::getInstance();
    const gx::ValueVector& counts = global->lessonCounts(course);
    if (chapter < 1 || static_cast<size_t>(chapter) > counts.size())
        return 0;
    const int lessons = counts[chapter - 1].asInt();
    if (lessons <= 0)
        return 0;
    int finished = 0;
    for (int lesson = 1; lesson <= lessons; ++lesson) {
        if (global->lessonReadTimesInCourse(course, chapter, lesson) > 0)
            ++finished;
    }
    return finished * 100 / lessons;
}

// Makes two separate requests, each marked so that it is not repeated. Finishing chapters 1 to 9
// of course 1 brings the main one, whose mark ends all later asking; finishing chapter 1 alone
// brings the other, which leaves the main one still to come. Index 0 of the array is unused.
void SceanIndex::askForReviewOnce(const int (&courseOneProgress)[10])
{
    Global* global = Global::getInstance();
    if (global->wasReviewAsked())
        return;
    bool allDone = true;
    for (int chapter = 1; chapter <= kChapters; ++chapter)
        allDone = allDone && courseOneProgress[chapter] == 100;
    if (allDone) {
        HostBridge::get()->askForReview();
        global->markReviewAsked();
    } else if (courseOneProgress[1] == 100 && !global->wasEndC3ReviewAsked()) {
        HostBridge::get()->askForReviewWhenEndC3();
        global->markEndC3ReviewAsked();
    }
}

void SceanIndex::buildCoursePages()
{
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    const float w = size.width;

    // Progress of every chapter on every page; chapter 10 on page 5 only.
    int progress[CourseModel::kCourseCount + 1][kToolsChapter + 1] = {};
    // Index 0 is left unused so that course and chapter numbers index the table directly; entries
    // not filled here stay 0.
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        for (int chapter = 1; chapter <= kChapters; ++chapter)
            progress[course][chapter] = chapterProgress(course, chapter);
    }
    progress[CourseModel::kCourseCount][kToolsChapter] = chapterProgress(CourseModel::kCourseCount, kToolsChapter);
    int courseOne[kToolsChapter] = {};
    std::copy(progress[1], progress[1] + kToolsChapter, courseOne);
    askForReviewOnce(courseOne);

    gx::Layer* layer = gx::Layer::create();
    if (!layer)
        return;
    layer->setAnchorPoint(gx::Vec2(0, 0));
    layer->setPosition(w * static_cast<float>(1 - currentCourse), 0);
    layer->setTag(kPagesTag);
    addChild(layer);

    // Where chapter `chapter` of page `course` stands.
    auto iconPosition = [&](int course, int chapter) {
        // Five chapters stand in the upper row and the rest below. On a phone of width 1334,
        // chapter 7 of course 2 falls in column 1 of the lower row, at x = 1334 + 185 + 240 = 1759
        // and y = 193.
        const int column = chapter <= 5 ? chapter - 1 : chapter - 6;
        const float y = chapter <= 5 ? row1Y : row2Y;
        return gx::Vec2(static_cast<float>(course - 1) * w + firstColumnX + static_cast<float>(columnStep * column), y);
    };
    auto addIcon = [&](int course, int chapter, const gx::Vec2& position) {
        gx::Sprite* icon = SceneSheets::sprite(iconFrame(course, chapter));
        if (!icon)
            return;
        Global::addChildAt(layer, icon, position.x, position.y, chapter, true);
        if (course == currentCourse) {
            icon->setOpacity(0);
            icon->runAction(gx::Sequence::create(gx::DelayTime::create(0.1f * static_cast<float>(chapter) + 0.3f),
                                                 gx::FadeTo::create(0.3f, 255), nullptr));
        }
    };
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        // Course 1 has to come first within a chapter: the icons of the five pages share the
        // chapter number, and openTappedChapter takes the first child it finds under it.
        for (int course = 1; course <= CourseModel::kCourseCount; ++course)
            addIcon(course, chapter, iconPosition(course, chapter));
    }
    const gx::Vec2 toolsPosition(4 * w + firstColumnX + static_cast<float>(4 * columnStep), row2Y);
    addIcon(CourseModel::kCourseCount, kToolsChapter, toolsPosition);

    auto addRing = [&](int course, int chapter, const gx::Vec2& iconAt) {
        gx::Sprite* frame = SceneSheets::sprite(ringFrame(chapter));
        if (!frame)
            return;
        if (frame->getTexture())
            frame->getTexture()->setAntiAliasTexParameters();
        gx::ProgressTimer* ring = gx::ProgressTimer::create(frame);
        if (!ring)
            return;
        ring->setType(gx::ProgressTimer::Type::RADIAL);
        ring->setPosition(iconAt.x, iconAt.y + static_cast<float>(smallStep));
        const float percentage = static_cast<float>(progress[course][chapter]);
        // Only the page in view fills its rings from 0; the others get their final value at once.
        if (course == currentCourse) {
            ring->setPercentage(0);
            ring->runAction(gx::Sequence::create(
                gx::DelayTime::create(1.8f), gx::EaseOut::create(gx::ProgressTo::create(1.5f, percentage), 2.0f),
                nullptr));
        } else {
            ring->setPercentage(percentage);
        }
        layer->addChild(ring);
    };
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        for (int course = 1; course <= CourseModel::kCourseCount; ++course)
            addRing(course, chapter, iconPosition(course, chapter));
    }
    addRing(CourseModel::kCourseCount, kToolsChapter, toolsPosition);

    // The course dots jump in one after the other.
    gx::Vector<gx::MenuItem*> dots;
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        gx::Sprite* image = SceneSheets::sprite("scroll_point.png");
        if (!image)
            continue;
        gx::MenuItemSprite* dot =
            gx::MenuItemSprite::create(image, image, [this](gx::Ref* sender) { onCourseDotTapped(sender); });
        if (!dot)
            continue;
        // Course 3 sits in the middle: with w = 1334 and a step of 24 the dots stand at 619, 643,
        // 667, 691 and 715.
        const float x = w / 2 + static_cast<float>((course - 3) * smallStep);
        // onCourseDotTapped reads the course back from this tag, and highlightCourseDot finds the
        // dot by it.
        dot->setTag(course);
        dot->setPosition(x, -100);
        dot->runAction(gx::Sequence::create(gx::DelayTime::create(0.3f + 0.2f * static_cast<float>(course)),
                                            gx::JumpTo::create(0.5f, gx::Vec2(x, dotY), dotY + 10, 2), nullptr));
        dots.pushBack(dot);
    }
    if (gx::Menu* menu = gx::Menu::createWithArray(dots)) {
        menu->setPosition(0, 0);
        menu->setAnchorPoint(gx::Vec2(0, 0));
        menu->setTag(kDotsTag);
        addChild(menu);
    }
    highlightCourseDot();

    titleLabel = gx::Label::createWithSystemFont("", "fonts/arial.ttf", static_cast<float>(titleFontSize));
    if (titleLabel) {
        titleLabel->setColor(gx::Color3B(179, 179, 179));
        titleLabel->setPosition(w / 2, size.height);
        titleLabel->setLocalZOrder(2);
        titleLabel->setTag(kTitleTag);
        addChild(titleLabel);
        showCourseTitle();
    }
}

gx::Layer* SceanIndex::pages() const
{
    return static_cast<gx::Layer*>(getChildByTag(kPagesTag));
}

void SceanIndex::slidePages(gx::Action* move)
{
    gx::Layer* layer = pages();
    if (!layer || !move)
        return;
    // Moves add their steps to wherever the pages are: one still under way
    // (a second tap on a dot, a drag let go while the pages slide) would add
    // the rest of its way to the new one and leave the pages between two.
    layer->stopAllActions();
    layer->runAction(move);
}

void SceanIndex::highlightCourseDot()
{
    gx::Node* dots = getChildByTag(kDotsTag);
    if (!dots)
        return;
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        if (gx::Node* dot = dots->getChildByTag(course))
            dot->setOpacity(course == currentCourse ? 255 : 40);
    }
}

// Starts afresh each time: pending moves are dropped and the label returns to the top edge, so a
// course change during the five-second stay does not mix two sequences. With a drop of 200 the
// title rests 200 below the edge, then withdraws to 100 below it and stays there.
void SceanIndex::showCourseTitle()
{
    if (!titleLabel || currentCourse < 1 || currentCourse > CourseModel::kCourseCount)
        return;
    const gx::Size size = gx::Director::getInstance()->getVisibleSize();
    // The five title ids must be consecutive, since the course number is added to the first.
    titleLabel->setString(Global::getInstance()->text(kTextCourse1Title + currentCourse - 1));
    titleLabel->stopAllActions();
    titleLabel->setPosition(size.width / 2, size.height);
    const float down = size.height - static_cast<float>(titleDrop);
    const float halfway = size.height - static_cast<float>(titleDrop / 2);
    titleLabel->runAction(gx::Sequence::create(
        gx::DelayTime::create(1.0f), gx::EaseOut::create(gx::MoveTo::create(0.3f, gx::Vec2(size.width / 2, down)), 3.0f),
        gx::DelayTime::create(5.0f),
        gx::EaseIn::create(gx::MoveTo::create(0.3f, gx::Vec2(size.width / 2, halfway)), 3.0f), nullptr));
}

void SceanIndex::onCourseDotTapped(gx::Ref* dot)
{
    auto* item = dynamic_cast<gx::Node*>(dot);
    if (!item)
        return;
    goToCourse(item->getTag());
    showCourseTitle();
}

// Also called with the course already shown, when a drag goes beyond the first or last page: the
// layer then just returns to its place. Numbers outside 1 to 5 change nothing.
void SceanIndex::goToCourse(int course)
{
    gx::Layer* layer = pages();
    if (!layer || course < 1 || course > CourseModel::kCourseCount)
        return;
    currentCourse = course;
    const float target = pageX(gx::Director::getInstance()->getVisibleSize().width, course);
    // Moves at 600 units a second, held between 0.3 and 0.8 seconds: 300 units take 0.5, while a
    // whole page of 1334 takes 0.8.
    const float duration = std::clamp(std::fabs(target - layer->getPositionX()) / 600.0f, 0.3f, 0.8f);
    slidePages(gx::EaseBackOut::create(gx::MoveTo::create(duration, gx::Vec2(target, 0))));
    highlightCourseDot();
    Global* global = Global::getInstance();
    global->course = course;
    global->saveCourseNumber(course);
}

void SceanIndex::addTouchListener()
{
    gx::EventListenerTouchOneByOne* listener = gx::EventListenerTouchOneByOne::create();
    if (!listener)
        return;
    listener->setSwallowTouches(true);
    // Notes the start that the end of the touch is measured from. Returning true claims the touch;
    // without it the moved and ended callbacks would not be called.
    listener->onTouchBegan = [this](gx::Touch* touch, gx::Event*) {
        touchStartX = touch->getLocation().x;
        return true;
    };
    listener->onTouchMoved = [this](gx::Touch* touch, gx::Event*) {
        if (gx::Layer* layer = pages())
            layer->setPositionX(layer->getPositionX() + touch->getDelta().x);
    };
    listener->onTouchEnded = [this](gx::Touch* touch, gx::Event* event) {
        const float endX = touch->getLocation().x;
        // Only the sideways distance between the first and last point counts, not the path between
        // them. At width 1334 up to 5 units is a tap, up to about 222 springs back, and more turns
        // the page: a drag to the left leads to the next course, one to the right to the previous.
        const float distance = std::fabs(endX - touchStartX);
        const float width = gx::Director::getInstance()->getVisibleSize().width;
        if (distance <= 5) {
            settlePages(distance);
            openTappedChapter(touch, event);
        } else if (distance <= width / 6) {
            springBack();
        } else if (endX < touchStartX) {
            if (currentCourse < CourseModel::kCourseCount) {
                goToCourse(currentCourse + 1);
                showCourseTitle();
            } else {
                goToCourse(CourseModel::kCourseCount);
            }
        } else {
            if (currentCourse > 1) {
                goToCourse(currentCourse - 1);
                showCourseTitle();
            } else {
                goToCourse(1);
            }
        }
    };
    // A touch the host takes back (the window lost the focus) turns no page
    // and opens nothing: the pages go back to their page.
    listener->onTouchCancelled = [this](gx::Touch* touch, gx::Event*) {
        settlePages(std::fabs(touch->getLocation().x - touchStartX));
    };
    gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void SceanIndex::springBack()
{
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    slidePages(gx::EaseOut::create(gx::MoveTo::create(0.3f, gx::Vec2(pageX(width, currentCourse), 0)), 5.0f));
}

void SceanIndex::settlePages(float pushed)
{
    // The pages followed the finger: put them back on their page, or the
    // offsets of several touches would add up. A page move under way that
    // the finger did not push ends there.
    gx::Layer* layer = pages();
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const bool moving = layer && layer->getNumberOfRunningActions() > 0;
    // A still tap (pushed = 0) lets a running slide finish, while a push of 3 units during a slide
    // replaces it with a spring back. With no move running, a layer off its place is brought back
    // in either case.
    if (layer && layer->getPositionX() != pageX(width, currentCourse) && (pushed > 0 || !moving))
        springBack();
}

// Tests the touch, in scene coordinates, against the icons of page 1 whichever page is shown. This
// works because chapters 1 to 9 stand at the same places on each page; an icon moved on one page
// alone would no longer match its tap area.
void SceanIndex::openTappedChapter(gx::Touch* touch, gx::Event*)
{
    gx::Layer* layer = pages();
    if (leaving || !layer)
        return;
    const gx::Vec2 point = convertToNodeSpace(touch->getLocation());
    Global* global = Global::getInstance();
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const int last = global->course == CourseModel::kCourseCount ? kToolsChapter : kChapters;
    for (int chapter = 1; chapter <= last; ++chapter) {
        gx::Node* icon = layer->getChildByTag(chapter);
        if (!icon)
            continue;
        gx::Rect rect = Global::getNodeRect(icon, true);
        // Chapter 10 has its icon on page 5 alone, four screen widths to the right of the touch's
        // coordinates: on a phone of width 1334 an icon placed at x = 6481 is compared as if at
        // 1145.
        if (chapter == kToolsChapter)
            rect.origin.x -= 4 * width;
        if (!rect.containsPoint(point))
            continue;
        global->playEffect("click.mp3");
        // Set before the list is created, since the registry is told the kind of screen but not
        // the chapter.
        global->chapter = chapter;
        unscheduleAllCallbacks();
        // From here on further taps return at the top, so a second list is not opened over the
        // first.
        leaving = true;
        const Screen screen =
            global->course == CourseModel::kCourseCount && chapter == kToolsChapter ? Screen::LessonListRemote : Screen::LessonList;
        if (gx::Scene* list = ScreenRegistry::create(screen))
            gx::Director::getInstance()->replaceScene(gx::TransitionCrossFade::create(0.3f, list));
        return;
    }
}
