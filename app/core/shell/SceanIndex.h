// The home screen, the first scene of every run: the five courses as five
// pages side by side, one screen width apart, each with its chapter icons
// and a progress ring around every icon. The learner swipes between pages or
// taps one of five dots; a short tap on a chapter icon opens the chapter's
// lesson list. The top icon row stands above the pages and the current
// course's title drops in from the top edge. Building the pages asks once
// for a store review. Main thread only.
#pragma once

#include "core/shell/SceneSheets.h"
#include "scene/Scene.h"
#include "ui/extension/ScrollView.h"

namespace gx {
class Action;
class Event;
class Label;
class Layer;
class Ref;
class Touch;
}  // namespace gx

class SceanIndex : public gx::Scene, public gx::extension::ScrollViewDelegate {
public:
    // Node tags.
    static constexpr int kPagesTag = 99;
    static constexpr int kDotsTag = 98;
    static constexpr int kTitleTag = 97;

    static SceanIndex* create();
    ~SceanIndex() override;

    bool init() override;

    // The percentage of the lessons of a chapter that were finished at
    // least once (integer division); 0 for a chapter without lessons.
    static int chapterProgress(int course, int chapter);

    // Shows the page of `course` (1 to 5): the pages slide there, the dot
    // lights up and the course is saved.
    void goToCourse(int course);
    // The current course's title drops in from the top edge.
    void showCourseTitle();
    // The current course's dot opaque, the others faint.
    void highlightCourseDot();
    void onCourseDotTapped(gx::Ref* dot);
    // Opens the chapter under the touch, once per scene.
    void openTappedChapter(gx::Touch* touch, gx::Event* event);

    // ---- layout (design units, whole numbers) ------------------------------------
    float firstColumnX = 0;
    float row1Y = 0;
    float row2Y = 0;
    int columnStep = 0;
    int smallStep = 0;
    int currentCourse = 1;
    int titleDrop = 0;
    int titleFontSize = 0;
    bool leaving = false;
    float touchStartX = 0;
    gx::Label* titleLabel = nullptr;
    // Where the course dots come to rest.
    float dotY = 0;

private:
    SceanIndex() = default;

    void loadSpriteSheets();
    void initLayout();
    void buildCoursePages();
    void askForReviewOnce(const int (&courseOneProgress)[10]);
    void addTouchListener();
    gx::Layer* pages() const;
    // Runs `move` on the pages in place of the move they may still be making.
    void slidePages(gx::Action* move);
    // The pages spring back to the current course's page.
    void springBack();
    // A touch that turns no page ends, having moved the pages by `pushed`
    // units: they come to rest on their page.
    void settlePages(float pushed);

    SceneSheets _sheets;
    std::string _indexSheet;
    std::string _topSheet;
    bool _topSheetIsLarge = false;
};
