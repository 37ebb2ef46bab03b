// What a language needs of line breaking and text direction beyond Unicode's
// general rules, which Pango follows: the marks that make a text lay out as
// the language is written, and the order in which a line then shows its
// characters (plain C++, shared by the text renderer, the tools that draw
// text with Pango and the resource check).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Whether a language, given by a code such as "ar", "ar-EG" or "ar_EG", is
// written right to left (Arabic, Hebrew, Persian, Urdu).
bool isRightToLeftLanguage(const std::string& language);

// Unicode's white space (spaces of every width, tabs, line and paragraph
// separators).
bool isWhiteSpace(char32_t c);

// Appends a character (a code point up to U+10FFFF) to UTF-8 text.
void appendUTF8(char32_t c, std::string& out);

// A text with invisible marks put in, and where they went.
struct MarkedText {
    std::string text;
    // The byte offsets in the source before which a mark was inserted,
    // ascending; every mark takes three bytes.
    std::vector<size_t> marks;
    // Some paragraph was made to run right to left.
    bool rightToLeft = false;

    // The byte offset in the source of a byte offset in `text` (a mark maps
    // to the character that follows it).
    size_t sourceOffset(size_t offset) const;
};

// Marks the text (valid UTF-8) for a language:
// - written right to left: every paragraph that holds a right-to-left letter
//   starts with a RIGHT-TO-LEFT MARK, so that it runs right to left whatever
//   its first letter ("UIKit باستخدام Objective-C"), and Latin terms in it
//   stay whole;
// - Japanese ("ja"): WORD JOINERs keep a run of katakana, a run of kanji, a
//   run of hiragana and kanji or katakana with the hiragana that follow them
//   together, so lines break after punctuation and spaces and where
//   hiragana meets kanji, katakana or Latin; Latin terms stay whole;
// - Chinese ("zh", or "cn" as the interface calls it): Latin terms stay
//   whole.
// A Latin term (letters, digits and the punctuation between them, without
// spaces, such as "Objective-C" or "do/try/catch") is kept whole by WORD
// JOINERs after its inner punctuation. Pango still breaks inside a joined run
// that is wider than a whole line. False, with `out` untouched, when the
// text needs nothing of this (no mark, no paragraph right to left).
bool markText(const char* utf8, const std::string& language, MarkedText* out);

// A character of a paragraph as a line shows it.
struct ShownCharacter {
    char32_t typed = 0;  // the character of the text
    // What the line draws: at an odd level a mirrored character's mirror
    // image ("(" for ")", "»" for "«"), else the character itself.
    char32_t shown = 0;
    size_t offset = 0;      // byte offset in the source text
    bool inserted = false;  // a mark that markText put in, not in the source
    bool drawn = true;      // false for the invisible marks and joiners
    // The resolved embedding level: even runs left to right, odd right to
    // left.
    int level = 0;
};

// The paragraphs of a text (valid UTF-8) as the text renderer lays them out
// for a language, each on one line of unlimited width: marked by markText,
// each paragraph given the direction of its first strong letter (one
// without any, the direction of the paragraph before it), its embedding
// levels resolved by the Unicode bidirectional algorithm as Pango resolves
// them, and its characters put in the order they stand in from left to
// right. Paragraph separators are left out; a text that is not UTF-8 gives
// nothing.
std::vector<std::vector<ShownCharacter>> shownParagraphs(const char* utf8, const std::string& language);

}  // namespace host
