// Glyph-atlas fonts of labels. No atlas font can be loaded yet: setting one
// resets the label and fails, so every label stays a system-font label.
#include "text/Label.h"

#include "scene/SpriteBatchNode.h"

namespace gx {

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    _originalFontSize = ttfConfig.fontSize;
    return setTTFConfigInternal(ttfConfig);
}

bool Label::setTTFConfigInternal(const TTFConfig& /*ttfConfig*/)
{
    reset();
    return false;
}

bool Label::setBMFontFilePath(const std::string& /*bmfontFilePath*/, const Vec2& /*imageOffset*/, float /*fontSize*/)
{
    reset();
    return false;
}

bool Label::setCharMap(const std::string& /*charMapFile*/, int /*itemWidth*/, int /*itemHeight*/, int /*startCharMap*/)
{
    reset();
    return false;
}

bool Label::setCharMap(Texture2D* /*texture*/, int /*itemWidth*/, int /*itemHeight*/, int /*startCharMap*/)
{
    reset();
    return false;
}

bool Label::setCharMap(const std::string& /*plistFile*/)
{
    reset();
    return false;
}

void Label::setFontAtlas(FontAtlas* /*atlas*/, bool /*distanceFont*/, bool /*useA8Shader*/) {}

void Label::releaseFontAtlas()
{
    _batchNodes.clear();
    _fontAtlas = nullptr;
}

void Label::enableGlow(const Color4B& /*glowColor*/) {}

void Label::enableTTFOutline(const Color4B& /*outlineColor*/, int /*outlineSize*/) {}

void Label::useShadowProgram() {}

void Label::updateShaderProgram() {}

bool Label::alignText()
{
    setContentSize(Size::ZERO);
    return true;
}

void Label::computeHorizontalKernings(const std::u32string& /*stringToRender*/)
{
    _horizontalKernings.clear();
    _hasKernings = false;
}

void Label::restoreFontSize()
{
    if (_currentLabelType == LabelType::STRING_TEXTURE)
        setSystemFontSize(_originalFontSize);
}

float Label::getRenderingFontSize() const
{
    return _currentLabelType == LabelType::STRING_TEXTURE ? _systemFontSize : 0.0f;
}

Sprite* Label::getLetter(int /*letterIndex*/)
{
    return nullptr;
}

void Label::updateColor() {}

void Label::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Label::onPurgeFontAtlas(FontAtlas* /*atlas*/) {}

void Label::onResetFontAtlas(FontAtlas* /*atlas*/) {}

}  // namespace gx
