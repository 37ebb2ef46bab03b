// The layout of atlas labels: lines broken by word or by character within
// the label width, kerning, alignment in the box, clipping at its edges,
// shrinking to fit, and the letters' quads.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "platform/Device.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace gx {

namespace {

// The layout below keeps its pen in unscaled units and divides by this factor to get label units,
// so sums that mix the two must convert first.
float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

}  // namespace

// Lays out the whole text and fills the page atlases. Returns false only when the text was too
// wide and the font was scaled down instead; updateColor and updateLetterLetters are then not
// reached in this call. Empty text or a missing atlas counts as success with a zero size.
bool Label::alignText()
{
    if (!_fontAtlas || _utf32Text.empty()) {
        setContentSize(Size::ZERO);
        return true;
    }

    // Must come first: the layout reads these definitions, and the pages are counted only
    // afterwards.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);
    const auto& textures = _fontAtlas->getTextures();
    // Starts at the number of existing nodes, so only new pages get one. A node's position in
    // _batchNodes has to equal its page's textureID, which is why a failed page ends the loop
    // instead of being skipped.
    for (size_t index = _batchNodes.size(); index < textures.size(); ++index) {
        Texture2D* page = _fontAtlas->getTexture(static_cast<int>(index));
        SpriteBatchNode* batchNode = page ? SpriteBatchNode::createWithTexture(page) : nullptr;
        if (!batchNode)
            break;
        _isOpacityModifyRGB = batchNode->getTexture()->hasPremultipliedAlpha();
        _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        _batchNodes.pushBack(batchNode);
    }
    if (_batchNodes.empty())
        return true;
    // One page: room for every letter at once.
    if (_batchNodes.size() == 1)
        _batchNodes.at(0)->reserveCapacity(static_cast<ssize_t>(_utf32Text.size()));
    _reusedLetter->setBatchNode(_batchNodes.at(0));

    // multilineTextWrap only appends to _linesWidth, so the widths of an earlier layout must be
    // cleared before relayout or line numbers would pick the wrong widths.
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    relayout();

    if (_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp())
        shrinkLabelToContentSize(&Label::isVerticalClampTest);

    // The first pass stops at the first letter that calls for shrinking and leaves a partial set
    // of quads. The second pass, with clampInstead set, empties the atlases again and cannot fail.
    if (!updateQuads()) {
        // Smaller, the text is laid out again at the next use; when it
        // cannot get smaller, the letters outside are clipped.
        if (shrinkLabelToContentSize(&Label::isHorizontalClamp))
            return false;
        updateQuads(true);
    }
    updateColor();
    updateLabelLetters();
    return true;
}

// Breaks the lines, then aligns them; the offsets depend on the line widths, line count and
// content size that the wrapping has just set. The caller clears _linesWidth beforehand. Without a
// maximum width the text goes character by character, and only '\n' starts a new line.
void Label::relayout()
{
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces)
        multilineTextWrapByWord();
    else
        multilineTextWrapByChar();
    computeAlignmentOffset();
}

// Kernings are indexed like the letters: the entry at i + 1 is added to the pen after letter i.
// They must therefore be computed from the same string that is laid out.
void Label::computeHorizontalKernings(const std::u32string& stringToRender)
{
    _horizontalKernings.clear();
    if (_fontAtlas && _fontAtlas->getFont())
        _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF32(stringToRender);
    _hasKernings = !_horizontalKernings.empty();
}

// The ratio of the wanted size to the size the bitmap font was made at. A wanted size of 16 at
// content scale 2 with an own size of 32 gives 16 * 2 / 32 = 1. Other label types, and fonts
// without a positive own size, keep 1.
void Label::updateBMFontScale()
{
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelType::BMFONT || !_fontAtlas)
        return;
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    if (font && font->getOwnFontSize() > 0)
        _bmfontScale = _bmFontSize * contentScale() / static_cast<float>(font->getOwnFontSize());
}

bool Label::multilineTextWrapByWord()
{
    return multilineTextWrap(&Label::getFirstWordLen);
}

bool Label::multilineTextWrapByChar()
{
    return multilineTextWrap(&Label::getFirstCharLen);
}

int Label::getFirstCharLen(const std::u32string& /*utf32Text*/, int /*startIndex*/, int /*textLen*/)
{
    return 1;
}

// Length of the token at startIndex, which must be below textLen. The result is at least 1, since
// the wrapping loop advances by it. Spaces, line feeds and CJK characters stand alone, so a line
// may break on either side of them.
int Label::getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen)
{
    char32_t character = utf32Text[size_t(startIndex)];
    if (StringUtils::isCJKUnicode(character) || StringUtils::isUnicodeSpace(character) || character == '\n')
        return 1;
    int len = 1;
    FontLetterDefinition letterDef;
    // A character without a glyph forms a token of its own; further down, such a character ends
    // the word before it.
    if (!_fontAtlas->getLetterDefinitionForChar(character, letterDef))
        return len;
    const float scale = contentScale();
    float nextLetterX = static_cast<float>(letterDef.xAdvance) * _bmfontScale + _additionalKerning;
    for (int index = startIndex + 1; index < textLen; ++index) {
        character = utf32Text[size_t(index)];
        if (!_fontAtlas->getLetterDefinitionForChar(character, letterDef))
            break;
        const float letterX = (nextLetterX + letterDef.offsetX * _bmfontScale) / scale;
        // A word too long for a whole line is cut here, measured as if it began at x = 0. With a
        // maximum width of 50, scale 1 and letters 10 wide with an advance of 10, the fifth letter
        // ends at 50 and stays, the sixth would end at 60, so the token has 5 letters.
        if (_maxLineWidth > 0.0f && letterX + letterDef.width * _bmfontScale > _maxLineWidth &&
            !StringUtils::isUnicodeSpace(character))
            break;
        if (character == '\n' || StringUtils::isUnicodeSpace(character) || StringUtils::isCJKUnicode(character))
            break;
        ++len;
        nextLetterX += static_cast<float>(letterDef.xAdvance) * _bmfontScale + _additionalKerning;
    }
    return len;
}

// Stores a letter's place before alignment. _lettersInfo grows but does not shrink here, so later
// loops are also bounded by _lengthOfString. The atlasIndex stays -1 until updateQuads draws the
// letter.
void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = _lettersInfo[size_t(letterIndex)];
    FontLetterDefinition letterDef;
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    info.valid = _fontAtlas->getLetterDefinitionForChar(utf32Char, letterDef);
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
}

// Keeps an entry for a character that draws nothing, so that indices in _lettersInfo match those
// in the text. The position and line are not written; readers must check valid first.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = _lettersInfo[size_t(letterIndex)];
    info.utf32Char = utf32Char;
    info.valid = false;
}

// Places the text token by token, using nextTokenLen to decide where lines may break. The pen
// starts at 0, 0 and y falls with each line. nextTokenX, nextTokenY and nextLetterX are unscaled,
// while letterRight, longestLine and the recorded positions are already divided by the content
// scale.
bool Label::multilineTextWrap(int (Label::*nextTokenLen)(const std::u32string&, int, int))
{
    const int textLen = getStringLength();
    int lineIndex = 0;
    float nextTokenX = 0.0f;
    float nextTokenY = 0.0f;
    float longestLine = 0.0f;
    float letterRight = 0.0f;
    const float scale = contentScale();
    const float lineSpacing = _lineSpacing * scale;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    FontLetterDefinition letterDef;
    Vec2 letterPosition;
    bool nextChangeSize = true;
    updateBMFontScale();

    for (int index = 0; index < textLen;) {
        char32_t character = _utf32Text[size_t(index)];
        if (character == '\n') {
            // The width is stored even for an empty line, so a text ending in '\n' gets a last
            // line of width 0.
            _linesWidth.push_back(letterRight);
            letterRight = 0.0f;
            ++lineIndex;
            nextTokenX = 0.0f;
            nextTokenY -= _lineHeight * _bmfontScale + lineSpacing;
            recordPlaceholderInfo(index, character);
            ++index;
            continue;
        }

        const int tokenLen = (this->*nextTokenLen)(_utf32Text, index, textLen);
        // The token's extents are kept apart until all its letters are placed. If it has to move
        // to the next line they are dropped, and the letters already recorded are overwritten on
        // the retry.
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        bool newLine = false;
        for (int tmp = 0; tmp < tokenLen; ++tmp) {
            const int letterIndex = index + tmp;
            character = _utf32Text[size_t(letterIndex)];
            if (character == '\r') {
                recordPlaceholderInfo(letterIndex, character);
                continue;
            }
            // A backspace: the next letter does not move the pen.
            if (character == '\b') {
                nextChangeSize = false;
                recordPlaceholderInfo(letterIndex, character);
                continue;
            }
            if (!_fontAtlas->getLetterDefinitionForChar(character, letterDef)) {
                recordPlaceholderInfo(letterIndex, character);
                continue;
            }

            const float letterX = (nextLetterX + letterDef.offsetX * _bmfontScale) / scale;
            // A token moves only when something precedes it on the line (nextTokenX > 0). After
            // the move nextTokenX is 0, so the retry cannot wrap again and the loop cannot hang on
            // a token wider than the line. Spaces may run past the edge without causing a break.
            if (_enableWrap && _maxLineWidth > 0.0f && nextTokenX > 0.0f &&
                letterX + letterDef.width * _bmfontScale > _maxLineWidth &&
                !StringUtils::isUnicodeSpace(character) && nextChangeSize) {
                // The whole token moves to the next line.
                _linesWidth.push_back(letterRight);
                letterRight = 0.0f;
                ++lineIndex;
                nextTokenX = 0.0f;
                nextTokenY -= _lineHeight * _bmfontScale + lineSpacing;
                newLine = true;
                // Leaves index unchanged, so the outer loop reads the same token again at the
                // start of the new line.
                break;
            }
            letterPosition.x = letterX;
            letterPosition.y = (nextTokenY - letterDef.offsetY * _bmfontScale) / scale;
            recordLetterInfo(letterPosition, character, letterIndex, lineIndex);

            if (nextChangeSize) {
                if (_hasKernings && letterIndex < textLen - 1 &&
                    static_cast<size_t>(letterIndex + 1) < _horizontalKernings.size())
                    nextLetterX += static_cast<float>(_horizontalKernings[size_t(letterIndex + 1)]);
                nextLetterX += static_cast<float>(letterDef.xAdvance) * _bmfontScale + _additionalKerning;
                tokenRight = nextLetterX / scale;
            }
            nextChangeSize = true;

            // Above 0 when a glyph with a negative offsetY rises over the top of the first line;
            // the clipping edges at the end make use of it.
            tokenHighestY = std::max(tokenHighestY, letterPosition.y);
            tokenLowestY = std::min(tokenLowestY, letterPosition.y - letterDef.height * _bmfontScale);
        }
        if (newLine)
            continue;

        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        highestY = std::max(highestY, tokenHighestY);
        lowestY = std::min(lowestY, tokenLowestY);
        longestLine = std::max(longestLine, letterRight);
        index += tokenLen;
    }

    // The last line has no break after it. With this entry _linesWidth holds one width per line,
    // provided it was empty at the start.
    _linesWidth.push_back(letterRight);
    _numberOfLines = lineIndex + 1;
    // Line heights are unscaled but _lineSpacing is already in label units, so only the former are
    // divided. Three lines of height 40 at scale 2 with spacing 5 need 120 / 2 + 2 * 5 = 70.
    _textDesiredHeight = (static_cast<float>(_numberOfLines) * _lineHeight * _bmfontScale) / scale;
    if (_numberOfLines > 1)
        _textDesiredHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;

    // A label dimension of 0 or less means that side follows the text.
    Size contentSize(_labelWidth, _labelHeight);
    if (_labelWidth <= 0.0f)
        contentSize.width = longestLine;
    if (_labelHeight <= 0.0f)
        contentSize.height = _textDesiredHeight;
    setContentSize(contentSize);

    // The clipping edges are moved outwards by what glyphs overshoot the text block, so that
    // accents or tails are not cut. With a content height of 100 and highestY of 3 the top edge is
    // 103; with a desired height of 60 and lowestY of -64 the bottom edge is -4.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    if (highestY > 0.0f)
        _tailoredTopY = contentSize.height + highestY;
    if (lowestY < -_textDesiredHeight)
        _tailoredBottomY = _textDesiredHeight + lowestY;
    return true;
}

// Offsets turn negative when a line is wider than the box: 120 in a box of 100 gives -10 when
// centered and -20 when right-aligned, so letters can leave the box on the left too.
void Label::computeAlignmentOffset()
{
    _linesOffsetX.clear();
    switch (_hAlignment) {
    case TextHAlignment::LEFT:
        _linesOffsetX.assign(size_t(_numberOfLines), 0.0f);
        break;
    case TextHAlignment::CENTER:
        for (float lineWidth : _linesWidth)
            _linesOffsetX.push_back((_contentSize.width - lineWidth) / 2.0f);
        break;
    case TextHAlignment::RIGHT:
        for (float lineWidth : _linesWidth)
            _linesOffsetX.push_back(_contentSize.width - lineWidth);
        break;
    }
    // Guarantees an offset for each line without cutting any that exist.
    _linesOffsetX.resize(std::max(_linesOffsetX.size(), size_t(_numberOfLines)), 0.0f);

    // The height of the text's top edge above the bottom of the box, to which the letters' mostly
    // negative y is added. Centered text of height 60 in a box of 100 starts at 80, leaving 20
    // above and below.
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    }
}

// Takes the middle of a letter with its line offset applied. With wrapping on, the line itself
// must also be wider than the box before a letter counts as outside.
bool Label::isHorizontalClamped(float letterPositionX, int lineIndex) const
{
    const float wordWidth = static_cast<size_t>(lineIndex) < _linesWidth.size() ? _linesWidth[size_t(lineIndex)] : 0.0f;
    const bool letterOverClamp = letterPositionX > _contentSize.width || letterPositionX < 0.0f;
    if (!_enableWrap)
        return letterOverClamp;
    return wordWidth > _contentSize.width && letterOverClamp;
}

// Rebuilds the quads of all pages from _lettersInfo, moving one reused sprite from letter to
// letter. Returns false, with the quads incomplete, when a SHRINK label has a letter outside its
// width and clampInstead is not set.
bool Label::updateQuads(bool clampInstead)
{
    for (auto* batchNode : _batchNodes)
        batchNode->getTextureAtlas()->removeAllQuads();

    for (int ctr = 0; ctr < _lengthOfString && static_cast<size_t>(ctr) < _lettersInfo.size(); ++ctr) {
        LetterInfo& info = _lettersInfo[size_t(ctr)];
        if (!info.valid)
            continue;
        FontLetterDefinition letterDef;
        _fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef);
        if (letterDef.textureID < 0 || static_cast<size_t>(letterDef.textureID) >= _batchNodes.size())
            continue;
        _reusedRect = Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);

        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0.0f) {
            // Cutting the top moves the texture rectangle down and lowers the letter by the same
            // amount, so its lower edge stays in place. At glyph scale 1, a letter of height 20 at
            // y 108 under an edge of 100 loses 8: it keeps 12 and is drawn at 100.
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            if (py - letterDef.height * _bmfontScale < _tailoredBottomY)
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
        }

        const int lineIndex = info.lineIndex;
        const float lineOffset =
            static_cast<size_t>(lineIndex) < _linesOffsetX.size() ? _linesOffsetX[size_t(lineIndex)] : 0.0f;
        const float px = info.positionX + letterDef.width / 2.0f * _bmfontScale + lineOffset;
        // The test uses the letter's middle, and a letter that fails it is dropped whole rather
        // than cut. One that straddles the edge with its middle inside is drawn in full.
        if (_labelWidth > 0.0f && isHorizontalClamped(px, lineIndex)) {
            if (_overflow == Overflow::CLAMP) {
                _reusedRect.size.width = 0.0f;
            } else if (_overflow == Overflow::SHRINK) {
                // A box no wider than this letter does not ask for shrinking; the letter is
                // dropped at once.
                if (!clampInstead && _contentSize.width > letterDef.width)
                    return false;
                _reusedRect.size.width = 0.0f;
            }
        }

        // Also drops letters wholly above the top edge, whose height has become negative. They
        // keep the atlasIndex of -1 from the layout.
        if (_reusedRect.size.height > 0.0f && _reusedRect.size.width > 0.0f) {
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(Vec2(info.positionX + lineOffset, py));
            SpriteBatchNode* batchNode = _batchNodes.at(size_t(letterDef.textureID));
            const auto index = static_cast<int>(batchNode->getTextureAtlas()->getTotalQuads());
            info.atlasIndex = index;
            updateLetterSpriteScale(_reusedLetter);
            batchNode->insertQuadFromSprite(_reusedLetter, index);
        }
    }
    return true;
}

// A _bmFontSize of zero hides the letter whatever the label type, so labels of other types need a
// nonzero value there to be seen.
void Label::updateLetterSpriteScale(Sprite* sprite)
{
    if (_currentLabelType == LabelType::BMFONT && _bmFontSize > 0.0f)
        sprite->setScale(_bmfontScale);
    else if (std::fabs(_bmFontSize) < FLT_EPSILON)
        sprite->setScale(0.0f);
    else
        sprite->setScale(1.0f);
}

bool Label::isVerticalClamp() const
{
    return _textDesiredHeight > _contentSize.height;
}

// Tests for shrinking against the right edge only, since alignment offsets are not part of
// positionX. updateQuads does include them, so it can find a letter outside that this test does
// not; alignText then falls back to clipping.
bool Label::isHorizontalClamp()
{
    for (int ctr = 0; ctr < _lengthOfString && static_cast<size_t>(ctr) < _lettersInfo.size(); ++ctr) {
        const LetterInfo& info = _lettersInfo[size_t(ctr)];
        if (!info.valid)
            continue;
        FontLetterDefinition letterDef;
        _fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef);
        const float px = info.positionX + letterDef.width / 2.0f * _bmfontScale;
        const int lineIndex = info.lineIndex;
        if (_labelWidth > 0.0f) {
            const float lineWidth =
                static_cast<size_t>(lineIndex) < _linesWidth.size() ? _linesWidth[size_t(lineIndex)] : 0.0f;
            if (!_enableWrap) {
                if (px > _contentSize.width)
                    return true;
            } else if (lineWidth > _contentSize.width && px > _contentSize.width) {
                return true;
            }
        }
    }
    return false;
}

// Finds a smaller whole font size at which clampTest no longer reports overflow and applies it.
// Returns false, changing nothing, when the text already fits or the size is at most 1 after
// truncation. A size of 24.7 counts as 24, so the search starts at 23.
bool Label::shrinkLabelToContentSize(bool (Label::*clampTest)())
{
    const float fontSize = getRenderingFontSize();
    const long long whole = static_cast<long long>(fontSize);
    if (!(this->*clampTest)() || whole <= 1)
        return false;

    // A copy, because each trial overwrites the definitions in the atlas.
    const auto original = _fontAtlas->getLetterDefinitions();
    const float originalLineHeight = _lineHeight;
    // Whether the text fits at a size: laid out with the glyphs scaled.
    const auto fits = [&](long long size) {
        const float scale = static_cast<float>(size) / fontSize;
        _fontAtlas->setLetterDefinitions(original);
        _fontAtlas->scaleFontLetterDefinition(scale);
        _lineHeight = originalLineHeight * scale;
        _linesWidth.clear();
        relayout();
        return !(this->*clampTest)();
    };
    // The largest size below the current one that fits, down to 1 point.
    const long long low = std::max(1LL, device_detail::largestFittingSize(whole - 1, fits));
    // The trial values must be undone before the real size is set, or the atlas would keep the
    // scaled glyphs of the last trial.
    _lineHeight = originalLineHeight;
    _fontAtlas->setLetterDefinitions(original);
    scaleFontSizeDown(static_cast<float>(low));
    return true;
}

// The size that shrinking starts from. A character map has no font size of its own, so its scaled
// line height stands in, or 0 when a text sprite exists, which rules out shrinking.
float Label::getRenderingFontSize() const
{
    switch (_currentLabelType) {
    case LabelType::TTF:
        return _fontConfig.fontSize;
    case LabelType::STRING_TEXTURE:
        return _systemFontSize;
    case LabelType::BMFONT:
        return _bmFontSize;
    case LabelType::CHARMAP:
        return _textSprite ? 0.0f : _lineHeight * _bmfontScale;
    }
    return 0.0f;
}

// Applies the size to the label's font source and, except for a bitmap size of about zero, updates
// the content at once.
void Label::scaleFontSizeDown(float fontSize)
{
    bool shouldUpdateContent = true;
    switch (_currentLabelType) {
    case LabelType::TTF: {
        TTFConfig config = _fontConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT:
        // A size of zero is replaced by 0.1, which keeps _bmfontScale above zero, and the
        // immediate content update is skipped.
        if (std::fabs(fontSize) < FLT_EPSILON) {
            fontSize = 0.1f;
            shouldUpdateContent = false;
        }
        _bmFontSize = fontSize;
        setBMFontFilePath(std::string(_bmFontPath), Vec2::ZERO, fontSize);
        _contentDirty = true;
        break;
    case LabelType::STRING_TEXTURE:
        setSystemFontSize(fontSize);
        break;
    case LabelType::CHARMAP:
        break;
    }
    if (shouldUpdateContent)
        updateContent();
}

// Goes back to _originalFontSize through the same setters, but does not call updateContent itself;
// a bitmap label is marked dirty instead.
void Label::restoreFontSize()
{
    switch (_currentLabelType) {
    case LabelType::TTF: {
        TTFConfig config = _fontConfig;
        config.fontSize = _originalFontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT:
        setBMFontFilePath(std::string(_bmFontPath), Vec2::ZERO, _originalFontSize);
        _contentDirty = true;
        break;
    case LabelType::STRING_TEXTURE:
        setSystemFontSize(_originalFontSize);
        break;
    case LabelType::CHARMAP:
        break;
    }
}

}  // namespace gx
