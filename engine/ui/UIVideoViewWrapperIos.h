// The platform side of a video player widget: plays a file or an address
// with the host's video player and hands its frames over as a texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Geometry.h"
#include "host/VideoPlayer.h"

namespace gx {

class Texture2D;

namespace ui {

// What the wrapper reports to: the engine-side video player widget (which
// is not part of this engine).
class VideoPlayer {
public:
    // The event passed to onPlayEvent.
    enum class EventType : int32_t {
        PLAYING = 0,
        PAUSED = 1,
        STOPPED = 2,
        COMPLETED = 3,
    };
    virtual ~VideoPlayer() = default;
    virtual void onPlayEvent(int event) = 0;
};

// Owns a host movie player for one source at a time. The frame (in the GL
// view's points), the visibility, full screen and keep-ratio settings are
// kept for the widget that draws the texture. update() must run once a
// frame on the main thread: it takes the newest decoded frame into the
// texture and delivers the end of the video. Main thread only.
class UIVideoViewWrapperIos {
public:
    // Reports to `videoPlayer` (not retained); the options choose the sound
    // output of the players it makes.
    explicit UIVideoViewWrapperIos(VideoPlayer* videoPlayer,
                                   const host::VideoPlayer::Options& options = host::VideoPlayer::Options());
    ~UIVideoViewWrapperIos();

    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    void setFrame(int left, int top, int width, int height);
    Rect getFrame() const;
    // Source kind 1: an address; anything else: a file path. Replaces the
    // current source and drops its last frame; a source that cannot be
    // opened is logged and leaves no player.
    void setURL(int sourceKind, const std::string& url);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    // Aspect fit (1) when on, fill (3) when off.
    void setKeepRatioEnabled(bool enabled);
    int scalingMode() const { return _keepRatioEnabled ? 1 : 3; }
    void play();
    void pause();
    void stop();
    // Plays only when paused.
    void resume();
    void seekTo(float seconds);

    // Takes the newest frame into the texture and delivers what happened.
    void update();
    // The latest frame (RGBA) of the current source, null before its first
    // one.
    Texture2D* getTexture() const { return _texture; }
    host::VideoPlayer* moviePlayer() const { return _moviePlayer.get(); }

    // The movie player's notifications.
    void videoFinished();
    void playStateChange();

private:
    void cleanUp();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    bool _visible = true;
    bool _fullScreen = false;
    bool _stopped = true;
    VideoPlayer* _videoPlayer;
    host::VideoPlayer::Options _options;
    std::unique_ptr<host::VideoPlayer> _moviePlayer;
    Texture2D* _texture = nullptr;
    uint64_t _frameSerial = 0;
};

}  // namespace ui
}  // namespace gx
