// What a language needs of line breaking and text direction beyond Unicode's
// general rules, which Pango follows: the marks that make a text lay out as
// the language is written (plain C++, shared by the text renderer and the
// tools that draw text with Pango).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Whether a language, given by a code such as "ar", "ar-EG" or "ar_EG", is
// written right to left (Arabic, Hebrew, Persian, Urdu).
bool isRightToLeftLanguage(const std::string& language);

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

}  // namespace host
