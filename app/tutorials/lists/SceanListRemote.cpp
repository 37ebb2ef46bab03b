#include "tutorials/lists/SceanListRemote.h"

#include <new>

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "foundation/Director.h"
#include "tutorials/lists/LessonPreviews.h"

namespace {

constexpr int kToolsCourse = 5;

// Where this list's layout differs from the lesson list's. In a `scaled`
// row the mark is a multiple of the lesson list's scale; a font size of 0
// keeps the lesson list's.
struct RemoteRow {
    int width;
    bool hasMark;
    bool scaled;
    float mark[2];
    float fontSize;
};

const RemoteRow kRemoteListRows[] = {
    {2436, true, false, {1890, 70}, 0},
    {2224, true, true, {771, 36}, 0},
    {2388, true, true, {771, 38}, 20},
    // The lesson list's own widths, unchanged here.
    {2048, false, false, {0, 0}, 0},
    {2266, false, false, {0, 0}, 0},
    {2688, false, false, {0, 0}, 0},
    {2532, false, false, {0, 0}, 0},
    {1792, false, false, {0, 0}, 0},
    {2208, false, false, {0, 0}, 0},
};
// 1334 and every width not listed: one point larger titles.
const RemoteRow kRemoteListDefaultRow = {1334, false, false, {0, 0}, 28};

}  // namespace

SceanListRemote* SceanListRemote::create()
{
    auto* scene = new (std::nothrow) SceanListRemote();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

int SceanListRemote::listedCourse() const
{
    return kToolsCourse;
}

std::string SceanListRemote::listSheetBase() const
{
    return "SceanListRemote";
}

void SceanListRemote::initLayout()
{
    SceanList::initLayout();
    const float width = gx::Director::getInstance()->getVisibleSize().width;
    const RemoteRow& row = rowForWidth(kRemoteListRows, width, kRemoteListDefaultRow);
    const float unit = row.scaled ? listScale : 1.0f;
    if (row.hasMark)
        markPosition = gx::Vec2(row.mark[0] * unit, row.mark[1] * unit);
    if (row.fontSize > 0)
        rowFontSize = static_cast<int>(row.fontSize * unit);
}

bool SceanListRemote::isDownloadedLesson(int) const
{
    return true;
}

SceanList::Preview SceanListRemote::previewOfLesson(int lesson)
{
    return toolsChapterPreview(lesson);
}

SceanList::Preview SceanListRemote::previewOfRow(int lesson) const
{
    return previewOfLesson(lesson);
}

const char* SceanListRemote::previewPrefix() const
{
    return "github";
}
