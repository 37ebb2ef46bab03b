// Writes RGBA frames into an MP4 file of MPEG-4 video through GStreamer
// (appsrc, videoconvert, avenc_mpeg4, mp4mux): the elements the project's
// dependencies install. The index comes first in the file, so that a player
// streaming it over HTTP starts at once. The file appears only when it is
// complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace previewvideo {

class VideoEncoder {
public:
    struct Settings {
        int width = 0;   // even
        int height = 0;  // even
        int framesPerSecond = 20;
        int bitsPerSecond = 400000;
        // The frames' rows run bottom up, as OpenGL reads them back.
        bool bottomRowFirst = false;
    };

    // Null, with the reason in `error`, when GStreamer or one of its
    // elements is missing or the file cannot be started.
    static std::unique_ptr<VideoEncoder> open(const std::string& path, const Settings& settings, std::string* error);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One frame of width x height RGBA pixels (rows top first, unless the
    // settings say otherwise). False once the pipeline has failed (finish
    // says why).
    bool push(const uint8_t* rgba);
    int frames() const { return _frames; }
    // Ends the video and puts the file in place; false, with the reason,
    // when anything failed (no file is left then).
    bool finish(std::string* error);

    struct Pipeline;

private:
    VideoEncoder() = default;

    std::unique_ptr<Pipeline> _pipeline;
    std::string _path;
    std::string _partPath;
    Settings _settings;
    int _frames = 0;
};

}  // namespace previewvideo
