// The "tips" check: on every step of every lesson of the package and the
// site, at every design size and in every language, the tip bubble stands
// where the player puts it (app/tutorials/player/TipPlacement.h, the
// player's own code) and all of it can be seen: the bubble, its text as the
// player lays it out, and the tip button where the step shows one lie inside
// the visible screen and clear of the player's bars. No bubble, moved or
// not, may cover the point of a marker the step shows (its stars, its bar,
// its key caps: StepMarkers.h, the players' own rule), as the sheet draws
// the bubble. The players' model of each bubble image must agree with the
// sheet's pixels.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "core/AppDelegate.h"
#include "core/Global.h"
#include "core/InterfaceLanguages.h"
#include "core/shell/SceneSheets.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "tools/lessonkit/Course.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/LessonFiles.h"
#include "tools/resource-check/TipFitCheck.h"
#include "tools/resource-check/TipsCheck.h"
#include "tools/sheetreader/SheetReader.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/player/TipPlacement.h"
#include "tutorials/steps/LessonData.h"

namespace rescheck {
namespace tipscheck {

// The design sizes the application lays its screens out for: the phones,
// then the tablets.
const gx::Size kDesignSizes[] = {{1334, 750},  {1792, 828},  {2208, 1242}, {2436, 1125}, {2532, 1170},
                                 {2688, 1242}, {2048, 1536}, {2224, 1668}, {2266, 1488}, {2388, 1668}};

// The four bubble images of one sheet size: their pixels.
struct Bubbles {
    sheetreader::Texture texture;
    sheetreader::Frame frames[4];
    std::vector<unsigned char> pixels[4];

    // The alpha of image `image` at a point of it (units from its bottom
    // left); 0 outside it.
    int alphaAt(int image, gx::Vec2 point) const
    {
        const sheetreader::Frame& f = frames[image];
        const int x = static_cast<int>(point.x);
        const int y = f.sourceHeight - 1 - static_cast<int>(point.y);
        if (point.x < 0 || point.y < 0 || x >= f.sourceWidth || y < 0 || pixels[image].empty())
            return 0;
        return pixels[image][(size_t(y) * size_t(f.sourceWidth) + size_t(x)) * 4 + 3];
    }
};

// The players keep a bubble off the targets by a model of its drawn pixels
// (TipBubble.h): it must agree with the sheet, pixel by pixel, but for the
// blended edge (alpha from 64 to 191).
void modelAgrees(const std::string& sheet, const TipBubbleArt& art, int image, const Bubbles& b, Problems& problems)
{
    const sheetreader::Frame& f = b.frames[image];
    int drawnOutside = 0, clearInside = 0;
    gx::Vec2 first;
    for (int y = 0; y < f.sourceHeight; ++y) {
        for (int x = 0; x < f.sourceWidth; ++x) {
            const gx::Vec2 centre(float(x) + 0.5f, float(y) + 0.5f);
            const int alpha = b.alphaAt(image, centre);
            const bool inModel = tipBubbleTouches(art, image, gx::Vec2::ZERO, gx::Rect(centre, gx::Size::ZERO));
            if ((alpha >= 192 && !inModel) || (alpha < 64 && inModel)) {
                if (drawnOutside + clearInside == 0)
                    first = centre;
                (inModel ? clearInside : drawnOutside)++;
            }
        }
    }
    if (drawnOutside + clearInside > 0)
        problems.add("tips: the sheet " + sheet + "'s " + tipImageName(image) + " differs from the players' model of it: " +
                     std::to_string(drawnOutside) + " pixels drawn outside it, " + std::to_string(clearInside) +
                     " clear inside it, the first at {" + std::to_string(int(first.x)) + "," +
                     std::to_string(int(first.y)) + "}");
}

// The bubbles of the player's sheet for each size (by the sheet's suffix);
// false, with a problem, when a sheet lacks them.
bool readBubbles(const Inputs& inputs, std::map<std::string, Bubbles>* all, Problems& problems)
{
    for (const gx::Size& size : kDesignSizes) {
        const std::string sheet = SceneSheets::sized("SceanView", size.width);
        if (all->count(sheet))
            continue;
        Bubbles& b = (*all)[sheet];
        sheetreader::FrameList list;
        std::string error;
        if (!sheetreader::readFrameList(inputs.package + "/" + sheet + ".pv.plist", list, &error) ||
            !sheetreader::readTexture(inputs.package + "/" + sheet + ".pvr.gxz", b.texture, &error)) {
            problems.add("tips: " + error);
            return false;
        }
        for (int image = 0; image < 4; ++image) {
            const sheetreader::Frame* frame = list.find(tipImageName(image));
            if (!frame) {
                problems.add("tips: the sheet " + sheet + " has no frame " + inQuotes(tipImageName(image)));
                return false;
            }
            b.frames[image] = *frame;
            const TipBubbleShape& shape = tipBubbleFor(size.width).art.shapes[image];
            if (frame->sourceWidth != int(shape.width) || frame->sourceHeight != int(shape.height)) {
                problems.add("tips: the sheet " + sheet + "'s " + tipImageName(image) + " is " +
                             std::to_string(frame->sourceWidth) + " x " + std::to_string(frame->sourceHeight) +
                             ", but the players place it as " + std::to_string(int(shape.width)) + " x " +
                             std::to_string(int(shape.height)));
                return false;
            }
            b.pixels[image] = sheetreader::framePixels(b.texture, *frame);
            modelAgrees(sheet, tipBubbleFor(size.width).art, image, b, problems);
        }
    }
    return true;
}

std::string rectText(const gx::Rect& r)
{
    return "{" + std::to_string(int(std::floor(r.getMinX()))) + "," + std::to_string(int(std::floor(r.getMinY()))) +
           "," + std::to_string(int(std::ceil(r.size.width))) + "," + std::to_string(int(std::ceil(r.size.height))) +
           "}";
}

// What a marker is, in a problem's words.
std::string markerText(const StepMarker& marker, const std::vector<StepMarker>& all)
{
    const std::string n = std::to_string(marker.index + 1);
    switch (marker.kind) {
    case StepMarker::Kind::Key:
        return "key cap " + n;
    case StepMarker::Kind::Bar:
        return "the bar";
    case StepMarker::Kind::Star:
        break;
    }
    const auto stars = std::count_if(all.begin(), all.end(),
                                     [](const StepMarker& m) { return m.kind == StepMarker::Kind::Star; });
    return stars > 1 ? "star " + n + " of the stroke" : "the star to tap";
}

std::vector<std::string> texts(const gx::ValueMap& data, const char* key)
{
    std::vector<std::string> out;
    const auto it = data.find(key);
    if (it == data.end() || it->second.getType() != gx::Value::Type::VECTOR)
        return out;
    for (const gx::Value& v : it->second.asValueVector())
        out.push_back(v.getType() == gx::Value::Type::STRING ? v.asString() : std::string());
    return out;
}

}  // namespace tipscheck

std::vector<std::string> tipProblems(const TipScreen& screen, const TipRequest& request, const TipPlace& tip,
                                     bool button, const std::string& text, const std::string& language,
                                     const BubbleAlpha& alpha)
{
    using tipscheck::rectText;
    std::vector<std::string> lines;
    const gx::Rect room = tipRoom(screen);
    const std::string where = " in the screen's visible part " + rectText(room);
    if (!liesInside(tip.bubble, room))
        lines.push_back("the tip's bubble " + rectText(tip.bubble) + " (" + tip.choice.name() + ") does not lie" + where);
    if (button && !liesInside(tip.button, room))
        lines.push_back("the tip's button " + rectText(tip.button) + " does not lie" + where);
    const TipText laid = layOutTipText(text, language, int(screen.visible.width), screen.downloaded, button);
    const gx::Rect textRect = tipTextRect(tip.box, gx::Size(float(laid.width), float(laid.height)), laid.fromTop);
    if (!liesInside(textRect, room))
        lines.push_back("the tip's text " + rectText(textRect) + " does not lie" + where);
    for (const StepMarker& m : request.markers)
        if (alpha(tip.choice.image, m.point - tip.bubble.origin) >= 128)
            lines.push_back("the tip's bubble " + rectText(tip.bubble) + " (" + tip.choice.name() + ") covers {" +
                            std::to_string(int(m.point.x)) + "," + std::to_string(int(m.point.y)) + "}, " +
                            tipscheck::markerText(m, request.markers) + ", which the step shows the learner");
    return lines;
}

namespace tipscheck {

// One lesson: the problems of each step and size, with the languages each
// one is found in.
class LessonTips {
public:
    LessonTips(const std::string& file, const lessonkit::LessonPlace& place, const LessonFiles& files,
               const std::map<std::string, Bubbles>& bubbles, Problems& problems)
        : _file(file), _place(place), _files(files), _bubbles(bubbles), _problems(problems)
    {}

    void run(const std::string& sourcePath)
    {
        const std::string name = _place.builtIn() ? "data_m" + std::to_string(_place.chapter) + "l" +
                                                        std::to_string(_place.lesson) + ".plist"
                                                  : std::string("data.plist");
        std::string bytes;
        if (!_files.read(name, &bytes))
            return;  // the lessons check says why
        const gx::ValueMap data = gx::FileUtils::getInstance()->getValueMapFromData(bytes.data(), int(bytes.size()));
        const auto locations = data.find("location");
        const auto animations = data.find("animation");
        const auto widths = data.find("width");
        if (locations == data.end() || animations == data.end() ||
            locations->second.getType() != gx::Value::Type::VECTOR ||
            animations->second.getType() != gx::Value::Type::VECTOR)
            return;
        std::vector<std::string> tips[kLanguageCount];
        for (int l = 0; l < kLanguageCount; ++l)
            tips[l] = texts(data, LessonData::tipKey(kLanguageCodes[l]).c_str());
        try {
            _lesson = lessonkit::readLesson(sourcePath);
        } catch (const lessonkit::SourceError& e) {
            _problems.add(e.what());
            return;
        }
        const gx::ValueVector none;
        const LessonSteps steps{locations->second.asValueVector(), animations->second.asValueVector(),
                                widths != data.end() && widths->second.getType() == gx::Value::Type::VECTOR
                                    ? widths->second.asValueVector()
                                    : none};
        const int count = int(steps.locations.size());
        // The last step is the closing screen: the players show no tip there.
        for (int s = 1; s < count && s <= int(steps.animations.size()) && s <= int(_lesson.steps.size()); ++s)
            for (const gx::Size& size : kDesignSizes)
                checkStep(s, count, steps, size, tips);
    }

private:
    void checkStep(int step, int count, const LessonSteps& steps, const gx::Size& size,
                   const std::vector<std::string> (&tips)[kLanguageCount])
    {
        const bool downloaded = !_place.builtIn();
        const TipScreen screen = TipScreen::of(_place.course, _place.chapter, _place.lesson, downloaded, size);
        TipRequest request;
        if (!tipRequestFor(screen, steps, step, &request) || request.placement > 4)
            return;
        const gx::Vec2 target = adjustedTipTarget(screen.course, request.isTip, request.anchor);
        // Played by hand, a step that only explains carries the button unless
        // it is the lesson's last.
        const bool button = request.isTip && step < count;
        const Bubbles& bubbles = _bubbles.at(SceneSheets::sized("SceanView", size.width));
        const TipPlace tip = placeTip(screen, target, request.keyStep, request.placement, button, request.markers);
        const std::string at = " at " + std::to_string(int(size.width)) + " x " + std::to_string(int(size.height));

        // What each language shows, and the languages that show each problem.
        std::map<std::string, std::vector<std::string>> found;
        std::vector<std::string> order;
        const auto note = [&](const std::string& line, const char* language) {
            if (!found.count(line))
                order.push_back(line);
            found[line].push_back(language);
        };
        const BubbleAlpha alpha = [&bubbles](int image, gx::Vec2 point) { return bubbles.alphaAt(image, point); };
        for (int l = 0; l < kLanguageCount; ++l) {
            const std::vector<std::string>& all = tips[l];
            const std::string text =
                step <= int(all.size()) ? Global::stripSpeechHints(all[size_t(step - 1)]) : std::string("0");
            if (text == "0" || text.empty())
                continue;  // no bubble
            for (const std::string& line : tipProblems(screen, request, tip, button, text, kLanguageCodes[l], alpha))
                note(line, kLanguageCodes[l]);
        }
        const lessonkit::Step& source = _lesson.steps[size_t(step - 1)];
        for (const std::string& line : order) {
            const std::vector<std::string>& languages = found[line];
            std::string list;
            if (int(languages.size()) == kLanguageCount)
                list = "every language";
            else
                for (const std::string& language : languages)
                    list += (list.empty() ? "" : ", ") + language;
            _problems.add(_file + ":" + std::to_string(source.line) + ": step " + std::to_string(step) + at + " (" +
                          list + "): " + line);
        }
    }

    std::string _file;
    lessonkit::LessonPlace _place;
    const LessonFiles& _files;
    const std::map<std::string, Bubbles>& _bubbles;
    Problems& _problems;
    lessonkit::Lesson _lesson;
};

void checkTips(const Inputs& inputs, Problems& problems)
{
    for (const gx::Size& size : kDesignSizes) {
        const gx::Size chosen = AppDelegate::designResolutionFor(size.width, size.height, nullptr);
        if (!chosen.equals(size))
            problems.add("tips: the design size " + std::to_string(int(size.width)) + " x " +
                         std::to_string(int(size.height)) + " is not one the application lays out");
    }
    std::map<std::string, Bubbles> bubbles;
    if (!readBubbles(inputs, &bubbles, problems))
        return;
    gx::FileUtils::getInstance();  // made once, before the lessons' threads
    forEachLesson(inputs, problems,
                  [&inputs, &bubbles](const std::string& file, const lessonkit::LessonPlace& place,
                                      const LessonFiles& files, Problems& found) {
                      LessonTips(file, place, files, bubbles, found).run(inputs.sources + "/" + file);
                  });
}

const bool registered = registerCheck("tips", checkTips);

}  // namespace tipscheck
}  // namespace rescheck
