// Bitmap fonts: a page image and a description file (".fnt", text or
// binary) placing every character on it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Vec2.h"
#include "text/Font.h"

namespace gx {

// One character of a bitmap font: its rectangle on the page (pixels) and
// where the pen puts it.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A parsed description file. The text form is lines of "key=value"
// entries ("info", "common", "page", "char", "kerning"); the binary form
// starts "BMF" and holds typed blocks. Files come from outside: a truncated
// or inconsistent file, a line longer than 511 characters, a block running
// past the end, a page name longer than 254 characters or leaving the
// font's folder are refused with a log line naming the file.
//
// Main thread only.
class BMFontConfiguration : public Ref {
public:
    // The longest text line and page name a file may hold.
    static constexpr size_t MAX_LINE_LENGTH = 511;
    static constexpr size_t MAX_PAGE_NAME_LENGTH = 254;

    // Reads and parses the file; null when it cannot be read or is refused.
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    // Parses `contents`, the bytes of `fntFile` (whose folder the page name
    // is taken in). False, with a log line, when they are refused.
    bool initWithData(const std::string& contents, const std::string& fntFile);

    std::string getDescription() const;

    const std::unordered_map<int, BMFontDef>& getFontDefDictionary() const { return _fontDefDictionary; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    void setAtlasName(const std::string& atlasName) { _atlasName = atlasName; }
    // By (first << 32) | second.
    const std::unordered_map<uint64_t, int>& getKerningDictionary() const { return _kerningDictionary; }
    // The characters the file defines.
    const std::set<unsigned int>& getCharacterSet() const { return _characterSet; }
    int getFontSize() const { return _fontSize; }

private:
    bool parseTextFile(const std::string& contents, const std::string& fntFile);
    bool parseBinaryFile(const unsigned char* data, size_t size, const std::string& fntFile);
    // The page's full path beside the description, or false for a name
    // that is empty, too long, absolute or leaves the folder.
    bool setPageName(const std::string& name, const std::string& fntFile);
    bool refuse(const std::string& fntFile, const char* reason) const;

    std::unordered_map<int, BMFontDef> _fontDefDictionary;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint64_t, int> _kerningDictionary;
    std::set<unsigned int> _characterSet;
    int _fontSize = 0;
};

// The configuration of a description file, parsed once and cached by name;
// null when it cannot be read or is refused.
BMFontConfiguration* FNTConfigLoadFile(const std::string& file);

class FontFNT : public Font {
public:
    // The font of a description file whose page lies in the texture cache
    // under its name; `imageOffset` (pixels) moves every glyph on the page.
    // Null when the file or its page cannot be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Forgets every cached configuration.
    static void purgeCachedData();

    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForTextUTF32(const std::u32string& text) const override;

    // The "size" entry of the file.
    int getOwnFontSize() const;
    float getFontSize() const { return _fontSize; }
    BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration = nullptr;
    // In points.
    Vec2 _imageOffset;
    float _fontSize = 0.0f;
};

}  // namespace gx
