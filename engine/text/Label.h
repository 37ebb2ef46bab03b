// The text node: system-font text rendered by the platform, or TrueType,
// bitmap-font and character-map text drawn letter by letter from a glyph
// atlas.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/FontDefinition.h"
#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "foundation/Vector.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "text/LabelProtocol.h"
#include "text/TTFConfig.h"

namespace gx {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class GLProgram;
class SpriteBatchNode;
class Texture2D;

enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// A label keeps its settings and rebuilds lazily: setters compare and mark
// the content (or the system font) dirty, and the text is laid out or
// rendered again once, at the next visit, size query or letter query.
//
// System-font labels (STRING_TEXTURE) have the whole text rendered by the
// platform's text renderer into one texture that a sprite of the label
// shows. Atlas labels (TTF, BMFONT, CHARMAP) lay their text out themselves
// and draw each visible letter as a quad of a sprite batch per atlas page.
//
// Main thread only.
class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelType : int32_t {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };

    // What an atlas label does with text that does not fit its box.
    enum class Overflow : int32_t {
        NONE = 0,
        // Letters whose centre lies outside the box are not drawn.
        CLAMP = 1,
        // The font shrinks until the text fits.
        SHRINK = 2,
        // The box takes the text's height.
        RESIZE_HEIGHT = 3,
    };

    // One code unit of the laid-out text.
    struct LetterInfo {
        char32_t utf32Char = 0;
        bool valid = true;
        // Left edge and top edge of the glyph cell in points, relative to
        // the line start and to the first line's top (0 and below).
        float positionX = 0.0f;
        float positionY = 0.0f;
        // Index of its quad in its page's batch; -1 when it has none.
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    // The events a font atlas sends when its textures are purged and when
    // its labels should rebuild them.
    static constexpr const char* PURGE_FONTATLAS_EVENT = "__gx_PURGE_FONTATLAS";
    static constexpr const char* RESET_FONTATLAS_EVENT = "__gx_RESET_FONTATLAS";

    // A new empty label aligned LEFT / TOP, autoreleased; null on failure.
    static Label* create();
    // A new system-font label, autoreleased; nothing is rendered until it is
    // first drawn or measured. Null only when memory runs out.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    ~Label() override;

    // "<Label | Tag = %d, Label = >" followed by the text.
    std::string getDescription() const override;

    // --- Fonts ---

    // A TrueType font drawn from a glyph atlas. False, with the label reset,
    // when the font cannot be loaded.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // A bitmap font from its description file; fontSize 0 takes the font's
    // own size, a negative one keeps the current size. False, with the label
    // reset, when the font cannot be loaded.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0.0f);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    // A character map: an image of equal cells from `startCharMap` on, a
    // texture likewise, or a property list naming both. False, with the
    // label reset, when the map cannot be loaded.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);

    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    // Renders the system-font text again at the next use.
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // --- Text and box ---

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    int getStringNumLines();
    // The number of letters of the last layout.
    int getStringLength();

    // The fill colour of the text itself (white unless set); the node
    // colour tints it further.
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // The box, in points; 0 for a dimension the text decides.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }

    // Atlas labels: the distance between lines (points), extra space
    // between lines and after each letter, whether lines wrap at the box
    // width, by character rather than by word, and what text that does not
    // fit does.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }

    LabelType getLabelType() const { return _currentLabelType; }
    // The font size the text is rendered at (after any shrinking).
    float getRenderingFontSize() const;

    // --- Effects ---

    // A copy of the text under the label, moved by `offset` (points) and
    // drawn in `shadowColor`. The blur radius is kept, not drawn.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2.0f, -2.0f),
                              int blurRadius = 0);
    // An outline of `outlineSize` (pixels) in `outlineColor`; system fonts
    // and TrueType fonts only.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // A glow around the glyphs; TrueType fonts only (as distance fields).
    virtual void enableGlow(const Color4B& glowColor);
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    const Color4F& getEffectColor() const { return _effectColor; }

    // --- Rebuilding ---

    // Rebuilds the layout or the rendered text now.
    virtual void updateContent();
    // The system-font description of the current settings.
    FontDefinition getFontDefinition() const;
    virtual void setFontDefinition(const FontDefinition& textDefinition);

    // The sprite of one letter of an atlas label (its quad stays in the
    // batch: the sprite moves, tints and hides it); null for system fonts,
    // indices past the text and letters without a quad.
    virtual Sprite* getLetter(int letterIndex);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The atlas of an atlas label (a reference is held); null otherwise.
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFont = false, bool useA8Shader = false);
    // Lays the text out and fills the batches; false when shrinking needs
    // another pass.
    virtual bool alignText();
    // Chooses the program of an atlas label for its effect.
    virtual void updateShaderProgram();

    // The system-font sprites (null until rendered, and for atlas labels).
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    DrawNode* getUnderlineNode() const { return _underlineNode; }
    const Vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    const std::vector<LetterInfo>& getLetterInfos() const { return _lettersInfo; }
    const std::vector<float>& getLinesWidth() const { return _linesWidth; }
    const std::vector<float>& getLinesOffsetX() const { return _linesOffsetX; }
    float getTextDesiredHeight() const { return _textDesiredHeight; }
    // Where the text's lines lie in the label's own space (points, origin
    // bottom left). For system-font text that is where the platform laid
    // them out, reaching past the content size where the text does not fit
    // its box and is cut; for atlas text the content size.
    Rect getTextRect() const;

    // --- Node overrides ---

    void setGlobalZOrder(float globalZOrder) override;
    // Rebuilds first when something changed.
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP);

    // Every setting back to its initial value; sprites, letters, batches and
    // the atlas released.
    void reset();

    void updateColor() override;

    // --- System font ---
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    // Draws the text into the texture the text sprite shows, when only that
    // sprite holds it; false, with nothing changed, otherwise.
    bool redrawSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);

    // Visits the shadow and text sprites, or queues the glyph commands.
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    // Underlines (or strikes through) the rendered text or the laid-out
    // lines.
    void drawUnderline();

    // Empties the batch nodes and hands the atlas back to the cache.
    void releaseFontAtlas();

    // --- Glyph layout ---
    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    // A character-map atlas from the cache (its reference given back), or
    // null: the label resets.
    bool setCharMapAtlas(FontAtlas* atlas);
    void computeHorizontalKernings(const std::u32string& stringToRender);
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    bool multilineTextWrap(int (Label::*nextTokenLen)(const std::u32string&, int, int));
    int getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen);
    int getFirstCharLen(const std::u32string& utf32Text, int startIndex, int textLen);
    void updateBMFontScale();
    void computeAlignmentOffset();
    // Writes the visible letters' quads. False when SHRINK must shrink for
    // a letter outside the box, unless `clampInstead` (the size cannot
    // shrink further), when such letters are clipped.
    bool updateQuads(bool clampInstead = false);
    void updateLetterSpriteScale(Sprite* sprite);
    bool isVerticalClamp() const;
    bool isHorizontalClamp();
    bool isHorizontalClamped(float letterPositionX, int lineIndex) const;
    // Lays the text out at smaller sizes until the test no longer holds
    // (by bisection, down to 1 point) and applies the size found. False
    // when the test did not hold at the current size.
    bool shrinkLabelToContentSize(bool (Label::*clampTest)());
    bool isVerticalClampTest() { return isVerticalClamp(); }
    // Lays the text out again by word or by character.
    void relayout();
    void scaleFontSizeDown(float fontSize);
    void restoreFontSize();
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    void updateLabelLetters();

    // --- Glyph drawing ---
    // enableOutline on a TrueType label: an atlas with outlines.
    void enableTTFOutline(const Color4B& outlineColor, int outlineSize);
    // The program of a shadowed bitmap-font or character-map label.
    void useShadowProgram();
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor);
    void drawBatches();
    void updateUniformLocations();

    // --- Font-atlas events ---
    void onPurgeFontAtlas(FontAtlas* atlas);
    void onResetFontAtlas(FontAtlas* atlas);

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    bool _contentDirty = false;
    std::u32string _utf32Text;
    std::string _utf8Text;
    int _numberOfLines = 0;

    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;

    bool _systemFontDirty = false;
    std::string _systemFont;
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;
    // The laid-out lines of the system-font text in its texture (points,
    // origin top left).
    Rect _systemTextRect;

    FontAtlas* _fontAtlas = nullptr;
    Vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;

    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;

    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    // One per letter: the extra advance in pixels before it.
    std::vector<int> _horizontalKernings;
    bool _hasKernings = false;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;

    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColor = Color4F::BLACK;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;

    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectColor = -1;
    int _uniformEffectType = -1;
    int _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity = 0;
    float _shadowBlurRadius = 0.0f;

    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;

    // Letter sprites handed out by getLetter, by letter index; also
    // children.
    std::map<int, Sprite*> _letters;

    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;

    bool _enableWrap = true;
    float _bmFontSize = -1.0f;
    float _bmfontScale = 1.0f;
    Overflow _overflow = Overflow::NONE;
    float _originalFontSize = 0.0f;
    bool _boldEnabled = false;
    // Whether enableBold added one to the additional kerning (taken back by
    // disabling bold).
    bool _boldKerningAdded = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

// The sprite of one letter of an atlas label: it draws nothing itself, but
// moving, tinting or hiding it rewrites its quad in the label's batch.
class LabelLetter : public Sprite {
public:
    // An empty letter, autoreleased; null on failure.
    static LabelLetter* create();
    // A letter showing `rect` of `texture`, itself invisible (its quad
    // lives in the batch), autoreleased; null on failure.
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    // Hides or shows the letter's quad (a hidden letter is transparent).
    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }
    // Draws nothing: the batch draws the quad.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Sprite::draw;
    // Writes the quad from the letter's transform into the batch.
    void updateTransform() override;

protected:
    LabelLetter() = default;
    void updateColor() override;

    bool _letterVisible = true;
};

}  // namespace gx
