// The "tip-fit" check: every lesson step's explanation fits the players' tip
// bubble in every language, at every design width, laid out as the player's
// label lays it out (the system font at the player's tip size, wrapped at the
// label's width), and stays clear of the bubble's button on the steps that
// show one.
#include "TipFitCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Check.h"
#include "host/TextRenderer.h"
#include "lessonkit/Course.h"
#include "tutorials/player/TipBubble.h"

namespace rescheck {
namespace {

// The player's bubble at a design width, read from its table: the tip
// label's font and wrap width, the lowest of the four bubble images' label
// centres and the height of their body (the label is centred on its point;
// every body starts at the bubble's bottom), and the tip button's background
// relative to the label's left end and centre.
struct BubbleBox {
    double font = 0;
    double width = 0;
    double labelY = 0;
    double bodyHeight = 0;
    double buttonX = 0, buttonY = 0, buttonW = 0, buttonH = 0;
};

BubbleBox bubbleBox(int designWidth, bool downloaded)
{
    const TipBubbleRow& row = tipBubbleFor(static_cast<float>(designWidth));
    BubbleBox box;
    box.font = row.fontFor(downloaded);
    box.width = row.wrapWidth;
    box.labelY = row.label[0][1];
    for (const auto& label : row.label)
        box.labelY = std::min(box.labelY, double(label[1]));
    box.bodyHeight = row.art.bodyHeight;
    box.buttonX = row.buttonBackground[0];
    box.buttonY = row.buttonBackground[1];
    box.buttonW = row.art.buttonWidth;
    box.buttonH = row.art.buttonHeight;
    return box;
}

// The text keeps this share of the body's height clear above and below it,
// and this many units from the button.
constexpr double kInsetShare = 0.04;
constexpr double kButtonGap = 2;

struct Fit {
    int lines = 0;
    double height = 0;
    double room = 0;
    bool fits = true;
    bool clearOfButton = true;
};

// Lays the text out as the tip label does and draws it, to find whether any
// of its pixels fall on the button.
Fit measure(const std::string& text, const BubbleBox& box, bool button)
{
    Fit fit;
    // The label's font: the system font at the player's size (found once).
    static std::map<double, host::Font> fonts;
    auto found = fonts.find(box.font);
    if (found == fonts.end()) {
        host::Font font;
        if (!host::systemFont(box.font, &font))
            return fit;
        found = fonts.emplace(box.font, font).first;
    }
    const host::Font& font = found->second;
    host::TextLayout layout(text.c_str(), font, host::TextAlignment::LEFT);
    fit.height = std::ceil(layout.measure(box.width).height);
    const double inset = box.bodyHeight * kInsetShare;
    fit.room = 2 * (std::min(box.labelY, box.bodyHeight - box.labelY) - inset);
    fit.fits = fit.height <= fit.room;
    if (!fit.fits) {
        const double line = layout.measure(0).height;
        fit.lines = line > 0 ? int(fit.height / line + 0.5) : 0;
        layout.measure(box.width);  // the lines the label draws
    }
    // Only a text reaching down to the button's top can touch it.
    if (!button || fit.height <= 0 || fit.height / 2 < -(box.buttonY + box.buttonH) - kButtonGap)
        return fit;
    // The label's bitmap: its top row lies height / 2 above the label's centre.
    const int w = int(box.width);
    const int h = int(fit.height);
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4, 0);
    {
        host::TextBitmap bitmap(pixels.data(), w, h);
        bitmap.fillText(layout, 0, 0, box.width, host::TextColor{});
    }
    const int top = std::max(0, int(std::floor(h / 2.0 - (box.buttonY + box.buttonH) - kButtonGap)));
    const int bottom = std::min(h, int(std::ceil(h / 2.0 - box.buttonY + kButtonGap)));
    const int left = std::max(0, int(box.buttonX - kButtonGap));
    for (int y = top; y < bottom && fit.clearOfButton; ++y) {
        for (int x = left; x < w; ++x) {
            if (pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] != 0) {
                fit.clearOfButton = false;
                break;
            }
        }
    }
    return fit;
}

std::string units(double value)
{
    return std::to_string(int(std::ceil(value)));
}

}  // namespace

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
        for (int l = 0; l < lessonkit::kLanguageCount; ++l) {
            const std::string& whole = step.tip[size_t(l)];
            const std::string text = whole.substr(0, whole.find("||"));
            if (text == "0" || text.empty())
                continue;
            std::string widths;
            std::string buttonWidths;
            Fit first;
            // Design widths whose bubbles and fonts are alike measure once.
            std::map<std::string, Fit> measured;
            for (const int designWidth : kDesignWidths) {
                const BubbleBox box = bubbleBox(designWidth, downloaded);
                const std::string key = std::to_string(box.font) + "/" + units(box.width) + "/" + units(box.labelY) +
                                        "/" + units(box.bodyHeight) + "/" + units(box.buttonX) + "/" +
                                        units(box.buttonY) + "/" + units(box.buttonW) + "/" + units(box.buttonH);
                auto it = measured.find(key);
                if (it == measured.end())
                    it = measured.emplace(key, measure(text, box, button)).first;
                const Fit& fit = it->second;
                if (!fit.fits) {
                    if (widths.empty())
                        first = fit;
                    widths += (widths.empty() ? "" : ", ") + std::to_string(designWidth);
                } else if (!fit.clearOfButton) {
                    buttonWidths += (buttonWidths.empty() ? "" : ", ") + std::to_string(designWidth);
                }
            }
            const std::string label = file + ":" + std::to_string(step.line) + ": " + where + " step " +
                                      std::to_string(s + 1) + " (" + lessonkit::kLanguages[size_t(l)] + "): ";
            if (!widths.empty())
                problems.push_back(label + "the tip does not fit its bubble at design width " + widths + ": " +
                                   std::to_string(first.lines) + " lines, " + units(first.height) +
                                   " units high, room for " + units(first.room));
            if (!buttonWidths.empty())
                problems.push_back(label + "the tip runs into the bubble's button at design width " + buttonWidths);
        }
    }
    return problems;
}

namespace {

void checkTipFit(const Inputs& inputs, Problems& problems)
{
    host::Font font;
    if (!host::systemFont(bubbleBox(kDesignWidths[0], false).font, &font)) {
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
