// The lessons of the tools chapter (course 5, chapter 10): the lesson list
// in every respect but these. Every lesson is a download; its sheet,
// a few layout values and the preview table are its own, the previews are
// always the tools course's; and it empties the texture cache as it goes.
// Main thread only.
#pragma once

#include "tutorials/lists/SceanList.h"

class SceanListRemote : public SceanList {
public:
    static SceanListRemote* create();

    static Preview previewOfLesson(int lesson);

protected:
    SceanListRemote() { _emptiesTextureCache = true; }

    int listedCourse() const override;
    std::string listSheetBase() const override;
    void initLayout() override;
    bool isDownloadedLesson(int lesson) const override;
    Preview previewOfRow(int lesson) const override;
    const char* previewPrefix() const override;
};
