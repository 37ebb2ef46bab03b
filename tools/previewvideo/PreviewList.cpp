/*
 * Works out which lessons need a preview video and condenses what each is filmed from into 64-bit
 * xxHash values. previewVideos walks the course outlines and keeps the lessons whose preview is a
 * video. The digest functions feed file names and bytes into a Digest of their own, and the
 * built-in lessons' name prefixes divide the package between them: sharedFilesDigest takes files
 * that match no prefix, lessonDigest those that match its built-in lesson. Nothing is kept between
 * calls.
 */
#include "tools/previewvideo/PreviewList.h"

#include <xxhash.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tools/lessonkit/Course.h"
#include "tutorials/lists/LessonPreviews.h"

namespace previewvideo {

namespace {

namespace fs = std::filesystem;

struct StateDeleter {
    void operator()(XXH64_state_t* state) const { XXH64_freeState(state); }
};

// One running hash. The order of the add calls counts, so the same things must be fed in the same
// order to give the same value.
class Digest {
public:
    Digest() : _state(XXH64_createState()) { XXH64_reset(_state.get(), 0); }
    void add(const void* bytes, size_t size) { XXH64_update(_state.get(), bytes, size); }
    // The closing zero is hashed too, so that "ab" then "c" differs from "a" then "bc".
    void add(const std::string& text) { add(text.data(), text.size() + 1); }
    // A file's name and bytes; false when it cannot be read.
    bool addFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        add(path.filename().string());
        char buffer[1 << 16];
        // The last read usually comes up short and counts as failed, yet its bytes are in the
        // buffer: a file of 100000 bytes arrives as 65536 and then 34464, and the gcount test
        // keeps the second part.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            add(buffer, static_cast<size_t>(in.gcount()));
        return true;
    }
    std::uint64_t value() const { return XXH64_digest(_state.get()); }

private:
    std::unique_ptr<XXH64_state_t, StateDeleter> _state;
};

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The beginnings of the names of a built-in lesson's own files in the
// package: its step data, frame sheet, screenshots and the images its
// animations name.
std::vector<std::string> lessonFilePrefixes(int chapter, int lesson)
{
    const std::string m = std::to_string(chapter);
    const std::string l = std::to_string(lesson);
    // The character after the numbers ends them: without the dot, lesson 1's "data_m1l1" would
    // also match "data_m1l10.".
    return {"data_m" + m + "l" + l + ".", "ani_m" + m + "l" + l + ".", "menu" + m + "lesson" + l + "_",
            "m" + m + "l" + l + "_"};
}

// The package's file names, sorted.
std::vector<std::string> packageFiles(const std::string& package)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(package))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; unsorted names would change the digests of
    // unchanged files.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<PreviewVideo> previewVideos(const std::string& sourcesFolder)
{
    std::vector<PreviewVideo> videos;
    for (const lessonkit::CourseOutline& outline : lessonkit::readOutlines(sourcesFolder + "/course")) {
        for (const lessonkit::Chapter& chapter : outline.chapters) {
            for (size_t i = 0; i < chapter.lessons.size(); ++i) {
                const int lesson = static_cast<int>(i + 1);
                if (lessonPreview(outline.number, chapter.number, lesson) != LessonPreview::Video)
                    continue;
                videos.push_back({outline.number, chapter.number, lesson,
                                  lessonkit::previewName(outline.number, chapter.number, lesson)});
            }
        }
    }
    return videos;
}

std::uint64_t sharedFilesDigest(const std::string& package)
{
    std::vector<std::string> lessonPrefixes;
    for (int chapter = 1; chapter <= 9; ++chapter)
        for (int lesson = 1; lesson <= lessonkit::builtInLessons(1, chapter); ++lesson)
            for (const std::string& prefix : lessonFilePrefixes(chapter, lesson))
                lessonPrefixes.push_back(prefix);
    Digest digest;
    for (const std::string& name : packageFiles(package)) {
        const bool lessons =
            name == "config.plist" || std::any_of(lessonPrefixes.begin(), lessonPrefixes.end(),
                                                  [&](const std::string& p) { return startsWith(name, p); });
        if (!lessons)
            digest.addFile(fs::path(package) / name);
    }
    return digest.value();
}

std::uint64_t lessonDigest(const PreviewVideo& video, const std::string& package, const std::string& site)
{
    Digest digest;
    const int place[] = {video.course, video.chapter, video.lesson};
    // The place is hashed first, so two lessons with the same files still get different digests.
    digest.add(place, sizeof place);
    if (!lessonkit::isBuiltIn(video.course, video.chapter, video.lesson)) {
        digest.addFile(fs::path(site) / (lessonkit::packageName(video.course, video.chapter, video.lesson) + ".zip"));
        return digest.value();
    }
    const std::vector<std::string> prefixes = lessonFilePrefixes(video.chapter, video.lesson);
    for (const std::string& name : packageFiles(package))
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return startsWith(name, p); }))
            digest.addFile(fs::path(package) / name);
    return digest.value();
}

std::uint64_t fileDigest(const std::string& path)
{
    Digest digest;
    return digest.addFile(path) ? digest.value() : 0;
}

}  // namespace previewvideo
