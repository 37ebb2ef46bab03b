/*
 * Plays one source at a time through a host player and turns its decoded frames into a texture.
 * setURL must succeed before the playback calls do anything, since they return early while there
 * is no player. play, pause and stop act on the player and then report the state it is really in
 * to the owning widget. Frames and the end of the video arrive by polling: each update call
 * uploads a new frame and then lets the player deliver its callbacks.
 */
#include "ui/UIVideoViewWrapperIos.h"

#include "foundation/Log.h"
#include "renderer/Texture2D.h"

namespace gx {
namespace ui {

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* videoPlayer, const host::VideoPlayer::Options& options)
    : _videoPlayer(videoPlayer), _options(options)
{
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos()
{
    cleanUp();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapperIos::cleanUp()
{
    // The last frame goes with the player: a new source shows nothing
    // until its own first frame.
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
    // A frame counts as new only when its serial differs from this one. A serial left over from
    // the old player could match one of the next player's frames and have it skipped.
    _frameSerial = 0;
    if (!_moviePlayer)
        return;
    // Let go where it is: going back to the start first would have the
    // source fetched again.
    _moviePlayer->setOnEnd(nullptr);
    // Both callbacks go before the player is destroyed, so nothing it does while shutting down can
    // call back into this wrapper.
    _moviePlayer->setOnError(nullptr);
    _moviePlayer.reset();
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height)
{
    _left = left;
    _top = top;
    _width = width;
    _height = height;
}

Rect UIVideoViewWrapperIos::getFrame() const
{
    return Rect(float(_left), float(_top), float(_width), float(_height));
}

void UIVideoViewWrapperIos::setURL(int sourceKind, const std::string& url)
{
    cleanUp();
    std::string error;
    // Held locally until it has opened the source, so each early return below destroys it and
    // leaves _moviePlayer null.
    std::unique_ptr<host::VideoPlayer> player = host::VideoPlayer::create(_options, &error);
    if (!player) {
        log("UIVideoViewWrapperIos: no video player: %s", error.c_str());
        return;
    }
    // Kind 1 names an address, any other kind a file; the host tells them
    // apart by their form and refuses other kinds of address.
    if (sourceKind == 1 && url.find("://") == std::string::npos) {
        log("UIVideoViewWrapperIos: cannot play %s: not an address", url.c_str());
        return;
    }
    if (!player->open(url, &error)) {
        log("UIVideoViewWrapperIos: cannot play %s: %s", url.c_str(), error.c_str());
        return;
    }
    // The callback holds a bare pointer to this wrapper. cleanUp, which the destructor also runs,
    // removes it before the wrapper goes away.
    player->setOnEnd([this] { videoFinished(); });
    player->setOnError([](const std::string& text) { log("UIVideoViewWrapperIos: %s", text.c_str()); });
    _moviePlayer = std::move(player);
    // A stop on the previous source must not hold back the end report of this one.
    _stopped = false;
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled)
{
    // Ignored without a player. The flag itself outlives a change of source: once enabled, it
    // reads false while no player exists and true again when the next source has opened.
    if (_moviePlayer)
        _fullScreen = enabled;
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const
{
    return _moviePlayer && _fullScreen;
}

void UIVideoViewWrapperIos::setVisible(bool visible)
{
    _visible = visible;
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled)
{
    _keepRatioEnabled = enabled;
}

void UIVideoViewWrapperIos::play()
{
    if (!_moviePlayer)
        return;
    _moviePlayer->play();
    _stopped = false;
    playStateChange();
}

void UIVideoViewWrapperIos::pause()
{
    if (!_moviePlayer)
        return;
    _moviePlayer->pause();
    playStateChange();
}

void UIVideoViewWrapperIos::stop()
{
    if (!_moviePlayer)
        return;
    _moviePlayer->stop();
    // Set before the report, so that a listener calling play() from inside the event has the last
    // word on this flag.
    _stopped = true;
    playStateChange();
}

void UIVideoViewWrapperIos::resume()
{
    if (_moviePlayer && _moviePlayer->state() == host::VideoPlayer::State::Paused)
        play();
}

void UIVideoViewWrapperIos::seekTo(float seconds)
{
    if (_moviePlayer)
        _moviePlayer->seek(seconds);
}

void UIVideoViewWrapperIos::videoFinished()
{
    // A stopped video does not also report COMPLETED. play() or a new source lifts this again.
    if (_videoPlayer && _moviePlayer && !_stopped)
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
}

void UIVideoViewWrapperIos::playStateChange()
{
    // The event comes from the player's state, not from the call just made: if the player is still
    // paused after play(), PAUSED is reported.
    if (!_videoPlayer || !_moviePlayer)
        return;
    VideoPlayer::EventType event = VideoPlayer::EventType::STOPPED;
    switch (_moviePlayer->state()) {
    case host::VideoPlayer::State::Stopped:
        event = VideoPlayer::EventType::STOPPED;
        break;
    case host::VideoPlayer::State::Playing:
        event = VideoPlayer::EventType::PLAYING;
        break;
    case host::VideoPlayer::State::Paused:
        event = VideoPlayer::EventType::PAUSED;
        break;
    }
    _videoPlayer->onPlayEvent(static_cast<int>(event));
}

void UIVideoViewWrapperIos::update()
{
    if (!_moviePlayer)
        return;
    host::VideoPlayer::Frame frame;
    // Both tests are needed: a frame may be handed over again, and an unchanged serial saves
    // uploading the same pixels twice.
    if (_moviePlayer->takeFrame(&frame) && frame.serial != _frameSerial) {
        _frameSerial = frame.serial;
        const bool sameSize = _texture && _texture->getPixelsWide() == frame.width &&
                              _texture->getPixelsHigh() == frame.height;
        // The texture is reused while the size holds. A change from 640x360 to 1280x720, say,
        // takes the other branch and makes a new one.
        if (sameSize) {
            _texture->updateWithData(frame.rgba.data(), 0, 0, frame.width, frame.height);
        } else {
            auto* texture = new Texture2D();
            if (texture->initWithData(frame.rgba.data(), int64_t(frame.rgba.size()), Texture2D::PixelFormat::RGBA8888,
                                      frame.width, frame.height, Size(float(frame.width), float(frame.height)))) {
                // The old texture is let go only once the new one is filled, so a failed upload
                // keeps the last good frame on show. That frame is not tried again, as its serial
                // is already recorded.
                if (_texture)
                    _texture->release();
                _texture = texture;
            } else {
                texture->release();
            }
        }
    }
    // The end and errors, after the last frame.
    _moviePlayer->poll();
}

}  // namespace ui
}  // namespace gx
