// Glyph-atlas fonts of labels: setting TrueType, bitmap-font and
// character-map fonts, effects and programs, drawing, single letters, and
// the answers to the font atlases' purge and reset.
#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace gx {

namespace {

// A location of -1 means the program has no such uniform, or it has not been looked up, and the
// call then does nothing.
void setUniformColor(GLProgram* program, int location, const Color4F& color)
{
    if (location >= 0)
        program->setUniformLocationWith4f(location, color.r, color.g, color.b, color.a);
}

}  // namespace

// --- Fonts ------------------------------------------------------------------------

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // Keeps the size the caller asked for. Loading through setTTFConfigInternal leaves this value
    // alone, so the font can be set again at another size without losing it.
    _originalFontSize = ttfConfig.fontSize;
    return setTTFConfigInternal(ttfConfig);
}

// Takes an atlas from the cache, hands it to the label and then derives the effect, the program
// and the styles from the configuration. The order matters: the type is set before setFontAtlas,
// which reads it, and the program is chosen after the effect is known.
bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig)
{
    // The argument may be the label's own configuration, which reset clears.
    const TTFConfig config = ttfConfig;
    FontAtlas* newAtlas = FontAtlasCache::getFontAtlasTTF(&config);
    if (!newAtlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::TTF;
    setFontAtlas(newAtlas, config.distanceFieldEnabled, true);
    // setFontAtlas holds its own reference, so the one obtained from the cache is given back. This
    // also balances when the label already had this atlas and setFontAtlas returned early.
    FontAtlasCache::releaseFontAtlas(newAtlas);

    _fontConfig = config;
    // Outlines and distance fields exclude each other, and the outline wins: a configuration
    // asking for both is stored with distance fields off.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();

    // Styles are switched on once the font is in place. A false flag does not switch off a style
    // that is already on.
    if (config.italics)
        enableItalics();
    if (config.bold)
        enableBold();
    if (config.underline)
        enableUnderline();
    if (config.strikethrough)
        enableStrikethrough();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize)
{
    FontAtlas* newAtlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!newAtlas) {
        reset();
        return false;
    }
    // Zero takes the font's own size, converted to points: an own size of 32 at a content scale
    // factor of 2 gives 16. A negative size matches neither branch, so the current size stays.
    if (std::fabs(fontSize) < FLT_EPSILON) {
        if (auto* font = dynamic_cast<FontFNT*>(newAtlas->getFont()))
            _bmFontSize = static_cast<float>(font->getOwnFontSize()) / Director::getInstance()->getContentScaleFactor();
    } else if (fontSize > 0.0f) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    // The type must change before setFontAtlas, which for types other than TTF clears the effect
    // and picks the program itself.
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(newAtlas, false, false);
    FontAtlasCache::releaseFontAtlas(newAtlas);
    return true;
}

// Shared end of the three setCharMap forms. It takes over one reference from the cache lookup and
// gives it back once the label holds its own; a null atlas resets the label.
bool Label::setCharMapAtlas(FontAtlas* atlas)
{
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    FontAtlasCache::releaseFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Swaps the atlas the label draws from and marks the layout dirty, so the text is laid out again
// at the next use. TrueType callers must choose the program themselves afterwards, because their
// effect is not known here.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFont, bool useA8Shader)
{
    if (atlas)
        _systemFontDirty = false;
    // With the same atlas everything stays, including the line height and the two shader flags.
    if (atlas == _fontAtlas)
        return;
    // The new atlas is retained before the old one is released, so the label holds its reference
    // throughout the swap.
    if (atlas)
        atlas->retain();
    if (_fontAtlas)
        releaseFontAtlas();
    _fontAtlas = atlas;

    // One helper sprite is made on first use and kept across atlas changes. It is retained because
    // it is not added as a child, and its top-left anchor matches the left and top edges stored in
    // LetterInfo.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_fontAtlas) {
        // This replaces a line height set earlier by setLineHeight; onResetFontAtlas saves and
        // restores it for that reason.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFont;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

void Label::releaseFontAtlas()
{
    // The batches built on the atlas pages go first, then the member is cleared, and the reference
    // goes back to the cache last.
    _batchNodes.clear();
    FontAtlas* atlas = _fontAtlas;
    _fontAtlas = nullptr;
    FontAtlasCache::releaseFontAtlas(atlas);
}

// --- Effects -------------------------------------------------------------------

void Label::enableGlow(const Color4B& glowColor)
{
    if (_currentLabelType != LabelType::TTF)
        return;
    // The glow program needs distance-field glyphs, so the font is loaded again when it lacks
    // them. The outline size has to be 0, or setTTFConfigInternal would turn distance fields off
    // again.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Set after the font is loaded, since loading puts the effect back to NORMAL.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = Color4F(glowColor);
    updateShaderProgram();
}

void Label::enableTTFOutline(const Color4B& outlineColor, int outlineSize)
{
    _effectColor = Color4F(outlineColor);
    // A new atlas is needed just when the size changes. With a current size of 2, passing 2, 0 or
    // -1 changes the colour alone; passing 3 loads glyphs with the wider outline, and
    // setTTFConfigInternal then selects the OUTLINE effect.
    if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
    }
}

// The shadow pass moves the text by a matrix handed to the program, so the label needs one that
// takes its transform from uniforms. Without an atlas page the present program stays.
void Label::useShadowProgram()
{
    Texture2D* page = _fontAtlas ? _fontAtlas->getTexture(0) : nullptr;
    if (page)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                       page));
}

// Maps the current effect and shader flags to a program and looks up its uniforms again, since
// locations belong to one program. It must run after a change to the effect, the shader flags or,
// for a label that is not TrueType, the shadow.
void Label::updateShaderProgram()
{
    // Without an atlas there is nothing to draw with.
    Texture2D* page = _fontAtlas ? _fontAtlas->getTexture(0) : nullptr;
    if (!page)
        return;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL: {
        // The first match wins: distance field, then A8, then shadow. The program without a matrix
        // serves the quad-command path of draw, while a shadow sends the label through onDraw,
        // which sets matrices as uniforms.
        const char* name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                           : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                           : _shadowEnabled  ? GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR
                                             : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name, page));
        break;
    }
    case LabelEffect::OUTLINE:
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE, page));
        if (GLProgram* program = getGLProgram()) {
            _uniformEffectColor = program->getUniformLocation("u_effectColor");
            _uniformEffectType = program->getUniformLocation("u_effectType");
        }
        break;
    case LabelEffect::GLOW:
        // Without distance-field glyphs the program and its uniform locations stay as they were.
        if (!_useDistanceField)
            return;
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, page));
        if (GLProgram* program = getGLProgram())
            _uniformEffectColor = program->getUniformLocation("u_effectColor");
        break;
    default:
        return;
    }
    if (GLProgram* program = getGLProgram())
        _uniformTextColor = program->getUniformLocation("u_textColor");
}

// --- Colour and drawing ------------------------------------------------------------

void Label::drawBatches()
{
    // Each page's quads in one call (the atlas counts it).
    for (auto* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas->getTotalQuads() > 0)
            atlas->drawQuads();
    }
}

// Writes the displayed colour into all four corners of each quad, leaving the layout alone.
// onDrawShadow also uses it to tint the quads for its pass.
void Label::updateColor()
{
    if (_batchNodes.empty())
        return;
    Color4B color4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Colour is multiplied by opacity when the blend expects it: red 200 at opacity 128 becomes
    // 200 * 128 / 255, stored as 100.
    if (_isOpacityModifyRGB) {
        color4.r = static_cast<uint8_t>(color4.r * _displayedOpacity / 255.0f);
        color4.g = static_cast<uint8_t>(color4.g * _displayedOpacity / 255.0f);
        color4.b = static_cast<uint8_t>(color4.b * _displayedOpacity / 255.0f);
    }
    for (auto* batchNode : _batchNodes) {
        TextureAtlas* textureAtlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = textureAtlas->getQuads();
        const int64_t count = textureAtlas->getTotalQuads();
        for (int64_t index = 0; index < count; ++index) {
            quads[index].bl.colors = color4;
            quads[index].br.colors = color4;
            quads[index].tl.colors = color4;
            quads[index].tr.colors = color4;
        }
    }
}

// Queues the text instead of drawing it. TrueType or shadowed labels need several passes or
// uniforms and use a custom command that later runs onDraw; the others submit their quads
// directly.
void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_batchNodes.empty() || _lengthOfString <= 0)
        return;

    const bool transformUpdated = (flags & VISIT_TRANSFORM_DIRTY) != 0;
    Camera* visitingCamera = Camera::getVisitingCamera();
    Scene* runningScene = _director->getRunningScene();
    Camera* defaultCamera = runningScene ? runningScene->getDefaultCamera() : nullptr;
    // The visibility result is kept between frames and tested again when the label moved, the
    // camera's view changed or a camera other than the scene's default is visiting.
    if (visitingCamera != defaultCamera || transformUpdated ||
        (visitingCamera && visitingCamera->isViewProjectionUpdated()))
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;

    if (_shadowEnabled || _currentLabelType == LabelType::TTF) {
        _customCommand.init(_globalZOrder, transform, flags);
        // The transform is captured by value because the function runs later, when the renderer
        // reaches the command. The command is a member, so the label must still exist then.
        _customCommand.func = [this, transform, transformUpdated] { onDraw(transform, transformUpdated); };
        renderer->addCommand(&_customCommand);
    } else {
        // Letters do not draw themselves, so their pending moves have to be written into the quads
        // before these go to the command.
        for (auto& letter : _letters)
            letter.second->updateTransform();
        TextureAtlas* textureAtlas = _batchNodes.at(0)->getTextureAtlas();
        if (textureAtlas->getTotalQuads() <= 0 || !getGLProgramState())
            return;
        _quadCommand.init(_globalZOrder, textureAtlas->getTexture(), getGLProgramState(), _blendFunc,
                          textureAtlas->getQuads(), textureAtlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&_quadCommand);
    }
}

// Runs when the renderer executes the custom command. The program is bound before any uniform is
// set, and the passes go from back to front: shadow, outline, text.
void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // A bold label draws this pass in the text colour, so that the extra copy looks like part of
    // the glyphs.
    if (_shadowEnabled)
        onDrawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);

    // The shadow pass leaves its own matrix in the program, so the label's transform has to be set
    // after it.
    program->setUniformsForBuiltins(transform);
    for (auto& letter : _letters)
        letter.second->updateTransform();


    // TrueType colours come from uniforms, which the shadow pass may have overwritten, so they are
    // set again here. Other labels carry their colour in the quads.
    if (_currentLabelType == LabelType::TTF) {
        switch (_currLabelEffect) {
        case LabelEffect::OUTLINE:
            // The outline first, then the text over it.
            if (_uniformEffectType >= 0)
                program->setUniformLocationWith1i(_uniformEffectType, 1);
            setUniformColor(program, _uniformEffectColor, _effectColor);
            // An outlined label draws its quads twice, here with effect type 1 and at the end of
            // onDraw with type 0. A shadow adds a third pass with type 2.
            drawBatches();
            if (_uniformEffectType >= 0)
                program->setUniformLocationWith1i(_uniformEffectType, 0);
            // The outline is already drawn, so this colour applies to the final pass at the end of
            // the method.
            setUniformColor(program, _uniformTextColor, _textColorF);
            break;
        case LabelEffect::GLOW:
            setUniformColor(program, _uniformEffectColor, _effectColor);
            setUniformColor(program, _uniformTextColor, _textColorF);
            break;
        case LabelEffect::NORMAL:
            setUniformColor(program, _uniformTextColor, _textColorF);
            break;
        default:
            break;
        }
    }
    drawBatches();
}

// Draws the same quads once more under the shadow's transform. TrueType labels change colour
// through uniforms, while the others rewrite the quad colours and put them back.
void Label::onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor)
{

    if (_currentLabelType == LabelType::TTF) {
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_uniformEffectType >= 0)
                glProgram->setUniformLocationWith1i(_uniformEffectType, 2);
            setUniformColor(glProgram, _uniformEffectColor, shadowColor);
        } else {
            // A glow has two colours, and both take the shadow's, so the halo does not show
            // through in its own colour.
            setUniformColor(glProgram, _uniformTextColor, shadowColor);
            if (_currLabelEffect == LabelEffect::GLOW)
                setUniformColor(glProgram, _uniformEffectColor, shadowColor);
        }
        glProgram->setUniformsForBuiltins(_shadowTransform);
        for (auto& letter : _letters)
            letter.second->updateTransform();
        drawBatches();
    } else {
        // The quads take the shadow's colour for the pass, then their own.
        const Color3B oldColor = _displayedColor;
        const uint8_t oldOpacity = _displayedOpacity;
        // The displayed values are changed directly, so the label's own colour and its children
        // are not touched. An alpha of 0.5 becomes 127. Both values must be restored before the
        // last updateColor, or the text itself would be drawn in the shadow's colour.
        _displayedOpacity = static_cast<uint8_t>(shadowColor.a * 255.0f);
        _displayedColor = Color3B(shadowColor);
        updateColor();
        glProgram->setUniformsForBuiltins(_shadowTransform);
        for (auto& letter : _letters)
            letter.second->updateTransform();
        drawBatches();
        _displayedOpacity = oldOpacity;
        _displayedColor = oldColor;
        updateColor();
    }
}

// --- Letters ---------------------------------------------------------------------

Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE)
        return nullptr;
    // The letter data and quad indices are valid just after a layout, so pending changes are
    // applied before the index is checked.
    if (_contentDirty)
        updateContent();
    if (_textSprite || !_fontAtlas || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        return nullptr;
    const LetterInfo& letterInfo = _lettersInfo[size_t(letterIndex)];
    if (!letterInfo.valid || letterInfo.atlasIndex < 0)
        return nullptr;
    const auto found = _letters.find(letterIndex);
    if (found != _letters.end())
        return found->second;

    FontLetterDefinition letterDef;
    _fontAtlas->getLetterDefinitionForChar(letterInfo.utf32Char, letterDef);
    const Rect uvRect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
    Sprite* letter = nullptr;
    // A glyph with no area or no batch page gets a plain letter without a texture atlas, which
    // leaves the batch untouched.
    if (letterDef.width <= 0.0f || letterDef.height <= 0.0f ||
        static_cast<size_t>(letterDef.textureID) >= _batchNodes.size()) {
        letter = LabelLetter::create();
    } else {
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(letterDef.textureID), uvRect);
        if (letter) {
            letter->setTextureAtlas(_batchNodes.at(size_t(letterDef.textureID))->getTextureAtlas());
            letter->setAtlasIndex(letterInfo.atlasIndex);
            const float lineOffset = static_cast<size_t>(letterInfo.lineIndex) < _linesOffsetX.size()
                                         ? _linesOffsetX[size_t(letterInfo.lineIndex)]
                                         : 0.0f;
            // The position is the glyph's centre. With left edge 10, width 8 and line offset 20, x
            // is 10 + 4 + 20 = 34; with top edge -5, height 12 and letter offset 100, y is -5 - 6
            // + 100 = 89.
            letter->setPosition(Vec2(letterInfo.positionX + uvRect.size.width / 2.0f + lineOffset,
                                     letterInfo.positionY - uvRect.size.height / 2.0f + _letterOffsetY));
            letter->setOpacity(_realOpacity);
        }
    }
    if (!letter)
        return nullptr;
    addChild(letter);
    // The map holds a plain pointer and the child list keeps the letter, so an entry must leave
    // the map when its child is removed.
    _letters[letterIndex] = letter;
    return letter;
}

// Fits the sprites handed out by getLetter to a new layout. Callers keep their sprites: each stays
// tied to its letter index, even if another character now stands there, and is removed when the
// text has become too short.
void Label::updateLabelLetters()
{
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int letterIndex = it->first;
        auto* letterSprite = static_cast<LabelLetter*>(it->second);
        if (letterIndex >= _lengthOfString || static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
            // Calls the base class directly because _letters is being walked; the entry is erased
            // here, and erase supplies the next iterator.
            Node::removeChild(letterSprite, true);
            it = _letters.erase(it);
            continue;
        }
        const LetterInfo& letterInfo = _lettersInfo[size_t(letterIndex)];
        FontLetterDefinition letterDef;
        _fontAtlas->getLetterDefinitionForChar(letterInfo.utf32Char, letterDef);
        const Rect uvRect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
        const bool hasPage = static_cast<size_t>(letterDef.textureID) < _batchNodes.size();
        TextureAtlas* batchAtlas = hasPage ? _batchNodes.at(size_t(letterDef.textureID))->getTextureAtlas() : nullptr;
        letterSprite->setTextureAtlas(batchAtlas);
        letterSprite->setTexture(_fontAtlas->getTexture(letterDef.textureID));
        if (letterDef.width <= 0.0f || letterDef.height <= 0.0f || letterInfo.atlasIndex < 0 || !batchAtlas) {
            // The letter has no quad now but may still carry an old index. Without an atlas its
            // updates cannot write over a quad that belongs to another letter.
            letterSprite->setTextureAtlas(nullptr);
        } else {
            letterSprite->setTextureRect(uvRect, false, uvRect.size);
            letterSprite->setTextureAtlas(batchAtlas);
            letterSprite->setAtlasIndex(letterInfo.atlasIndex);
        }
        const float lineOffset = static_cast<size_t>(letterInfo.lineIndex) < _linesOffsetX.size()
                                     ? _linesOffsetX[size_t(letterInfo.lineIndex)]
                                     : 0.0f;
        letterSprite->setPosition(Vec2(letterInfo.positionX + letterDef.width / 2.0f + lineOffset,
                                       letterInfo.positionY - letterDef.height / 2.0f + _letterOffsetY));
        updateLetterSpriteScale(letterSprite);
        // Its quad keeps the letter's own colour (a hidden letter stays
        // hidden).
        letterSprite->updateDisplayedColor(_displayedColor);
        ++it;
    }
}

// --- Font-atlas events -------------------------------------------------------------

void Label::onPurgeFontAtlas(FontAtlas* atlas)
{
    // The event can concern another label's atlas, so the pointer is compared before anything is
    // dropped.
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || _fontAtlas != atlas)
        return;
    // Letter sprites refer to atlas pages of their own accord, so clearing the batches alone would
    // not detach them.
    for (auto& letter : _letters)
        letter.second->setTexture(static_cast<Texture2D*>(nullptr));
    _batchNodes.clear();
    // The pointer stays for the reset that follows.
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
}

void Label::onResetFontAtlas(FontAtlas* atlas)
{
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || _fontAtlas != atlas)
        return;
    // The purge has already given the reference back. Were the pointer left in place, setFontAtlas
    // would either release it a second time or, for the same atlas, return without taking a new
    // reference.
    _fontAtlas = nullptr;
    const float lineHeight = _lineHeight;
    // The internal form is used so that _originalFontSize survives, even if the stored
    // configuration holds a different size.
    setTTFConfigInternal(_fontConfig);
    // Loading the font took the atlas's line height, so one set by the caller is put back. If
    // loading failed, the label has been reset and this is skipped.
    if (_currentLabelType != LabelType::STRING_TEXTURE && lineHeight != _lineHeight) {
        setLineHeight(lineHeight);
        _contentDirty = true;
    }
    // The indices are copied first because getLetter may lay out the text again, which can erase
    // entries from _letters during the walk.
    std::vector<int> indices;
    for (auto& letter : _letters)
        indices.push_back(letter.first);
    for (int index : indices)
        getLetter(index);
}

// --- LabelLetter --------------------------------------------------------------------

LabelLetter* LabelLetter::create()
{
    auto* letter = new (std::nothrow) LabelLetter();
    return autoreleasedOrNull(letter, letter && letter->init());
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* letter = new (std::nothrow) LabelLetter();
    const bool made = letter && letter->initWithTexture(texture, rect, rotated);
    // The base class's flag is used, since LabelLetter's own setVisible would mark the letter
    // hidden and clear its quad's opacity. isVisible therefore still answers true for a new
    // letter.
    if (made)
        // Its quad lives in the label's batch.
        letter->Node::setVisible(false);
    return autoreleasedOrNull(letter, made);
}

void LabelLetter::setVisible(bool visible)
{
    // The quad stays in the batch, so the other letters keep their indices; hiding sets its
    // opacity to 0, and showing brings back the displayed one.
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

// Moves the letter's quad in the label's batch to match the sprite. The label calls it for each
// letter before drawing, and an unchanged letter costs no quad update.
void LabelLetter::updateTransform()
{
    if (isDirty()) {
        // The transform to the parent is enough, because the parent is the label and the batch's
        // quads are in the label's space.
        _transformToBatch = getNodeToParentTransform();
        const float* m = _transformToBatch.m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        // Letters are never flipped.
        const auto map = [m, this](float px, float py) {
            // The flat part of the matrix maps each corner. At scale 2 without rotation, moved by
            // (30, 40), a 10 x 12 letter with no offset runs from (30, 40) to (50, 64).
            return Vec3(px * m[0] - py * (-m[4]) + m[12], px * m[1] + py * m[5] + m[13], _positionZ);
        };
        _quad.bl.vertices = map(x1, y1);
        _quad.br.vertices = map(x2, y1);
        _quad.tl.vertices = map(x1, y2);
        _quad.tr.vertices = map(x2, y2);
        // Without an atlas or a valid index the corners are still computed and kept in the sprite,
        // but the batch is left alone.
        if (_textureAtlas && _atlasIndex >= 0)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// Gives the quad the letter's own displayed colour, with opacity 0 while hidden. setVisible relies
// on this, and so does updateLabelLetters to keep hidden letters hidden after a new layout.
void LabelLetter::updateColor()
{
    if (!_textureAtlas)
        return;
    const uint8_t opacity = _letterVisible ? _displayedOpacity : 0;
    Color4B color4(_displayedColor, opacity);
    // Uses the effective opacity, so a hidden letter's colour becomes 0 too; at opacity 128 a full
    // 255 becomes 128.
    if (_opacityModifyRGB) {
        color4.r = static_cast<uint8_t>(color4.r * opacity / 255.0f);
        color4.g = static_cast<uint8_t>(color4.g * opacity / 255.0f);
        color4.b = static_cast<uint8_t>(color4.b * opacity / 255.0f);
    }
    _quad.bl.colors = color4;
    _quad.br.colors = color4;
    _quad.tl.colors = color4;
    _quad.tr.colors = color4;
    if (_atlasIndex >= 0)
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

}  // namespace gx
