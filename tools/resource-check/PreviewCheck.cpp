#include "tools/resource-check/PreviewCheck.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "host/VideoPlayer.h"

namespace rescheck {

namespace {

// Real time the player may take to show a frame.
constexpr auto kFrameWait = std::chrono::seconds(20);
// A video must play to this time.
constexpr double kPlayedSeconds = 1.0;
// Its last frame is sought this long before its end.
constexpr double kLastFrameBefore = 0.1;
// How far before the time sought a frame's position may be.
constexpr double kPositionSlack = 0.05;

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

}  // namespace

PreviewCheck::PreviewCheck(const std::string& site, Problems& problems) : _site(site), _problems(problems)
{}

PreviewCheck::~PreviewCheck() = default;

void PreviewCheck::check(const std::string& file, const std::string& lesson)
{
    const std::filesystem::path path = std::filesystem::path(_site) / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        _problems.add(file + ": the preview of " + lesson + " is missing from the site");
        return;
    }
    if (path.extension() != ".mp4")
        return;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error && bytes > kLargestPreviewVideo)
        _problems.add(file + ": " + std::to_string(bytes) + " bytes, more than the " +
                      std::to_string(kLargestPreviewVideo) + " a preview video may have");
    double length = 0;
    const std::string failure = playTo(path.string(), kPlayedSeconds, &length);
    if (!failure.empty())
        _problems.add(file + ": does not play through the video player: " + failure);
    else if (length < kShortestPreviewVideo || length > kLongestPreviewVideo + 0.05)
        _problems.add(file + ": lasts " + seconds(length) + ", not " + seconds(kShortestPreviewVideo) + " to " +
                      seconds(kLongestPreviewVideo));
}

std::string PreviewCheck::playTo(const std::string& path, double played, double* length)
{
    // A player of its own for each video: nothing of an earlier file's
    // stream reaches this one's.
    std::string error;
    host::VideoPlayer::Options options;
    options.audioSink = "none";
    _player = host::VideoPlayer::create(options, &error);
    if (!_player)
        return error;
    _failure.clear();
    _ended = false;
    _player->setOnError([this](const std::string& text) { _failure = text; });
    _player->setOnEnd([this] { _ended = true; });
    if (!_player->open(path, &error))
        return error;
    // Played, not paused: a file cut short then ends at once.
    _player->play();
    if (!frameAt(0))
        return _failure.empty() ? "no frame comes" : _failure;
    *length = _player->duration();
    if (*length < played)
        return "its frames end at " + seconds(*length);
    // The frame a second in, and the last one: a file cut short has no
    // frames where its index says they are.
    for (const double at : {played, *length - kLastFrameBefore}) {
        _player->seek(at);
        if (!frameAt(at))
            return _failure.empty() ? "no frame comes at " + seconds(at) : _failure;
    }
    return "";
}

bool PreviewCheck::frameAt(double at)
{
    host::VideoPlayer::Frame frame;
    const auto until = std::chrono::steady_clock::now() + kFrameWait;
    while (_failure.empty() && !_ended && std::chrono::steady_clock::now() < until) {
        _player->poll();
        // A frame decoded before the seek may still come: the position tells.
        if (_player->takeFrame(&frame) && frame.width > 0 && frame.height > 0 &&
            _player->position() >= at - kPositionSlack)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace rescheck
