// Which lessons show a preview button in the lesson lists, and whether their
// preview on the content server is a picture or a looping video: the lesson
// list's table by course and chapter, and the tools chapter's own (course 5,
// chapter 10). The lists show the buttons from it, the lesson builder and
// the preview-video maker make the files it asks for and the resource check
// proves them on the site; header only, so that the tools read it without
// the application.
#pragma once

#include <climits>
#include <cstdlib>

enum class LessonPreview { None, Picture, Video };

namespace lesson_previews {

// The lessons with a preview, chapter by chapter: lesson numbers and ranges
// ("a-b"; "a+" takes every lesson from a on), and those whose preview is a
// picture (the others are videos).
struct PreviewChapter {
    int course;
    int chapter;
    const char* shown;
    const char* pictures;
};

inline constexpr PreviewChapter kPreviewChapters[] = {
    {1, 3, "1-7,10,12", ""},
    {1, 4, "1,2,6,7,9,10,12", ""},
    {1, 5, "9-11", ""},
    {1, 6, "2-6,8-12,17", "2-6"},
    {1, 9, "16-20,22-24", "16-19"},
    {2, 1, "2-4,7,8,12,14+", "2-4,7,8,14,17,18"},
    {2, 2, "1-14,18-26,28", "12,18,19,21-26,28"},
    {2, 3, "2-10,12-20,23-25", "2-10,15,16"},
    {2, 4, "1-20", ""},
    {2, 5, "4-8,11-13,15,16,18,19,23", "8,11,18,19,23"},
    {2, 6, "1-14,18,19,21,22,24,28,29", "2-5"},
    {2, 7, "1-4,6,8,11,13,19,22", ""},
    {2, 8, "1,4,10,15", ""},
    {2, 9, "1", ""},
    {3, 7, "35", ""},
    {3, 8, "12-19", ""},
    {3, 9, "8,14-16,22,23,25,27,29,30,32,36,37,40,42,43,47,50,55,56,58,60,63", "8"},
    {4, 5, "13-17", ""},
    {4, 6, "1,2,5,7,8,19-21", ""},
    {4, 7, "2-6,8-12,17-19", "2-6,18"},
    {4, 9, "14,16-18", "14,16-18"},
    {5, 1, "1,2,4-18,20,22,23", "1,4,5,23"},
    {5, 2, "1,2,4-7,9,11,13-15,20-28", "1,4,11,14"},
    {5, 3, "2-16", "6-12"},
    {5, 5, "4-6,26", "4-6"},
    {5, 6, "1-11,24-27", "1-11"},
    {5, 7, "2-21,23-31", "4-7,26-30"},
    {5, 8, "25,39,41", ""},
    {5, 9, "4-6,9-11,14,15,17,19,22,25-27,29-31,34,36,40", "4,5"},
};

// The tools chapter: its lessons with a preview, and those with a picture.
inline constexpr PreviewChapter kToolsChapterPreviews = {5, 10, "1-5,10,13,15,16,19-21,28-31", "2,16,19,20"};

// Whether `lesson` is in a list of numbers and ranges as above.
inline bool inLessonSet(const char* set, int lesson)
{
    const char* p = set;
    while (*p) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        long last = first;
        if (*end == '-') {
            last = std::strtol(end + 1, &end, 10);
        } else if (*end == '+') {
            last = LONG_MAX;
            ++end;
        }
        if (lesson >= first && lesson <= last)
            return true;
        if (*end != ',')
            return false;
        p = end + 1;
    }
    return false;
}

inline LessonPreview previewIn(const PreviewChapter& entry, int lesson)
{
    if (!inLessonSet(entry.shown, lesson))
        return LessonPreview::None;
    return inLessonSet(entry.pictures, lesson) ? LessonPreview::Picture : LessonPreview::Video;
}

}  // namespace lesson_previews

// The preview of a lesson in the lesson list's table (the tools chapter is
// not in it).
inline LessonPreview chapterListPreview(int course, int chapter, int lesson)
{
    for (const lesson_previews::PreviewChapter& entry : lesson_previews::kPreviewChapters) {
        if (entry.course == course && entry.chapter == chapter)
            return lesson_previews::previewIn(entry, lesson);
    }
    return LessonPreview::None;
}

// The preview of a lesson of the tools chapter's list.
inline LessonPreview toolsChapterPreview(int lesson)
{
    return lesson_previews::previewIn(lesson_previews::kToolsChapterPreviews, lesson);
}

// The preview a lesson's list shows: the tools chapter's list for course 5
// chapter 10, the lesson list's table for every other chapter.
inline LessonPreview lessonPreview(int course, int chapter, int lesson)
{
    if (course == lesson_previews::kToolsChapterPreviews.course &&
        chapter == lesson_previews::kToolsChapterPreviews.chapter)
        return toolsChapterPreview(lesson);
    return chapterListPreview(course, chapter, lesson);
}
