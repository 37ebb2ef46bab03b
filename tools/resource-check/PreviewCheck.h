// The lesson lists' previews on the content-server site: a picture must be
// there; a video must be there, no larger than a preview may be, and play
// through the host's video player (host/VideoPlayer.h) as the application
// plays it: its first frame, the frame a second in and its last frame come,
// and it lasts 6 to 20 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/resource-check/Check.h"

namespace host {
class VideoPlayer;
}

namespace rescheck {

inline constexpr std::uintmax_t kLargestPreviewVideo = 1500000;  // bytes
inline constexpr double kShortestPreviewVideo = 6.0;             // seconds
inline constexpr double kLongestPreviewVideo = 20.0;

// Checks the previews of one site.
class PreviewCheck {
public:
    PreviewCheck(const std::string& site, Problems& problems);
    ~PreviewCheck();
    PreviewCheck(const PreviewCheck&) = delete;
    PreviewCheck& operator=(const PreviewCheck&) = delete;

    // Checks the preview `file` ("swiftuiPreview_m2l1.mp4"); `lesson` names
    // its lesson in the problem lines.
    void check(const std::string& file, const std::string& lesson);

private:
    // Plays the video as far as `played` seconds; empty when the frame there
    // comes (with the video's length), else why not.
    std::string playTo(const std::string& path, double played, double* length);
    // Waits for a frame at `at` seconds or later; false on an error, at the
    // end, or when none comes.
    bool frameAt(double at);

    std::string _site;
    Problems& _problems;
    std::unique_ptr<host::VideoPlayer> _player;
    std::string _failure;
    bool _ended = false;
};

}  // namespace rescheck
