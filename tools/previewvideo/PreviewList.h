// The preview videos the lesson lists ask for, lesson by lesson of the
// course outlines, and what each is filmed from: a digest of this program,
// the lesson's own files (its zip package on the site, or its files in the
// application package for a built-in lesson) and the package's shared files
// the players draw (their sheets, the shared frame sheets), so that a video
// is filmed again only when one of them changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace previewvideo {

struct PreviewVideo {
    int course = 1;
    int chapter = 1;
    int lesson = 1;
    std::string file;  // its name on the site ("swiftuiPreview_m2l1.mp4")
};

// Every lesson of the outlines in `sourcesFolder`/course whose preview is a
// video. Throws lessonkit::SourceError when an outline cannot be read.
std::vector<PreviewVideo> previewVideos(const std::string& sourcesFolder);

// The digest of the package's files that are no built-in lesson's own and
// not config.plist (whose titles no film shows).
std::uint64_t sharedFilesDigest(const std::string& package);
// The digest of what the video is filmed from besides the shared files and
// the program.
std::uint64_t lessonDigest(const PreviewVideo& video, const std::string& package, const std::string& site);
// The digest of a file's bytes (0 when it cannot be read).
std::uint64_t fileDigest(const std::string& path);

}  // namespace previewvideo
