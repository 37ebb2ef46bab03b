// The "tip-fit" check: every lesson step's explanation fits the players' tip
// bubble in every language, at every design width, laid out as the player's
// label lays it out: the system font at the player's tip size, wrapped at the
// width of the label's box and shrunk by whole sizes until it is no higher
// than the box, or, on the steps that show the bubble's button, than the room
// above the button; in the rules of the tip's language (TextRules.h). A text that fits only below the smallest size the players
// may shrink to (TipBubble.h) is named.
#include "tools/resource-check/TipFitCheck.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "host/TextRenderer.h"
#include "platform/Device.h"
#include "tools/lessonkit/Course.h"
#include "tools/resource-check/Check.h"
#include "tutorials/player/TipBubble.h"

namespace rescheck {
namespace {

// Where the player lays a text out at a design width: the font it starts
// from and the smallest one the text may reach, the width it wraps at and
// how high the text may be (above the button on a step that shows it).
struct TipBox {
    int font = 0;
    int smallest = 0;
    double width = 0;
    double height = 0;
    bool button = false;
};

TipBox tipBox(int designWidth, bool downloaded, bool button)
{
    const TipBubbleRow& row = tipBubbleFor(static_cast<float>(designWidth));
    TipBox box;
    box.font = static_cast<int>(row.fontFor(downloaded));
    box.smallest = smallestTipFont(row.fontFor(downloaded));
    box.width = row.boxWidth;
    box.height = button ? row.roomAboveButton() : row.boxHeight;
    box.button = button;
    return box;
}

// The size the player's label ends at: the largest whole size, from the
// player's font down, at which the text wrapped at the box's width is no
// wider and no higher than the box (the label's renderer shrinks the same
// way, in the same fonts); above the button, at which the text's height in
// whole units is no more than the room (the player measures its label so),
// drawn from the box's top when, centred, it would reach down to the button.
TipText measure(const std::string& text, const std::string& language, const TipBox& box, float buttonDrop)
{
    TipText fit;
    host::Font font;
    if (!host::systemFont(box.font, &font))
        return fit;
    host::TextLayout layout(text.c_str(), font, host::TextAlignment::LEFT, language);
    auto extentAt = [&](long long size) {
        layout.setFontSize(static_cast<double>(size));
        return layout.measure(box.width);
    };
    // The renderer shrinks a text until no word is broken, when some size
    // allows that.
    auto fitsAt = [&](long long size, bool wordsWhole) {
        const host::TextExtent extent = extentAt(size);
        if (box.button)
            return std::ceil(extent.height) <= box.height;
        return extent.width > 0 && extent.height > 0 && extent.width <= box.width && extent.height <= box.height &&
               !(wordsWhole && layout.breaksInsideWord());
    };
    long long size = gx::device_detail::largestFittingSize(box.font, [&](long long s) { return fitsAt(s, true); });
    if (size < 1)
        size = gx::device_detail::largestFittingSize(box.font, [&](long long s) { return fitsAt(s, false); });
    fit.size = static_cast<int>(size);
    const host::TextExtent drawn = extentAt(std::max(size, 1LL));
    fit.width = drawn.width;
    fit.height = drawn.height;
    fit.fromTop = box.button && drawn.height > 2 * buttonDrop;
    fit.fits = fit.size >= box.smallest;
    if (!fit.fits) {
        const double line = [&] {
            layout.setFontSize(box.smallest);
            return layout.measure(0).height;
        }();
        fit.smallestHeight = extentAt(box.smallest).height;
        fit.lines = line > 0 ? int(fit.smallestHeight / line + 0.5) : 0;
    }
    return fit;
}

std::string units(double value)
{
    return std::to_string(int(std::ceil(value)));
}

}  // namespace

TipText layOutTipText(const std::string& text, const std::string& language, int designWidth, bool downloaded,
                      bool button)
{
    static std::mutex lock;
    static std::map<std::string, TipText> measured;
    const TipBox box = tipBox(designWidth, downloaded, button);
    // Design widths whose boxes and fonts are alike share their layouts.
    const std::string key = language + "/" + std::to_string(box.font) + "/" + units(box.width) + "/" +
                            units(box.height) + (box.button ? "/button/" : "/") + text;
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto it = measured.find(key);
        if (it != measured.end())
            return it->second;
    }
    const TipText fit = measure(text, language, box, tipBubbleFor(float(designWidth)).buttonTopDrop());
    std::lock_guard<std::mutex> hold(lock);
    return measured.emplace(key, fit).first->second;
}

std::vector<std::string> tipFitProblems(const std::string& file, const std::string& where,
                                        const lessonkit::Lesson& lesson, bool downloaded)
{
    std::vector<std::string> problems;
    for (size_t s = 0; s < lesson.steps.size(); ++s) {
        const lessonkit::Step& step = lesson.steps[s];
        // The closing screen has no target: the players show no bubble for it.
        if (step.closing || !step.hasTip || !step.hasTarget)
            continue;
        const bool button = step.target.kind == lessonkit::Target::Kind::TipButton;
        for (int l = 0; l < kLanguageCount; ++l) {
            const std::string& whole = step.tip[size_t(l)];
            const std::string text = whole.substr(0, whole.find("||"));
            if (text == "0" || text.empty())
                continue;
            std::string widths;
            TipText first;
            TipBox firstBox;
            for (const int designWidth : kDesignWidths) {
                const TipBox box = tipBox(designWidth, downloaded, button);
                const TipText fit = layOutTipText(text, kLanguageCodes[size_t(l)], designWidth, downloaded, button);
                if (!fit.fits) {
                    if (widths.empty()) {
                        first = fit;
                        firstBox = box;
                    }
                    widths += (widths.empty() ? "" : ", ") + std::to_string(designWidth);
                }
            }
            if (widths.empty())
                continue;
            const std::string label = file + ":" + std::to_string(step.line) + ": " + where + " step " +
                                      std::to_string(s + 1) + " (" + kLanguageCodes[size_t(l)] + "): ";
            problems.push_back(label + "the tip does not fit its bubble at design width " + widths + ": " +
                               std::to_string(first.lines) + " lines at the smallest font size " +
                               std::to_string(firstBox.smallest) + ", " + units(first.smallestHeight) +
                               " units high, room for " + units(firstBox.height) + (button ? " above the button" : ""));
        }
    }
    return problems;
}

namespace {

void checkTipFit(const Inputs& inputs, Problems& problems)
{
    host::Font font;
    if (!host::systemFont(tipBox(kDesignWidths[0], false, false).font, &font)) {
        problems.add("tip-fit: there is no system font to lay the tips out with");
        return;
    }
    try {
        for (const lessonkit::CourseOutline& course : lessonkit::readOutlines(inputs.sources + "/course")) {
            const std::string folder = std::string("lessons/") + lessonkit::courseInfo(course.number).lessonFolder + "/";
            for (const lessonkit::Chapter& chapter : course.chapters) {
                for (size_t n = 0; n < chapter.lessons.size(); ++n) {
                    const std::string file = folder + chapter.lessons[n].slug + ".lesson";
                    const lessonkit::Lesson lesson = lessonkit::readLesson(inputs.sources + "/" + file);
                    const int number = int(n) + 1;
                    const std::string where = "course " + std::to_string(course.number) + " chapter " +
                                              std::to_string(chapter.number) + " lesson " + std::to_string(number);
                    const bool downloaded = !lessonkit::isBuiltIn(course.number, chapter.number, number);
                    for (const std::string& line : tipFitProblems(file, where, lesson, downloaded))
                        problems.add(line);
                }
            }
        }
    } catch (const lessonkit::SourceError& e) {
        problems.add(e.what());
    }
}

const bool registered = registerCheck("tip-fit", checkTipFit);

}  // namespace
}  // namespace rescheck
