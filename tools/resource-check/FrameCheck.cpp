// The "frames" check: every lesson of the package and the site shows on each
// step the picture its screen has.
// - A step whose animation lays numbered frames over its background and
//   leaves them shown ("frame" with "showWhenDone", the frames a resumed
//   canvas plays that way, "frameAppend", the progress of "m1l8_ani1") ends
//   on the step's background with the last frame laid over it (every frame,
//   in order, for "frameAppend"): that must be the step's own screenshot.
// - A picture the builder cuts from a step's screen (@frame, @ring, @crop,
//   @cover, the ring of "animation highlight") must be the one the step's
//   own screen gives: the lesson source's step screens are replayed as the
//   builder replays them, the step drawn again and the picture cut from it
//   as the builder cuts it, and compared with the frame the step's data
//   names for that key.
// A difference is named with the lesson, the step and the rectangle of the
// pixels that differ (design units, {x,y,w,h} from the bottom left).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "host/PropertyList.h"
#include "tools/lessonkit/Builder.h"
#include "tools/lessonkit/Course.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/LessonFiles.h"
#include "tools/sheetreader/SheetReader.h"

namespace rescheck {
namespace framecheck {

using host::PlistNode;
using lessonkit::Image;

// How far a channel of two pictures (weighted by its alpha) may differ: the
// sheet keeps translucent pixels (a ring's edge) a level or two off the
// picture cut again; a picture of other content differs by far more.
constexpr int kTolerance = 4;

// The pixels where two pictures differ, as a rectangle of rows and columns
// from the top left (empty when none does).
struct Region {
    int left = 0;
    int top = 0;
    int right = 0;  // one past
    int bottom = 0;
    bool empty() const { return right <= left; }
};

Region difference(const Image& a, const Image& b)
{
    Region r{a.width, a.height, 0, 0};
    const size_t rowBytes = size_t(a.width) * 4;
    for (int y = 0; y < a.height; ++y) {
        const unsigned char* rowA = &a.rgba[y * rowBytes];
        const unsigned char* rowB = &b.rgba[y * rowBytes];
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (int x = 0; x < a.width; ++x) {
            const unsigned char* p = rowA + x * 4;
            const unsigned char* q = rowB + x * 4;
            if (std::memcmp(p, q, 4) == 0)
                continue;
            bool differs = std::abs(p[3] - q[3]) > kTolerance;
            for (int c = 0; c < 3 && !differs; ++c)
                differs = std::abs(p[c] * p[3] - q[c] * q[3]) > kTolerance * 255;
            if (differs) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
        }
    }
    return r;
}

// The region as a place is written: {x,y,w,h} from the picture's bottom left.
std::string placeText(const Region& r, int height)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(height - r.bottom) + "," +
           std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top) + "}";
}

// Lays a frame over a picture as the players place a sprite frame: its
// lower left corner on the picture's.
void layOver(Image& picture, const Image& frame)
{
    const int dy = picture.height - frame.height;
    for (int y = std::max(0, -dy); y < frame.height && y + dy < picture.height; ++y)
        for (int x = 0; x < std::min(frame.width, picture.width); ++x) {
            const unsigned char* f = &frame.rgba[(size_t(y) * frame.width + x) * 4];
            unsigned char* p = &picture.rgba[(size_t(y + dy) * picture.width + x) * 4];
            if (f[3] == 0)
                continue;
            if (f[3] == 255) {
                std::memcpy(p, f, 4);
                continue;
            }
            // Straight alpha: the frame's colour weighted by its alpha, the
            // picture's by what is left of its own.
            const int fa = f[3] * 255;
            const int pa = p[3] * (255 - f[3]);
            const int a = fa + pa;
            for (int c = 0; c < 3; ++c)
                p[c] = (unsigned char)((f[c] * fa + p[c] * pa + a / 2) / a);
            p[3] = (unsigned char)((a + 127) / 255);
        }
}

std::string sizeText(const Image& image)
{
    return std::to_string(image.width) + " x " + std::to_string(image.height);
}

bool decode(const std::string& bytes, const std::string& name, Image* out)
{
    sheetreader::Texture texture;
    if (!sheetreader::decodeTexture(std::vector<unsigned char>(bytes.begin(), bytes.end()), name, texture) ||
        texture.rgba.empty())
        return false;
    out->width = texture.width;
    out->height = texture.height;
    out->rgba = std::move(texture.rgba);
    return true;
}

const PlistNode* entry(const PlistNode& data, const char* key, int step)
{
    const PlistNode* list = data.find(key);
    if (!list || list->kind != PlistNode::Kind::Array || step > int(list->children.size()))
        return nullptr;
    const PlistNode& e = list->children[size_t(step - 1)];
    return e.kind == PlistNode::Kind::Dictionary ? &e : nullptr;
}

// The frames an animation leaves shown over the step's background, in the
// order they are laid; `files` when they are image files, not sprite frames.
std::vector<std::string> framesLeftShown(const PlistNode& a, bool* files)
{
    *files = false;
    if (integerEntry(a, "count") < 1)
        return {};
    const std::string kind = textEntry(a, "aniType");
    const std::string prefix = textEntry(a, "imgPrefix");
    const long count = integerEntry(a, "imgCount");
    const auto numbered = [&](long n) { return prefix + std::to_string(n) + ".png"; };
    if (kind == "frameAppend") {
        std::vector<std::string> all;
        for (long n = 1; n <= count; ++n)
            all.push_back(numbered(n));
        return all;
    }
    if (kind == "m1l8_ani1")
        return {"progressBar13.png"};
    const bool resumed = kind == "resumeCanvas" || kind == "resumeLivePreview";
    if (resumed && (prefix.empty() || flagEntry(a, "isPng") ||
                    (flagEntry(a, "hasDragFrame") && integerEntry(a, "repeatTime") <= 0)))
        return {};
    if ((kind != "frame" && !resumed) || count < 1 || integerEntry(a, "repeatTime") < 1 ||
        !flagEntry(a, "showWhenDone"))
        return {};
    *files = flagEntry(a, "isPNG");
    return {numbered(flagEntry(a, "shouldReverse") ? 1 : count)};
}

// One lesson of the package or the site, checked against its source.
class LessonFrames {
public:
    LessonFrames(const std::string& file, const lessonkit::LessonPlace& place, const LessonFiles& files,
                 Problems& problems)
        : _file(file), _place(place), _files(files), _problems(problems)
    {
        const std::string base = "m" + std::to_string(place.chapter) + "l" + std::to_string(place.lesson);
        _label = place.builtIn() ? "data_" + base + ".plist"
                                 : lessonkit::packageName(place.course, place.chapter, place.lesson) + ".zip";
        _sheet = place.builtIn() ? "ani_" + base : "ani";
    }

    void run(const std::string& sourcePath)
    {
        std::string bytes;
        std::string error;
        if (!_files.read(_place.builtIn() ? _label : "data.plist", &bytes) ||
            !host::parsePropertyList(bytes.data(), bytes.size(), &_data, &error))
            return;  // the lessons check says why
        try {
            _lesson = lessonkit::readLesson(sourcePath);
            for (int s = 1; s <= int(_lesson.steps.size()); ++s) {
                if (const PlistNode* a = entry(_data, "animation", s)) {
                    lastFrames(s, *a);
                    cuts(s, *a);
                }
            }
        } catch (const lessonkit::SourceError& e) {
            _problems.add(e.what());
        }
    }

private:
    void problem(int step, const std::string& line)
    {
        _problems.add(_file + ":" + std::to_string(_lesson.steps[size_t(step - 1)].line) + ": step " +
                      std::to_string(step) + " (" + _label + "): " + line);
    }

    std::string screenshot(int step) const
    {
        return "menu" + std::to_string(_place.chapter) + "lesson" + std::to_string(_place.lesson) + "_" +
               std::to_string(step) + ".png";
    }

    // The picture the step starts from, as the players choose it.
    std::string background(int step) const
    {
        const PlistNode* combine = entry(_data, "hasCombine", step);
        const std::string back = combine ? textEntry(*combine, "backImage") : "0";
        if (back != "0")
            return back;
        if (step == 1 && _place.builtIn())
            return _place.chapter == 1 && _place.lesson == 1 ? "menu1lesson1_1.png" : "menu1lesson2_1.png";
        return screenshot(step);
    }

    bool file(const std::string& name, Image* out) const
    {
        std::string bytes;
        return _files.read(name, &bytes) && decode(bytes, name, out);
    }

    // A sprite frame of the lesson's sheet at its untrimmed size; false when
    // the sheet lacks it (the lessons check names what is missing).
    bool frame(const std::string& name, Image* out)
    {
        if (!_sheetRead) {
            _sheetRead = true;
            std::string list;
            std::string texture;
            if (_files.read(_sheet + ".plist", &list) && _files.read(_sheet + ".png", &texture)) {
                sheetreader::parseFrameList(std::vector<unsigned char>(list.begin(), list.end()), _sheet + ".plist",
                                            _frameList);
                sheetreader::decodeTexture(std::vector<unsigned char>(texture.begin(), texture.end()), _sheet + ".png",
                                           _texture);
            }
        }
        const sheetreader::Frame* f = _frameList.find(name);
        if (!f)
            return false;
        out->rgba = sheetreader::framePixels(_texture, *f);
        out->width = f->sourceWidth;
        out->height = f->sourceHeight;
        return !out->rgba.empty();
    }

    // The step's background with the frames its animation leaves shown laid
    // over it, against its screenshot.
    void lastFrames(int step, const PlistNode& a)
    {
        bool files = false;
        const std::vector<std::string> names = framesLeftShown(a, &files);
        if (names.empty())
            return;
        const std::string back = background(step);
        Image picture;
        Image shot;
        if (!file(back, &picture) || !file(screenshot(step), &shot))
            return;
        if (picture.width != shot.width || picture.height != shot.height) {
            problem(step, "its screenshot " + screenshot(step) + " is " + sizeText(shot) + " but the background " +
                              back + " its animation plays over is " + sizeText(picture));
            return;
        }
        for (const std::string& name : names) {
            Image f;
            if (!(files ? file(name, &f) : frame(name, &f)))
                return;
            layOver(picture, f);
        }
        const Region r = difference(picture, shot);
        if (!r.empty())
            problem(step, "the last frame of its animation (" + inQuotes(names.back()) + ") over " + back +
                              " differs from the screenshot " + screenshot(step) + " in " + placeText(r, shot.height));
    }

    // A picture cut from the step's screen: the value as written, the key
    // of the step's dictionary it went to and its place in a list (-1: none).
    struct Cut {
        std::string key;
        int item = -1;
        std::string helper;  // "frame", "ring", "crop", "cover"
        std::string argument;
        std::string written;
        int line = 0;
    };

    static void addCut(std::vector<Cut>& cuts, const std::string& key, int item, const std::string& value, int line)
    {
        const size_t open = value.find('(');
        if (value.empty() || value[0] != '@' || open == std::string::npos || value.back() != ')')
            return;
        const std::string helper = value.substr(1, open - 1);
        if (helper != "frame" && helper != "ring" && helper != "crop" && helper != "cover")
            return;
        cuts.push_back({key, item, helper, value.substr(open + 1, value.size() - open - 2), value, line});
    }

    void cuts(int step, const PlistNode& dict)
    {
        const lessonkit::Step& source = _lesson.steps[size_t(step - 1)];
        // The entries as the builder puts them: the animation's, then the
        // options (a later key replaces an earlier one).
        std::map<std::string, const lessonkit::AnimationEntry*> entries;
        if (source.hasAnimation)
            for (const lessonkit::AnimationEntry& e : source.animation.entries)
                entries[e.key] = &e;
        for (const lessonkit::AnimationEntry& e : source.options)
            entries[e.key] = &e;
        std::vector<Cut> cuts;
        for (const auto& [key, e] : entries) {
            if (!e->value.empty() && e->value[0] == '[') {
                const std::vector<std::string> items = lessonkit::listItems(e->value);
                for (size_t i = 0; i < items.size(); ++i)
                    addCut(cuts, key, int(i), items[i], e->line);
            } else {
                addCut(cuts, key, -1, e->value, e->line);
            }
        }
        if (source.hasAnimation && source.animation.kind == "highlight")
            cuts.push_back({"image", -1, "ring", source.animation.argument, "highlight " + source.animation.argument,
                            source.animation.line});
        if (cuts.empty())
            return;
        if (_inputs.empty())
            _inputs = lessonkit::stepScreens(_lesson);
        const lessonkit::ScreenInput& input = _inputs[size_t(step - 1)];
        lessonkit::ElementMap map;
        const Image screen = lessonkit::renderScreen(input, &map);
        for (const Cut& c : cuts) {
            const PlistNode* value = dict.find(c.key);
            if (value && c.item >= 0)
                value = value->kind == PlistNode::Kind::Array && c.item < int(value->children.size())
                            ? &value->children[size_t(c.item)]
                            : nullptr;
            Image packaged;
            if (!value || value->kind != PlistNode::Kind::String || !frame(value->text, &packaged))
                continue;  // the lessons check names a missing frame
            const Image expected = cutFrom(c, input, screen, map);
            const std::string what = inQuotes(c.key) + (c.item >= 0 ? " item " + std::to_string(c.item + 1) : "") +
                                     " (" + c.written + ") is the frame " + inQuotes(value->text);
            if (packaged.width != expected.width || packaged.height != expected.height) {
                problem(step, what + ", " + sizeText(packaged) + "; the picture cut from the step's screen is " +
                                  sizeText(expected));
                continue;
            }
            const Region r = difference(packaged, expected);
            if (!r.empty()) {
                const bool whole =
                    expected.width == lessonkit::kDesignWidth && expected.height == lessonkit::kDesignHeight;
                problem(step, what + ", which differs from the picture cut from the step's screen in " +
                                  placeText(r, expected.height) + (whole ? "" : " of the picture"));
            }
        }
    }

    // The picture as the builder cuts it from the step's screen.
    Image cutFrom(const Cut& c, const lessonkit::ScreenInput& input, const Image& screen,
                  const lessonkit::ElementMap& map) const
    {
        const lessonkit::CutArgument cut = lessonkit::cutArgument(c.argument);
        lessonkit::Rect r;
        std::string error;
        if (!lessonkit::findPlace(map, cut.place, &r, &error))
            lessonkit::fail(_file, c.line, "the step's screen has no place " + inQuotes(cut.place));
        return lessonkit::cutPicture(c.helper, input, screen, r, map.shape(cut.place), cut.change, c.line);
    }

    std::string _file;
    lessonkit::LessonPlace _place;
    const LessonFiles& _files;
    Problems& _problems;
    std::string _label;
    std::string _sheet;
    PlistNode _data;
    lessonkit::Lesson _lesson;
    std::vector<lessonkit::ScreenInput> _inputs;
    bool _sheetRead = false;
    sheetreader::FrameList _frameList;
    sheetreader::Texture _texture;
};

void checkFrames(const Inputs& inputs, Problems& problems)
{
    forEachLesson(inputs, problems,
                  [&inputs](const std::string& file, const lessonkit::LessonPlace& place, const LessonFiles& files,
                            Problems& found) { LessonFrames(file, place, files, found).run(inputs.sources + "/" + file); });
}

const bool registered = registerCheck("frames", checkFrames);

}  // namespace framecheck
}  // namespace rescheck
