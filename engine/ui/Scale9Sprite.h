// A sprite whose picture stretches without distorting its borders.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "scene/Sprite.h"

namespace gx {

class SpriteBatchNode;

namespace ui {

// Cap insets, given in points of the untrimmed picture, cut it into a
// centre, four edges and four corners: in SLICE rendering only the centre
// and the edges stretch to the content size; in SIMPLE rendering the whole
// picture is scaled. The insets are kept across changes of the picture. A
// texture made from a nine-patch image brings its own insets, which win,
// and loses its one-pixel marker border. The GRAY state draws the picture
// in grey for disabled widgets.
class Scale9Sprite : public Sprite {
public:
    enum class State : int32_t {
        NORMAL = 0,
        GRAY = 1,
    };
    enum class RenderingType : int32_t {
        SIMPLE = 0,
        SLICE = 1,
    };

    static Scale9Sprite* create();
    ~Scale9Sprite() override;

    // --- initializers (each then applies the cap insets) ---

    bool init() override;
    // The whole file when `rect` is zero, else that rect of it.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // Shows `rect` of the sprite's texture (all of it when zero) with the
    // offset and untrimmed size; without a sprite, shows nothing.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Keep the insets set before: the picture changes, the insets stay.
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    using Sprite::initWithSpriteFrame;

    // Shows `rect` (points) of the sprite's texture; false without a sprite.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    using Sprite::setSpriteFrame;

    // --- insets and rendering ---

    // A zero rect means the middle third both ways. Applied to the picture
    // only in SLICE rendering; remembered in any case.
    void setCapInsets(const Rect& capInsets);
    // (left, top, untrimmed width - left - right, untrimmed height - top -
    // bottom).
    Rect getCapInsets() const;
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }

    // Ignored for a polygon sprite.
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    // SLICE with stretching, or SIMPLE without.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _renderingType == RenderingType::SLICE; }

    void setState(State state);
    State getState() const { return _brightState; }

    // The content size the picture is stretched to.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    // The untrimmed size of the picture.
    Size getOriginalSize() const { return _originalContentSize; }
    // Whether the insets came from the texture's nine-patch record.
    bool isPatch9() const { return _isPatch9; }

    // Does nothing: the renderers keep their pictures.
    void resetRender() {}
    // Makes `copy` show this sprite's frame with its insets, rendering,
    // state, size, placement, colour and opacity.
    void copyTo(Scale9Sprite* copy) const;

protected:
    Scale9Sprite();

    // Applies the current insets again (SLICE only).
    void updateCapInset();
    // The texture's nine-patch insets when it has some, else `capInsets`.
    void setupSlice9(Texture2D* texture, const Rect& capInsets);

    bool _isPatch9 = false;
    float _insetLeft = 0.0f;
    float _insetRight = 0.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    State _brightState = State::NORMAL;
    RenderingType _renderingType = RenderingType::SLICE;
};

}  // namespace ui
}  // namespace gx
