// The "directions" check: in every Arabic text the application shows (the
// lessons' explanations, the outlines' titles and tips, the question banks,
// the interface texts, the art's texts and the controller's messages), every
// Latin term reads on screen, from left to right, as it was typed. A right-
// to-left line takes a sign at the edge of a term for Arabic punctuation and
// moves it ("use_frameworks!" shows as "!use_frameworks", "@State" as
// "State@"); a LEFT-TO-RIGHT MARK after a term that ends with a sign, or
// before one that starts with one, keeps the term together.
//
// A term is a run of characters between spaces and Arabic letters (Arabic
// punctuation counts as Arabic), less what belongs to the Arabic sentence
// around it:
// - a full stop, colon or ellipsis that ends it; one the text means as part
//   of the term ("format:", "Push…") is followed by the LEFT-TO-RIGHT MARK
//   that closes the term;
// - then, as often as they stand there, the quotes « » at its ends, a "("
//   and a ")" that enclose it, and a "(" or ")" at its edge without its pair
//   in the term (the edge of a parenthesis over several words).
// Marks at a term's edges are passed over. What is left is checked when it
// draws anything, but for a number with a percent sign ("86%"), a quantity
// of the Arabic sentence that the line writes with its sign on the left, as
// Arabic does: the term's drawn characters, mirrored where a right-to-left
// level mirrors them, must stand next to one another on screen in the order
// they were typed. Invisible marks and joiners are left out on both sides.
//
// Every run of words between Arabic letters and RIGHT-TO-LEFT MARKs (Arabic
// punctuation counts as Arabic) that holds a Latin letter is checked the
// same way, less the same punctuation at its ends and the sentence's sign
// before a space at its edges (": " before it, " (" or " «" after it), when
// its terms all read as typed: a number before a word ("1843 - year", "201 Created") is taken for
// a quantity of the Arabic sentence and shown after it; a LEFT-TO-RIGHT MARK
// before the number keeps the run in order. Runs of digits and signs alone
// ("24 + 16 = 40") are the sentence's own and may read right to left.
#pragma once

#include <string>
#include <vector>

namespace rescheck {

struct MisreadTerm {
    std::string typed;  // the term's or run's characters as typed, without marks
    // What the line shows from the leftmost of its characters to the
    // rightmost, other characters between them included.
    std::string shown;
};

// The terms and runs of an Arabic text (UTF-8) that the application shows
// in another order, in the order of the text; each paragraph laid out as one
// line.
std::vector<MisreadTerm> misreadTerms(const std::string& text);

}  // namespace rescheck
