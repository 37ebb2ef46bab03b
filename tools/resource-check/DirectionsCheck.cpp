#include "tools/resource-check/DirectionsCheck.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/InterfaceLanguages.h"
#include "host/TextRules.h"
#include "tools/artgen/Texts.h"
#include "tools/lessonkit/Source.h"
#include "tools/quiz/QuizSource.h"
#include "tools/resource-check/AddressCheck.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/CourseSources.h"
#include "tools/texts/TextSource.h"

namespace rescheck {
namespace {

const char* const kArabic = "ar";
constexpr size_t kNotDrawn = static_cast<size_t>(-1);
constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;

// The signs that end an Arabic sentence or clause with a Latin term before
// them: a full stop, a colon, an ellipsis ("5.8.1، 5.8.2…").
bool isSentenceEnd(char32_t c)
{
    return c == '.' || c == ':' || c == 0x2026;
}

// A character of the text, in the order typed, and where the line shows it.
struct PlacedCharacter {
    char32_t typed = 0;
    size_t paragraph = 0;
    size_t position = kNotDrawn;  // among the paragraph's drawn characters, from the left
};

bool isDrawn(const PlacedCharacter& c)
{
    return c.position != kNotDrawn;
}

// An Arabic text as the application's lines show it.
struct ShownText {
    std::vector<PlacedCharacter> chars;  // in the order typed, less paragraph separators
    // Each paragraph's drawn characters from left to right, mirrored where
    // the line mirrors them.
    std::vector<std::u32string> lines;
};

ShownText showText(const std::string& text)
{
    ShownText shown;
    std::vector<std::pair<size_t, PlacedCharacter>> placed;  // by offset in the text
    const auto paragraphs = host::shownParagraphs(text.c_str(), kArabic);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        shown.lines.emplace_back();
        for (const host::ShownCharacter& c : paragraphs[p]) {
            if (!c.inserted)
                placed.push_back({c.offset, {c.typed, p, c.drawn ? shown.lines[p].size() : kNotDrawn}});
            if (c.drawn)
                shown.lines[p] += c.shown;
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& c : placed)
        shown.chars.push_back(c.second);
    return shown;
}

// Letters, digits and punctuation of the right-to-left scripts.
bool isRightToLeftCharacter(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

bool isArabic(const PlacedCharacter& c)
{
    return isRightToLeftCharacter(c.typed) && isDrawn(c);
}

bool separatesTerms(const PlacedCharacter& c)
{
    return host::isWhiteSpace(c.typed) || isArabic(c);
}

// The Arabic sentence's letters and punctuation and the marks that make a
// stretch of it right to left.
bool separatesRuns(const PlacedCharacter& c)
{
    return c.typed == kRightToLeftMark || isArabic(c);
}

bool isLatinLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x1E00 && c <= 0x1EFF);
}

// The ")" that closes the "(" at `open` within [open, end), or `end`.
size_t closingParenthesis(const std::vector<PlacedCharacter>& chars, size_t open, size_t end)
{
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        depth += chars[i].typed == '(' ? 1 : chars[i].typed == ')' ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return end;
}

// Whether the ")" at `close` has its "(" within [begin, close).
bool isClosing(const std::vector<PlacedCharacter>& chars, size_t begin, size_t close)
{
    int depth = 0;
    for (size_t i = close + 1; i-- > begin;) {
        depth += chars[i].typed == ')' ? 1 : chars[i].typed == '(' ? -1 : 0;
        if (depth == 0)
            return true;
    }
    return false;
}

// Marks, and the spaces around the words of a run.
bool isPassedOver(const PlacedCharacter& c)
{
    return !isDrawn(c) || host::isWhiteSpace(c.typed);
}

// A sign of the Arabic sentence at the edge of a run, a space between it and
// the run's words: at the start one that ends the Arabic words before the
// run (": .largeTitle"), at the end one that opens the Arabic words after it
// ("Mac (", "nil «").
bool isSentenceSignAtRunEdge(char32_t c, bool atEnd)
{
    if (atEnd)
        return c == '(' || c == 0xAB;
    return isSentenceEnd(c) || c == ',' || c == ';' || c == '!' || c == '?' || c == 0xBB;
}

// Narrows [begin, end) to the term or run: without the sentence's full
// stop, colon or ellipsis at its end (unless a LEFT-TO-RIGHT MARK after it
// closes the term), then without the quotes and parentheses at its edges
// that belong to the sentence, and a run without the signs the Arabic words
// around it have at its edges. Marks and spaces at the edges are passed
// over.
void trimSentencePunctuation(const std::vector<PlacedCharacter>& chars, size_t& begin, size_t& end)
{
    size_t last = end;
    bool closed = false;
    while (last > begin && isPassedOver(chars[last - 1]))
        closed |= chars[--last].typed == kLeftToRightMark;
    if (last > begin && !closed && isSentenceEnd(chars[last - 1].typed))
        end = last - 1;
    for (bool trimmed = true; trimmed;) {
        while (begin < end && isPassedOver(chars[begin]))
            ++begin;
        while (end > begin && isPassedOver(chars[end - 1]))
            --end;
        if (begin == end)
            return;
        trimmed = true;
        if (chars[begin].typed == 0xAB) {  // «
            ++begin;
        } else if (chars[end - 1].typed == 0xBB) {  // »
            --end;
        } else if (chars[begin].typed == '(') {
            // Enclosing the term, or the edge of a parenthesis over
            // several words.
            const size_t close = closingParenthesis(chars, begin, end);
            if (close == end - 1 || close == end) {
                end = std::min(end, close);
                ++begin;
            } else {
                trimmed = false;
            }
        } else if (chars[end - 1].typed == ')' && !isClosing(chars, begin, end - 1)) {
            --end;
        } else if (end - begin > 1 && host::isWhiteSpace(chars[begin + 1].typed) &&
                   isSentenceSignAtRunEdge(chars[begin].typed, false)) {
            ++begin;
        } else if (end - begin > 1 && host::isWhiteSpace(chars[end - 2].typed) &&
                   isSentenceSignAtRunEdge(chars[end - 1].typed, true)) {
            --end;
        } else {
            trimmed = false;
        }
    }
}

// A number with a percent sign ("86%"): an Arabic sentence's quantity,
// whose sign the line writes on the left, as Arabic does.
bool isPercentage(const std::vector<const PlacedCharacter*>& drawn)
{
    if (drawn.size() < 2 || drawn.back()->typed != '%')
        return false;
    for (size_t k = 0; k + 1 < drawn.size(); ++k) {
        const char32_t c = drawn[k]->typed;
        const bool digit = c >= '0' && c <= '9';
        if (!digit && (k == 0 || k + 2 == drawn.size() || (c != '.' && c != ',')))
            return false;
    }
    return true;
}

// The term in [begin, end) as typed and as shown, when the line shows it
// otherwise: what the line shows from the leftmost of its characters to the
// rightmost.
void checkTerm(const ShownText& text, size_t begin, size_t end, std::vector<MisreadTerm>& misread)
{
    std::vector<const PlacedCharacter*> drawn;
    std::string typed;
    size_t leftmost = kNotDrawn;
    size_t rightmost = 0;
    for (size_t i = begin; i < end; ++i) {
        const PlacedCharacter& c = text.chars[i];
        if (isDrawn(c)) {
            drawn.push_back(&c);
            host::appendUTF8(c.typed, typed);
            leftmost = std::min(leftmost, c.position);
            rightmost = std::max(rightmost, c.position);
        }
    }
    if (drawn.empty() || isPercentage(drawn))
        return;
    std::string shown;
    const std::u32string& line = text.lines[drawn[0]->paragraph];
    for (size_t k = leftmost; k <= rightmost; ++k)
        host::appendUTF8(line[k], shown);
    if (shown != typed)
        misread.push_back({typed, shown});
}

// The stretches [begin, end) of a paragraph that `separates` has none of,
// the longest there are, in the order of the text.
template <typename Separates>
std::vector<std::pair<size_t, size_t>> stretches(const std::vector<PlacedCharacter>& chars, Separates separates)
{
    std::vector<std::pair<size_t, size_t>> found;
    size_t i = 0;
    while (i < chars.size()) {
        if (separates(chars[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < chars.size() && !separates(chars[end]) && chars[end].paragraph == chars[i].paragraph)
            ++end;
        found.push_back({i, end});
        i = end;
    }
    return found;
}

}  // namespace

std::vector<MisreadTerm> misreadTerms(const std::string& text)
{
    const ShownText shown = showText(text);
    const std::vector<PlacedCharacter>& chars = shown.chars;
    // Each term, and each run of words between Arabic ones that holds a
    // Latin letter ("1843 - year", "2 juin 2025"), whose terms all read as
    // typed: by where it starts.
    std::vector<std::pair<size_t, MisreadTerm>> misread;
    std::vector<size_t> misreadAt;  // the terms' starts, ascending
    for (auto [begin, end] : stretches(chars, separatesTerms)) {
        std::vector<MisreadTerm> term;
        trimSentencePunctuation(chars, begin, end);
        checkTerm(shown, begin, end, term);
        for (MisreadTerm& t : term) {
            misread.push_back({begin, std::move(t)});
            misreadAt.push_back(begin);
        }
    }
    for (const auto& [first, last] : stretches(chars, separatesRuns)) {
        const auto term = std::lower_bound(misreadAt.begin(), misreadAt.end(), first);
        const bool termsRead = term == misreadAt.end() || *term >= last;
        size_t begin = first;
        size_t end = last;
        trimSentencePunctuation(chars, begin, end);
        const bool latin = std::any_of(chars.begin() + std::ptrdiff_t(begin), chars.begin() + std::ptrdiff_t(end),
                                       [](const PlacedCharacter& c) { return isLatinLetter(c.typed); });
        std::vector<MisreadTerm> run;
        if (termsRead && latin)
            checkTerm(shown, begin, end, run);
        for (MisreadTerm& r : run)
            misread.push_back({begin, std::move(r)});
    }
    std::stable_sort(misread.begin(), misread.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MisreadTerm> inOrder;
    for (auto& m : misread)
        inOrder.push_back(std::move(m.second));
    return inOrder;
}

namespace {

// Adds a problem for every misread term of an Arabic text at `place`.
void checkArabicText(const std::string& text, const std::string& place, Problems& problems)
{
    for (const MisreadTerm& term : misreadTerms(text))
        problems.add(place + ": the Arabic text shows " + inQuotes(term.typed) + " as " + inQuotes(term.shown));
}

void checkCourseTexts(const std::string& sources, Problems& problems)
{
    Problems ignored;  // the "languages" check reports the sources it cannot read
    for (const SourceTree& tree : readCourseSources(sources, ignored)) {
        for (const TextNode& text : textNodes(tree)) {
            const lessonkit::Node* arabic = text.node->child(kArabic);
            if (arabic != nullptr)
                checkArabicText(arabic->value.substr(0, arabic->value.find("||")),
                                lessonkit::where(tree.file, arabic->line) + ": " + text.what, problems);
        }
    }
}

void checkQuestionTexts(const std::string& sources, Problems& problems)
{
    std::vector<quiz::Problem> ignored;  // the "quiz" check reports them
    const std::string folder = std::string("quiz/") + kArabic + "/";
    for (const quiz::Question& q : quiz::readBank(sources, kArabic, ignored).questions) {
        // A question the folder lacks is read in English from another.
        if (q.where.file.rfind(folder, 0) != 0)
            continue;
        const std::string at = lessonkit::where(q.where.file, q.where.line) + ": ";
        checkArabicText(q.text, at + "[" + q.id + "] the question", problems);
        for (size_t o = 0; o < q.options.size(); ++o)
            checkArabicText(q.options[o], at + "[" + q.id + "] option " + std::to_string(o + 1), problems);
    }
}

void checkInterfaceTexts(const std::string& sources, Problems& problems)
{
    const char* const file = "texts/interface.txt";
    std::vector<texts::Problem> ignored;  // the "texts" check reports them
    const texts::Source source = texts::readFile(sources + "/" + file, ignored);
    for (size_t n = 0; n < source.texts.size(); ++n) {
        const texts::Translation& arabic = source.texts[n].translations[size_t(languageIndex(kArabic))];
        if (arabic.present)
            checkArabicText(arabic.text,
                            lessonkit::where(file, arabic.line) + ": text " + std::to_string(n) + " (" +
                                source.texts[n].name + ")",
                            problems);
    }
}

void checkArabicArtTexts(const std::string& sources, Problems& problems)
{
    const std::string file = "art/texts.txt";
    artgen::Texts texts;
    std::string error;
    if (!texts.load(sources + "/" + file, &error))
        return;  // the "languages" check says why
    for (const std::string& key : texts.keys()) {
        if (const std::string* arabic = texts.find(key, kArabic))
            checkArabicText(*arabic, lessonkit::where(file, texts.line(key, kArabic)) + ": " + key, problems);
    }
}

// The controller's own messages.
void checkControllerTexts(Problems& problems)
{
    for (const HostText& text : hostTexts(kArabic))
        checkArabicText(text.text, "app/ios/HostTexts.cpp: " + text.name, problems);
}

void checkDirections(const Inputs& inputs, Problems& problems)
{
    checkCourseTexts(inputs.sources, problems);
    checkQuestionTexts(inputs.sources, problems);
    checkInterfaceTexts(inputs.sources, problems);
    checkArabicArtTexts(inputs.sources, problems);
    checkControllerTexts(problems);
}

const bool directionsRegistered = registerCheck("directions", checkDirections);

}  // namespace
}  // namespace rescheck
