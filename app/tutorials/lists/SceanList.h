// The lessons of one chapter in a table: each row shows the lesson's
// picture, number and title, a done mark once the lesson was finished, a
// ready arrow or a download sign, and for some lessons a preview button
// (a picture or a video on the content server). A tap on a row opens a
// built-in lesson or a downloaded one whose folder holds a lesson that can
// be played, or starts the lesson's download (a folder whose lesson cannot
// be played is removed first). A download goes on when the list is left,
// and opens its lesson when it is done (see Global::downloadAndEnterTutorial).
// The top bar's icon row with its back button stands above. Every chapter
// but the tools chapter (course 5, chapter 10) uses this scene; that one uses
// SceanListRemote. Main thread only.
#pragma once

#include <string>

#include "core/shell/SceneSheets.h"
#include "foundation/Geometry.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"
#include "tutorials/lists/LessonPreviews.h"
#include "ui/Widget.h"
#include "ui/extension/TableView.h"

class SceanList : public gx::Scene,
                  public gx::extension::TableViewDataSource,
                  public gx::extension::TableViewDelegate {
public:
    // Node tags inside a row (the preview button carries the lesson number).
    static constexpr int kPictureTag = 1;
    static constexpr int kTitleTag = 2;
    static constexpr int kDownloadBarTag = 3;

    static SceanList* create();
    ~SceanList() override;

    bool init() override;

    // Which lessons of a chapter have a preview, and which of those are
    // pictures (the others are videos): the lesson list's table of
    // LessonPreviews.h.
    using Preview = LessonPreview;
    static Preview previewOf(int course, int chapter, int lesson);

    // ---- table ------------------------------------------------------------------
    ssize_t numberOfCellsInTableView(gx::extension::TableView* table) override;
    gx::Size tableCellSizeForIndex(gx::extension::TableView* table, ssize_t index) override;
    gx::extension::TableViewCell* tableCellAtIndex(gx::extension::TableView* table, ssize_t index) override;
    // Opens the row's lesson, or starts its download.
    void tableCellTouched(gx::extension::TableView* table, gx::extension::TableViewCell* cell) override;

    void onEnterTransitionDidFinish() override;

    // A preview button's touch: on touch-ended the host shows the preview.
    void onPreviewTouched(gx::Ref* sender, gx::ui::Widget::TouchEventType type);

    // ---- layout (design units) ----------------------------------------------------
    gx::Vec2 tablePosition;
    gx::Vec2 markPosition;
    gx::Vec2 titlePosition;
    gx::Vec2 avatarPosition;
    gx::Vec2 donePosition;
    gx::Vec2 previewPosition;
    float listScale = 1;
    int rowFontSize = 0;
    int tableTopMargin = 0;
    float tableWidth = 0;
    float rowHeight = 0;
    gx::Rect downloadBarRect;

    // The image files that stand for the screen's width:
    // "previewResult<n>.png" and "rightDownload<n>.png".
    static std::string widthImage(const char* base, float width);

protected:
    SceanList() = default;

    // What the tools chapter's list does otherwise.
    // The course whose lessons are listed.
    virtual int listedCourse() const;
    // The base name of the chapter-list sheet, before the size suffix.
    virtual std::string listSheetBase() const;
    // The layout, with the tools chapter's exceptions.
    virtual void initLayout();
    // Whether the lesson is a download (built-in otherwise).
    virtual bool isDownloadedLesson(int lesson) const;
    virtual Preview previewOfRow(int lesson) const;
    virtual const char* previewPrefix() const;

    void loadSpriteSheets();
    void addTable();
    // The lesson's folder in the writable folder exists.
    bool hasLessonFolder(int lesson) const;
    // The current lesson's folder holds step data the downloaded-lesson
    // player can play (what the player itself checks as it opens it).
    static bool currentLessonIsPlayable();
    // Hides the table and the bar and cross-fades to `next`.
    void enterLesson(gx::Scene* next);

    SceneSheets _listSheet;
    SceneSheets _topSheet;
    // The tools chapter's list also empties the texture cache as it goes.
    bool _emptiesTextureCache = false;
};
