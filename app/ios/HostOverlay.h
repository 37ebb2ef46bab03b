// What the application controller shows over the scenes in place of the
// platform's own views, drawn by the engine: alerts with their buttons and
// the full-screen previews of a lesson's picture or video.
//
// The overlays live in one layer of their own that is drawn after the
// running scene, so that they stay while scenes change beneath them, and
// that hears touches before any scene: a shown overlay takes every touch.
// Sizes are given in points of the screen and drawn in design units
// (`pointScale` design units a point). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "scene/Node.h"
#include "ui/UIVideoViewWrapperIos.h"

namespace gx {
class EventDispatcher;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class Label;
class LayerColor;
class Sprite;
class Texture2D;
}  // namespace gx

// The layer of the overlays: drawn after the running scene of the director
// it is attached to, for as long as it is.
class OverlayLayer {
public:
    OverlayLayer();
    ~OverlayLayer();
    OverlayLayer(const OverlayLayer&) = delete;
    OverlayLayer& operator=(const OverlayLayer&) = delete;

    // Draws from the next frame of the current director on.
    void attach();
    // Stops drawing; the overlays stay (and are drawn again once attached).
    void detach();
    bool attached() const { return _dispatcher != nullptr; }

    void add(gx::Node* overlay);
    gx::Node* root() const { return _root; }

private:
    gx::Node* _root = nullptr;
    gx::EventDispatcher* _dispatcher = nullptr;
    gx::EventListenerCustom* _afterVisit = nullptr;
};

// A full-screen overlay that takes every touch while it is visible, before
// any scene and before the overlays shown earlier.
class HostOverlay : public gx::Node {
public:
    void onEnter() override;
    void onExit() override;

    // The size of a point in design units.
    float pointScale() const { return _pointScale; }
    // A rectangle given in points from the top-left corner of the screen
    // (as the platform's views are placed), in design units from the
    // bottom-left.
    gx::Rect fromPoints(float x, float y, float width, float height) const;

protected:
    bool initOverlay(float pointScale);
    // A tap that began and ended at these points (in the overlay's space).
    virtual void tapped(const gx::Vec2& began, const gx::Vec2& ended) = 0;
    virtual void pressed(const gx::Vec2&) {}

private:
    float _pointScale = 1.0f;
    gx::Vec2 _began;
    gx::EventListenerTouchOneByOne* _listener = nullptr;
};

// An alert: a title, a message and one or more buttons side by side. A tap
// on a button removes the alert, then reports the button's index. Every
// alert is also written to the log.
class AlertOverlay : public HostOverlay {
public:
    using Callback = std::function<void(int button)>;

    static AlertOverlay* create(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons, float pointScale, Callback callback);

    const std::string& title() const { return _title; }
    const std::string& message() const { return _message; }
    const std::vector<std::string>& buttons() const { return _buttons; }
    // Where button `index` is, in the overlay's space.
    gx::Rect buttonRect(int index) const;
    // The alert's panel, in the overlay's space.
    gx::Rect panelRect() const;

    static const gx::Color4B kPanelColor;

private:
    bool init(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              float pointScale, Callback callback);
    void tapped(const gx::Vec2& began, const gx::Vec2& ended) override;
    void pressed(const gx::Vec2& point) override;
    int buttonAt(const gx::Vec2& point) const;

    std::string _title;
    std::string _message;
    std::vector<std::string> _buttons;
    std::vector<gx::LayerColor*> _buttonBacks;
    gx::Rect _panel;
    Callback _callback;
};

// The full-screen preview of a lesson: a black veil, "Loading..." in its
// middle, the close icon in its top-left corner and the picture, fitted
// whole into the area inside the margins. A tap anywhere hides it.
class PreviewOverlay : public HostOverlay {
public:
    // Margins in points: left and right, top and bottom.
    static PreviewOverlay* create(float pointScale, float sideMargin, float topMargin);

    // Shows the overlay again without a picture.
    void reopen();
    // The picture (null: none).
    void setPicture(gx::Texture2D* texture);
    gx::Sprite* picture() const { return _picture; }
    gx::Label* loadingLabel() const { return _loading; }
    // The area the picture is fitted into.
    const gx::Rect& pictureArea() const { return _area; }

    // Called after a tap has hidden the overlay.
    std::function<void()> onClose;

    static const gx::Color4B kVeilColor;

protected:
    bool init(float pointScale, float sideMargin, float topMargin);
    void tapped(const gx::Vec2& began, const gx::Vec2& ended) override;

private:
    gx::Sprite* _picture = nullptr;
    gx::Label* _loading = nullptr;
    gx::Rect _area;
};

// The looping video preview: a preview whose picture is the video's current
// frame, played by the host's video player; it plays again from the start
// at its end until it is hidden.
class VideoPreviewOverlay : public PreviewOverlay, public gx::ui::VideoPlayer {
public:
    static VideoPreviewOverlay* create(float pointScale, const host::VideoPlayer::Options& options);
    ~VideoPreviewOverlay() override;

    // Plays the address (or file) from its start, in place of what played.
    void play(const std::string& address);
    // Pauses the video (the overlay is hidden by the tap that asks for it).
    void pause();
    gx::ui::UIVideoViewWrapperIos* player() const { return _player.get(); }

    void update(float delta) override;
    void onPlayEvent(int event) override;

private:
    bool init(float pointScale, const host::VideoPlayer::Options& options);

    std::unique_ptr<gx::ui::UIVideoViewWrapperIos> _player;
    gx::Texture2D* _shown = nullptr;
};
