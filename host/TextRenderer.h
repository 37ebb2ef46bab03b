// Measuring and drawing text in the desktop's fonts (Pango, Cairo and
// fontconfig underneath): fonts by name or by font file, word-wrapped lines,
// per-glyph font fallback (CJK, Arabic shaping and bidirectional text come
// with it), fill and outline into an RGBA bitmap with premultiplied alpha.
//
// Objects of this file belong to the thread that made them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A font family at a size in pixels.
struct Font {
    std::string family;
    double size = 0.0;
};

// The font of a name at a size. A name with a "/" is the path of a font file:
// the file is registered with fontconfig on first use and its family is
// taken. Any other name must be an installed family or a metric-compatible
// alias of one ("Arial" on a machine with Liberation Sans), compared without
// regard to case. False when there is no such font or the size is not above 0.
bool findFont(const std::string& name, double size, Font* font);

// The desktop's default sans-serif font at a size; false when no font is
// installed at all or the size is not above 0.
bool systemFont(double size, Font* font);

// True when text is well-formed UTF-8.
bool isValidUTF8(const char* text);

enum class TextAlignment { LEFT, RIGHT, CENTER };

struct TextExtent {
    double width = 0.0;
    double height = 0.0;
};

// Colour channels and alpha from 0 to 1, not premultiplied.
struct TextColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

// UTF-8 text in one font, broken into lines at newlines and, when a wrap
// width is given, between words (inside a word only when it alone is wider).
// The language (a code such as "ar", "ja" or "en"; empty for none) adds its
// own rules (TextRules.h): in a right-to-left language every paragraph that
// holds a right-to-left letter runs right to left, and LEFT alignment, the
// start of such a text, aligns it right.
class TextLayout {
public:
    TextLayout(const char* utf8, const Font& font, TextAlignment alignment,
               const std::string& language = std::string());
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // False when the text is not valid UTF-8.
    bool isValid() const;

    const Font& getFont() const;
    // The alignment the lines take: the one given, LEFT turned to RIGHT for
    // a text that runs right to left.
    TextAlignment getAlignment() const;
    // The same text in the same family at another size.
    void setFontSize(double size);

    // Breaks the text into lines wrapped at wrapWidth (0 or less: only
    // newlines break) and returns the widest line and the height of all
    // lines. 0 x 0 for an invalid text or a size not above 0; an empty text
    // is 0 wide and one line high. Drawing keeps these lines.
    TextExtent measure(double wrapWidth) const;

    // After measure: the byte offset in the given text at which each line
    // starts, and whether some line starts inside a word (a word wider than
    // a whole line was broken).
    std::vector<size_t> lineStarts() const;
    bool breaksInsideWord() const;

private:
    friend class TextBitmap;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Drawing into width x height RGBA pixels of 8 bits per channel with
// premultiplied alpha (R, G, B, A in memory), rows top to bottom without
// padding. The bytes are the caller's; they should start zeroed.
class TextBitmap {
public:
    TextBitmap(unsigned char* pixels, int width, int height);
    // Calls finish.
    ~TextBitmap();
    TextBitmap(const TextBitmap&) = delete;
    TextBitmap& operator=(const TextBitmap&) = delete;

    // False when the pixels cannot be drawn into (null, a size not above 0
    // or beyond 32767, no memory).
    bool isValid() const;

    // Draws the text's lines as its last measure broke them (only at
    // newlines when it was never measured), the first line's top at y, each
    // line aligned left, right or centred between x and x + width by the
    // layout's alignment. Nothing outside the bitmap is drawn.
    void fillText(const TextLayout& layout, double x, double y, double width, const TextColor& color);
    // The same lines as fillText, outlined with a line of lineWidth pixels
    // centred on the glyph outlines. Nothing for a line width not above 0.
    void strokeText(const TextLayout& layout, double x, double y, double width, const TextColor& color,
                    double lineWidth);

    // Finishes drawing and puts the pixels in RGBA order. Later draws do
    // nothing.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace host
