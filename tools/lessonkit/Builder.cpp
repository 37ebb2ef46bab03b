/*
 * Turns lesson sources into the files the players load: step data, screenshots, packed frame
 * sheets, zip packages, preview pictures and config.plist. buildAll reads the course outlines,
 * makes one job for each lesson and runs the jobs on worker threads; a job reads its lesson and
 * gives it to a LessonBuilder. There stepScreens replays the steps into one full screen state per
 * step, all the screens are rendered, and only then are targets and animations worked out from the
 * pictures and their element maps. Pictures the animations ask for gather in a list that is packed
 * into a sheet at the end. A job keeps its failure as text, and buildAll throws the first one in
 * outline order after the threads have joined.
 */
#include "tools/lessonkit/Builder.h"

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "host/PropertyList.h"
#include "tools/sheetpack/SheetPacker.h"

namespace fs = std::filesystem;

namespace lessonkit {

namespace {

using host::PlistNode;

// keys and children run in parallel: keys[i] names children[i]. A key already there has its value
// replaced in place, so no key appears twice, and a later put overrides an earlier one.
// buildAnimation relies on this to let the lesson's own entries win over an animation's defaults.
void put(PlistNode& dict, const std::string& key, PlistNode value)
{
    for (size_t i = 0; i < dict.keys.size(); ++i)
        if (dict.keys[i] == key) {
            dict.children[i] = std::move(value);
            return;
        }
    dict.keys.push_back(key);
    dict.children.push_back(std::move(value));
}

const PlistNode* lookup(const PlistNode& dict, const std::string& key)
{
    return dict.find(key);
}

std::string serialize(const PlistNode& root)
{
    std::string xml;
    std::string error;
    if (!host::serializePropertyList(root, host::PlistFormat::Xml, &xml, &error))
        throw SourceError("cannot write a property list: " + error);
    return xml;
}

// lround rounds halves away from zero, so (10.5, 20.2) becomes "{11,20}". The caller must already
// have turned y to count from the bottom.
std::string pointText(double x, double y)
{
    return "{" + std::to_string(long(std::lround(x))) + "," + std::to_string(long(std::lround(y))) + "}";
}

std::string trimmed(std::string s)
{
    // For a string of nothing but spaces find_first_not_of gives npos, and the erase then empties
    // the whole string. Tabs are kept.
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool isInteger(const std::string& s)
{
    if (s.empty())
        return false;
    // One leading minus is allowed, but a minus alone is not a number. A leading plus makes the
    // value a string.
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

bool isReal(const std::string& s)
{
    // strtod alone would also take "nan", "inf", "1e5" and "0x10". The two character checks rule
    // these out, so such words stay strings, while "-1.5" passes. Whole numbers pass too, which is
    // why value() tries isInteger first.
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0' && s.find_first_of("0123456789") != std::string::npos &&
           s.find_first_not_of("-.0123456789") == std::string::npos;
}

// A flag of the step data as the players read it: false when missing, and
// for false, 0, "0" and "false".
bool isSet(const PlistNode* flag)
{
    if (!flag)
        return false;
    switch (flag->kind) {
    case PlistNode::Kind::Boolean:
        return flag->boolean;
    case PlistNode::Kind::Integer:
        return flag->integer != 0;
    case PlistNode::Kind::Real:
        return flag->real != 0;
    case PlistNode::Kind::String:
        // Every other string counts as set, the empty one included.
        return flag->text != "0" && flag->text != "false";
    default:
        return false;
    }
}

// Everything one lesson's build keeps while it works.
class LessonBuilder {
public:
    LessonBuilder(const Lesson& lesson, const LessonPlace& place, const std::string& folder)
        : _lesson(lesson), _place(place), _folder(folder)
    {
        char base[48];
        std::snprintf(base, sizeof base, "m%dl%d", place.chapter, place.lesson);
        _base = base;
        // Chapter 2, lesson 3 gives "m2l3_" in course 1 and "c2m2l3_" in course 2, so lessons at
        // the same place in two courses do not share frame names.
        _framePrefix = place.course == 1 ? _base + "_" : "c" + std::to_string(place.course) + _base + "_";
    }

    // The order matters. The screens come first because targets and animations look things up in
    // _screens; the sheet comes last because every step may still add frames to it. _step is set
    // for each step before anything that resolves a place, since the helpers read it rather than
    // take it as an argument.
    LessonOutput build()
    {
        screens();
        PlistNode data = PlistNode::makeDictionary();
        PlistNode locations = PlistNode::makeArray();
        PlistNode widths = PlistNode::makeArray();
        PlistNode audios = PlistNode::makeArray();
        std::vector<PlistNode> tips(kLanguageCount, PlistNode::makeArray());
        PlistNode animations = PlistNode::makeArray();
        PlistNode combines = PlistNode::makeArray();
        bool frameAnimations = false;
        for (size_t i = 0; i < _lesson.steps.size(); ++i) {
            const Step& step = _lesson.steps[i];
            _step = int(i + 1);
            PlistNode location = PlistNode::makeArray();
            int width = 20;
            resolveTarget(step, location, &width);
            locations.children.push_back(std::move(location));
            widths.children.push_back(PlistNode::makeInteger(width));
            audios.children.push_back(PlistNode::makeInteger(step.audio));
            // The arrays of the step data are read by step index, so a step without a tip still
            // adds an entry, "0", in every language.
            for (int l = 0; l < kLanguageCount; ++l)
                tips[l].children.push_back(PlistNode::makeString(step.hasTip ? step.tip[l] : "0"));
            // Starts as the step's own screenshot. buildAnimation may put another name here when
            // the animation has to play over an earlier or a specially made picture.
            std::string background = screenshotName(_step);
            PlistNode animation = buildAnimation(step, &background);
            // A positive count without isPng set to true marks an animation that plays from a
            // sheet. The lesson then gets a sheet of its own even if no step added a frame.
            if (const PlistNode* count = lookup(animation, "count")) {
                const PlistNode* png = lookup(animation, "isPng");
                if (count->integer > 0 && !(png && png->kind == PlistNode::Kind::Boolean && png->boolean))
                    frameAnimations = true;
            }
            animations.children.push_back(std::move(animation));
            PlistNode combine = PlistNode::makeDictionary();
            // "0" stands for the picture the player picks by itself, so a name is written only
            // when it differs. Step 1 of built-in lesson 3 of chapter 2 would default to
            // "menu1lesson2_1.png" and therefore names its own "menu2lesson3_1.png".
            put(combine, "backImage", PlistNode::makeString(background == defaultScreenshot(_step) ? "0" : background));
            put(combine, "frontImage", PlistNode::makeString("0"));
            combines.children.push_back(std::move(combine));
        }
        put(data, "location", std::move(locations));
        put(data, "width", std::move(widths));
        put(data, "audio", std::move(audios));
        // The first language uses the bare key "tip"; the others add their language code to it.
        for (int l = 0; l < kLanguageCount; ++l)
            put(data, l == 0 ? std::string("tip") : std::string("tip-") + kLanguageCodes[l], std::move(tips[l]));
        put(data, "animation", std::move(animations));
        put(data, "hasCombine", std::move(combines));

        const bool builtIn = _place.builtIn();
        // Built-in lessons are all written to one package folder, so their file names carry the
        // chapter and lesson. A downloaded lesson is built in a folder of its own and can use
        // fixed names.
        const std::string dataName = builtIn ? "data_" + _base + ".plist" : "data.plist";
        write(dataName, serialize(data));
        if (frameAnimations || !_frames.empty())
            writeSheet(builtIn ? "ani_" + _base : "ani");
        LessonOutput out;
        out.files = _written;
        // previewStep counts from 1, and 0 or less chooses the last step.
        const int previewStep = _lesson.previewStep > 0 ? _lesson.previewStep : int(_lesson.steps.size());
        out.preview = _screens[size_t(previewStep - 1)].image;
        return out;
    }

private:
    // The input is kept next to the picture made from it because vary, run and withoutElement copy
    // it, change a key or two and render again. The map gives the places of the elements in
    // exactly this picture.
    struct StepScreen {
        ScreenInput input;
        Image image;
        ElementMap map;
    };

    [[noreturn]] void failAt(int line, const std::string& message) const { fail(_lesson.file, line, message); }

    // -- screens ------------------------------------------------------------

    void screens()
    {
        // stepScreens returns one input for each step in order, so the same index serves inputs,
        // steps and _screens. Index 0 is step 1, hence the "_step - 1" throughout this class.
        std::vector<ScreenInput> inputs = stepScreens(_lesson);
        for (size_t i = 0; i < inputs.size(); ++i) {
            StepScreen s;
            s.input = std::move(inputs[i]);
            s.image = render(s.input, &s.map, _lesson.steps[i].line);
            _screens.push_back(std::move(s));
            writePngFile(screenshotName(int(i + 1)), _screens.back().image);
        }
    }

    // renderScreen does not know where in the source its input came from, so its error is thrown
    // again here with the lesson file and the line of the step or animation that asked for the
    // picture.
    Image render(const ScreenInput& input, ElementMap* map, int line) const
    {
        try {
            return renderScreen(input, map);
        } catch (const SourceError& e) {
            failAt(line, e.what());
        }
    }

    // Draws a screen and cuts out one of its elements as a cut helper does:
    // on a transparent picture of the screen's size ("frame"), or alone at
    // its own size ("crop"); also gives the element's place.
    Image renderElement(const ScreenInput& input, const std::string& element, int line, Rect* where = nullptr,
                        const std::string& helper = "frame") const
    {
        ElementMap map;
        const Image image = render(input, &map, line);
        Rect r;
        if (!map.find(element, &r))
            failAt(line, "the screen has no element \"" + element + "\"");
        if (where)
            *where = r;
        // The empty change means the screen is not altered. A crop may still be rendered once
        // more, to leave out the island drawn over a device's screen.
        return cutPicture(helper, input, image, r, map.shape(element), "", line);
    }

    std::string screenshotName(int step) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "menu%dlesson%d_%d.png", _place.chapter, _place.lesson, step);
        return name;
    }

    // The screenshot a player shows when the step's "backImage" is "0".
    std::string defaultScreenshot(int step) const
    {
        // The first step of a built-in lesson falls back to a shared picture: one for the very
        // first lesson of all, another for the rest. Each other step falls back to its own
        // screenshot.
        if (step == 1 && _place.builtIn())
            return _place.chapter == 1 && _place.lesson == 1 ? "menu1lesson1_1.png" : "menu1lesson2_1.png";
        return screenshotName(step);
    }

    // -- targets ------------------------------------------------------------

    Rect find(const Ref& ref, int step) const
    {
        // step counts from 1. The place is looked up on that step's screen as rendered, so an
        // element which is closed or hidden there is not found.
        const ElementMap& map = _screens[size_t(step - 1)].map;
        Rect r;
        std::string error;
        if (findPlace(map, ref.text, &r, &error))
            return r;
        // findPlace fills error only for a malformed or outlying {x,y} place. An empty error here
        // means that the name is unknown on this screen.
        if (!error.empty())
            failAt(ref.line, error);
        // Name the elements of the same kind, to help the writer.
        const std::string kind = ref.text.substr(0, ref.text.find_first_of(":."));
        std::string known;
        int shown = 0;
        // For a mistyped "toolbar.rum" the kind is "toolbar", so the message lists names such as
        // toolbar.run. The list stops at 24 names to keep the message readable for screens with
        // many lines.
        for (const std::string& n : map.names()) {
            if (n.compare(0, kind.size(), kind) != 0 || shown >= 24)
                continue;
            known += (known.empty() ? "" : ", ") + n;
            ++shown;
        }
        failAt(ref.line, "step " + std::to_string(step) + "'s screen has no element \"" + ref.text + "\"" +
                             (known.empty() ? "" : " (it has " + known + ")"));
    }

    std::string centre(const Ref& ref, int step) const
    {
        // Element maps measure y down from the top, while the points written for the players count
        // from the bottom. On the 750 high screen an element centred at (100, 50) gives
        // "{100,700}".
        const Rect r = find(ref, step);
        return pointText(r.centerX(), kDesignHeight - r.centerY());
    }

    void resolveTarget(const Step& step, PlistNode& location, int* width) const
    {
        *width = 20;
        // A step that waits for no particular place gets the centre of the 1334 x 750 screen.
        if (step.closing || !step.hasTarget) {
            location.children.push_back(PlistNode::makeString("{667,375}"));
            return;
        }
        const Target& t = step.target;
        // The form of the location array depends on the kind: key names for Keys, the word
        // "double" or "long" followed by one point for those two, and otherwise one point for each
        // place. The marker word has to come before its point.
        switch (t.kind) {
        case Target::Kind::Keys:
            for (const std::string& k : t.keys)
                location.children.push_back(PlistNode::makeString(k));
            return;
        case Target::Kind::Double:
        case Target::Kind::Long:
            location.children.push_back(PlistNode::makeString(t.kind == Target::Kind::Double ? "double" : "long"));
            location.children.push_back(PlistNode::makeString(centre(t.places[0], _step)));
            return;
        default:
            break;
        }
        for (const Ref& r : t.places)
            location.children.push_back(PlistNode::makeString(centre(r, _step)));
        // The width comes from the first place alone and is at least 21, so it always differs from
        // the 20 that other targets carry. A bar 12 wide gives 21, one 300.4 wide gives 300.
        if (t.bar) {
            const Rect r = find(t.places[0], _step);
            *width = std::max(21, int(std::lround(r.w)));
        }
    }

    // -- animations -----------------------------------------------------------

    PlistNode value(const AnimationEntry& e)
    {
        // The way a value is written decides its type, tried in this order: flag, whole number,
        // real number, list, quoted string, helper or plain text. The order counts, since "5"
        // would also pass as a real.
        const std::string& v = e.value;
        if (v == "true" || v == "false")
            return PlistNode::makeBoolean(v == "true");
        if (isInteger(v))
            return PlistNode::makeInteger(std::atoll(v.c_str()));
        if (isReal(v))
            return PlistNode::makeReal(std::atof(v.c_str()));
        if (!v.empty() && v[0] == '[') {
            if (v.back() != ']')
                failAt(e.line, "a list is written [a, b, c]");
            // List items stay strings even when they look like numbers, and each may be a helper:
            // [1, @point(menu)] gives "1" and the text of a point.
            PlistNode list = PlistNode::makeArray();
            for (const std::string& item : listItems(v))
                list.children.push_back(PlistNode::makeString(helper(item, e.line)));
            return list;
        }
        // Quotes keep text from being read as anything else: "5" in quotes is a string, and a
        // quoted text starting with @ is not worked out.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            return PlistNode::makeString(v.substr(1, v.size() - 2));
        // helper() returns all its results as text. These two are distances, so here they become
        // integers; inside a list they stay text.
        if (v.compare(0, 4, "@dx(") == 0 || v.compare(0, 4, "@dy(") == 0)
            return PlistNode::makeInteger(std::atoll(helper(v, e.line).c_str()));
        return PlistNode::makeString(helper(v, e.line));
    }

    // Works out "@point(...)", "@frame(...)" and the other helper values.
    std::string helper(const std::string& v, int line)
    {
        // Text without a leading @ is returned as it stands, so callers can pass any value or list
        // item through here.
        if (v.empty() || v[0] != '@')
            return v;
        // In "@point(toolbar.run)" the bracket is at index 6, so the name is the 5 characters
        // after the @ and the argument is the 19 - 6 - 2 = 11 characters between the brackets.
        const size_t open = v.find('(');
        if (open == std::string::npos || v.back() != ')')
            failAt(line, "\"" + v + "\" is not a helper value such as @point(toolbar.run)");
        const std::string name = v.substr(1, open - 1);
        const std::string arg = trimmed(v.substr(open + 1, v.size() - open - 2));
        const Ref ref{arg, line};
        if (name == "point")
            return centre(ref, _step);
        if (name == "corner") {
            // The lower left corner, counted from the bottom: a place at x 10, y 20 from the top
            // and 30 high gives "{10,700}".
            const Rect r = find(ref, _step);
            return pointText(r.x, kDesignHeight - (r.y + r.h));
        }
        if (name == "frame" || name == "ring" || name == "crop" || name == "cover") {
            // A picture cut from the step's screen; @crop and @cover perhaps
            // once a screen key has changed ("PLACE with KEY=VALUE").
            const CutArgument cut = name == "frame" || name == "ring" ? CutArgument{arg, ""} : cutArgument(arg);
            if (name == "cover" && cut.change.empty())
                failAt(line, "@cover names a place and a change: @cover(knob:Dynamic Type with dynamic-type=6)");
            const StepScreen& here = _screens[size_t(_step - 1)];
            const Image picture = cutPicture(name, here.input, here.image, find(Ref{cut.place, line}, _step),
                                             here.map.shape(cut.place), cut.change, line);
            // A plain @frame is named after its place alone and the others carry the helper's name
            // in front, so a ring and a crop of the same place ask for different frames.
            return addFrame(name == "frame" ? arg : name + "-" + arg, picture);
        }
        if (name == "reveal" || name == "fade") {
            // A numbered series of frames: "@reveal(PLACE, N)" gives its prefix.
            const size_t comma = arg.rfind(',');
            // The last comma separates the number, because the place may hold commas of its own,
            // as in "{10,20,30,40}, 5". Without a comma the count is 0 and the check below refuses
            // it.
            const int count = comma == std::string::npos ? 0 : std::atoi(arg.c_str() + comma + 1);
            if (count < 1 || count > 60)
                failAt(line, "@" + name + " names a place and a number of frames: @" + name + "(menu, 5)");
            return series(name, Ref{trimmed(arg.substr(0, comma)), line}, count);
        }
        if (name == "file") {
            requireFileImages(line);
            // Unlike @frame, the picture becomes a loose image file, and the value is its file
            // name rather than a frame's name.
            return addImageFile(arg, cropTo(_screens[size_t(_step - 1)].image, find(ref, _step)));
        }
        if (name == "screen") {
            requireFileImages(line);
            // atoi gives 0 for text that is no number, which the range check refuses. The
            // screenshot itself was already written by screens(), so only its name is needed.
            const int n = std::atoi(arg.c_str());
            if (n < 1 || n > int(_lesson.steps.size()))
                failAt(line, "@screen names a step of this lesson");
            return screenshotName(n);
        }
        // The distance between the centres of two places. From (100, 100) to (150, 300) as the map
        // measures them, @dx gives 50 and @dy gives -200, the second place being lower.
        if (name == "dx" || name == "dy") {
            const std::vector<std::string> places = splitArgs(arg, line, 2, "@" + name + "(FROM, TO)");
            const Rect a = find(Ref{places[0], line}, _step);
            const Rect b = find(Ref{places[1], line}, _step);
            // Design units, y up.
            return std::to_string(long(std::lround(name == "dx" ? b.centerX() - a.centerX() : a.centerY() - b.centerY())));
        }
        if (name == "move") {
            const std::vector<std::string> a = splitArgs(arg, line, 3, "@move(FROM, TO, N)");
            const int count = std::atoi(a[2].c_str());
            if (count < 1 || count > 30)
                failAt(line, "@move moves an element in 1 to 30 frames: @move(FROM, TO, N)");
            return moveFrames(Ref{a[0], line}, Ref{a[1], line}, count);
        }
        if (name == "vary")
            return vary(arg, line, false);
        if (name == "varyfiles") {
            requireFileImages(line);
            return vary(arg, line, true);
        }
        failAt(line, "unknown helper @" + name +
                         " (point, corner, frame, ring, reveal, fade, file, screen, crop, dx, dy, move, cover, vary, "
                         "varyfiles)");
    }

    // Cuts at the first count - 1 commas only, so the last argument keeps any further ones: with
    // count 2, "a, b, c" gives "a" and "b, c". Too few arguments or an empty one fail with the
    // expected form.
    std::vector<std::string> splitArgs(const std::string& arg, int line, size_t count, const std::string& form) const
    {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t comma = arg.find(','); out.size() + 1 < count && comma != std::string::npos;
             comma = arg.find(',', start)) {
            out.push_back(trimmed(arg.substr(start, comma - start)));
            start = comma + 1;
        }
        out.push_back(trimmed(arg.substr(start)));
        if (out.size() != count || std::any_of(out.begin(), out.end(), [](const std::string& a) { return a.empty(); }))
            failAt(line, "write " + form);
        return out;
    }

    // A change made by a helper has to pass the same check as one written in a step. The input
    // given here must be a copy, or the step's own screen state would change for the helpers that
    // follow.
    void setKey(ScreenInput& in, const std::string& key, const std::string& value, int line) const
    {
        checkScreenChange(key, value, _lesson, _lesson.file, line);
        in.state[key] = value;
    }

    // Frames 1 to count of an element moving towards another (a drag): the
    // element's picture on a transparent screen, a little further each
    // frame; returns their prefix.
    std::string moveFrames(const Ref& from, const Ref& to, int count)
    {
        const Rect a = find(from, _step);
        const Rect b = find(to, _step);
        // Cut from the finished screenshot, so the piece carries whatever is drawn over or behind
        // the element inside its rectangle.
        const Image piece = cropExactly(_screens[size_t(_step - 1)].image, a);
        std::vector<Image> frames;
        // Counting from 1 leaves out the resting position: with 4 frames the element stands at
        // 0.25, 0.5, 0.75 and 1 of the way.
        for (int i = 1; i <= count; ++i) {
            const double f = double(i) / count;
            Image frame;
            frame.width = kDesignWidth;
            frame.height = kDesignHeight;
            frame.rgba.assign(size_t(kDesignWidth) * kDesignHeight * 4, 0);
            // The corner moves by the distance between the centres, so in the last frame the
            // element lies centred on its goal even when the two differ in size.
            const int ox = int(std::lround(a.x + (b.centerX() - a.centerX()) * f));
            const int oy = int(std::lround(a.y + (b.centerY() - a.centerY()) * f));
            for (int y = 0; y < piece.height; ++y)
                for (int x = 0; x < piece.width; ++x) {
                    const int tx = ox + x;
                    const int ty = oy + y;
                    // Near the edge part of the piece may fall off the screen. Those pixels are
                    // dropped, as writing them would go outside the frame's buffer or into another
                    // row.
                    if (tx < 0 || ty < 0 || tx >= frame.width || ty >= frame.height)
                        continue;
                    const unsigned char* p = &piece.rgba[(size_t(y) * piece.width + x) * 4];
                    unsigned char* q = &frame.rgba[(size_t(ty) * frame.width + tx) * 4];
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    // The moving copy is slightly see-through: an opaque pixel's 255 becomes 216.
                    q[3] = (unsigned char)(p[3] * 0.85);
                }
            frames.push_back(std::move(frame));
        }
        // The name holds only where the move starts. A second move of the same element to another
        // goal has different pictures, and addSeries then gives it a numbered prefix.
        return addSeries("move-" + from.text + "-", frames);
    }

    // "KEY=v1|v2|v3", perhaps followed by " in PLACE": the step's screen with
    // the key set to each value in turn, as numbered frames (or image files)
    // of the whole screen or of the place; returns their prefix.
    std::string vary(const std::string& arg, int line, bool files)
    {
        // Without " in " find gives npos, the change takes the whole argument and the place stays
        // empty, which means the whole screen. "progress=0.2|0.6|1 in toolbar.activity" splits
        // into the change and "toolbar.activity".
        const size_t in = arg.find(" in ");
        const std::string change = trimmed(arg.substr(0, in));
        const std::string place = in == std::string::npos ? "" : trimmed(arg.substr(in + 4));
        const size_t eq = change.find('=');
        if (eq == std::string::npos)
            failAt(line, "@vary gives a screen key and its values: @vary(progress=0.2|0.6|1 in toolbar.activity)");
        const std::string key = trimmed(change.substr(0, eq));
        std::vector<std::string> values;
        std::string rest = change.substr(eq + 1);
        // The part after the last bar is a value too, so the loop pushes before it tests for the
        // end. Two bars in a row give an empty value, which setKey then checks like any other.
        for (size_t bar = rest.find('|');; bar = rest.find('|')) {
            values.push_back(trimmed(rest.substr(0, bar)));
            if (bar == std::string::npos)
                break;
            rest = rest.substr(bar + 1);
        }
        if (values.size() < 2 || values.size() > 30)
            failAt(line, "@vary gives 2 to 30 values separated by \"|\"");
        // The step is part of the name because the same key and values usually give other pictures
        // on another step's screen.
        const std::string name = "vary-" + key + "-" + std::to_string(_step) + "-" + place + "-";
        std::vector<Image> frames;
        for (size_t i = 0; i < values.size(); ++i) {
            // Every value starts from a new copy of the step's input, so the values do not build
            // on each other.
            ScreenInput input = _screens[size_t(_step - 1)].input;
            setKey(input, key, values[i], line);
            ElementMap map;
            const Image screen = render(input, &map, line);
            Image picture = screen;
            if (!place.empty()) {
                Rect r;
                // Looked up again for each value, since the element may move, change size or
                // vanish as the key changes.
                if (!map.find(place, &r))
                    failAt(line, "the screen with " + key + "=" + values[i] + " has no element \"" + place + "\"");
                // A file holds the place alone at its own size. A frame keeps the size of the
                // screen, with the place where it belongs and the rest transparent.
                picture = files ? cropExactly(screen, r) : cropTo(screen, r);
            }
            if (files)
                writePngFile(_base + "_" + safeName(name + std::to_string(i + 1)) + ".png", picture);
            else
                frames.push_back(std::move(picture));
        }
        // The files were named with this same text plus a number and ".png". safeName works
        // character by character, so cleaning the prefix by itself gives exactly the start of
        // those names.
        if (files)
            return _base + "_" + safeName(name);
        const std::string prefix = addSeries(name, frames);
        // Remembered for underVaried, which needs a place to restore. A series of whole screens
        // has none and is left out.
        if (!place.empty())
            _varied[prefix] = Varied{key, place, _step};
        return prefix;
    }

    void requireFileImages(int line) const
    {
        if (_place.course == 1 && !_place.builtIn())
            failAt(line, "a downloaded lesson of course 1 cannot use image files: the players look for them in the "
                         "application package");
    }

    // Everything but letters and digits becomes a dash: "toolbar.run" gives "toolbar-run". Two
    // different texts can end up the same, and for frames fits() settles that by comparing the
    // pictures.
    static std::string safeName(const std::string& s)
    {
        std::string out;
        for (char c : s)
            out += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        return out;
    }

    // A frame's name stands for one picture. Frames are named after what
    // they show and where, so two steps may ask for the same name with
    // different pictures: the name then takes a number ("-2", "-3" ...)
    // until it is free or already holds the same picture.
    const sheetpack::Picture* frameNamed(const std::string& frame) const
    {
        // The result points into _frames, so it must be used before another frame is added, which
        // may move the elements.
        for (const auto& f : _frames)
            if (f.name == frame)
                return &f;
        return nullptr;
    }

    // True when the frame of that name is free or holds the picture.
    bool fits(const std::string& frame, const Image& image) const
    {
        const sheetpack::Picture* p = frameNamed(frame);
        return !p || (p->width == image.width && p->height == image.height && p->rgba == image.rgba);
    }

    // Does nothing for a name already taken, so callers first make sure with fits() that the frame
    // under it is the same picture.
    void keepFrame(const std::string& frame, const Image& image)
    {
        if (frameNamed(frame))
            return;
        sheetpack::Picture p;
        p.name = frame;
        p.width = image.width;
        p.height = image.height;
        p.rgba = image.rgba;
        _frames.push_back(std::move(p));
    }

    std::string addFrame(const std::string& name, const Image& image)
    {
        // Ends because each n gives a new name and the list is finite. Lesson 3 of chapter 2 gets
        // "m2l3_menu.png" first and "m2l3_menu-2.png" for a different picture. Asking again for an
        // equal picture returns the earlier name and adds nothing to the sheet.
        for (int n = 1;; ++n) {
            const std::string frame = _framePrefix + safeName(n == 1 ? name : name + "-" + std::to_string(n)) + ".png";
            if (fits(frame, image)) {
                keepFrame(frame, image);
                return frame;
            }
        }
    }

    // A numbered series (prefix + "1" ... prefix + "N") keeps one prefix:
    // the first of "NAME", "NAME-2-", "NAME-3-" ... under which every
    // picture is new or already there. Returns the prefix.
    std::string addSeries(const std::string& name, const std::vector<Image>& images)
    {
        for (int n = 1;; ++n) {
            std::string stem = name;
            // Trailing dashes are dropped before the number so that they do not double: both "bar"
            // and "bar-" become "bar-2-". The dash at the end keeps this number apart from the
            // frame's: the first frame is "bar-2-1".
            if (n > 1) {
                while (!stem.empty() && stem.back() == '-')
                    stem.pop_back();
                stem += "-" + std::to_string(n) + "-";
            }
            const std::string prefix = _framePrefix + safeName(stem);
            bool free = true;
            // All pictures are tested before the first one is kept, so a prefix that is refused
            // leaves no stray frames behind.
            for (size_t i = 0; i < images.size() && free; ++i)
                free = fits(prefix + std::to_string(i + 1) + ".png", images[i]);
            if (!free)
                continue;
            for (size_t i = 0; i < images.size(); ++i)
                keepFrame(prefix + std::to_string(i + 1) + ".png", images[i]);
            return prefix;
        }
    }

    std::string addImageFile(const std::string& name, const Image& image)
    {
        // The step number keeps the same place cut on two steps in two files, such as
        // "m2l3_4_menu.png" and "m2l3_5_menu.png".
        const std::string file = _base + "_" + std::to_string(_step) + "_" + safeName(name) + ".png";
        writePngFile(file, image);
        return file;
    }

    // Builds up the dictionary in layers, each overriding the one before: defaults of the
    // animation's kind, the entries below it, then the step's options. Working out a value may
    // itself add frames or write files. A step without an animation gets no "count".
    PlistNode buildAnimation(const Step& step, std::string* background)
    {
        PlistNode dict = PlistNode::makeDictionary();
        if (step.hasAnimation) {
            const Animation& a = step.animation;
            if (a.kind == "type")
                typing(a, dict);
            else if (a.kind == "run")
                run(a, dict);
            else if (a.kind == "highlight")
                highlight(a, dict);
            else if (a.kind == "reveal" || a.kind == "fade")
                reveal(a, dict, background);
            else {
                if (!a.argument.empty())
                    failAt(a.line, "the animation \"" + a.kind + "\" takes its keys on the lines below it");
                // A kind not handled above is passed on under its own name, and all its keys must
                // come from the lesson's entries.
                put(dict, "aniType", PlistNode::makeString(a.kind));
            }
            for (const AnimationEntry& e : a.entries)
                put(dict, e.key, value(e));
            // Has to follow the entries, because it reads showWhenDone and the series prefix from
            // them, and to come before fixedFrames, which takes the "progress" entry out of the
            // dictionary.
            underVaried(a, dict, background);
            if (a.kind == "m1l8_ani1")
                fixedFrames(a, dict);
            if (!lookup(dict, "count"))
                put(dict, "count", PlistNode::makeInteger(1));
        }
        if (step.hasTarget && step.target.kind == Target::Kind::TipButton)
            put(dict, "isTip", PlistNode::makeBoolean(true));
        // 0 means that the step asks for no bubble position, and the key is then left out.
        if (step.bubble)
            put(dict, "tipPosType", PlistNode::makeInteger(step.bubble));
        for (const AnimationEntry& e : step.options)
            put(dict, e.key, value(e));
        // Runs last because any of the layers above may have set or overridden the drag keys.
        checkDragImage(step, dict);
        return dict;
    }

    // A drag image shown as the step begins takes its opacity from
    // "dragImageOpacity" (the low 8 bits; 0 when the key is missing), so a
    // visible one without it is drawn at opacity 0 and the learner drags
    // nothing to be seen. A "dragOpacity" drag sets its own opacity as the
    // finger moves.
    void checkDragImage(const Step& step, const PlistNode& dict) const
    {
        const PlistNode* kind = lookup(dict, "aniType");
        if (!isSet(lookup(dict, "dragImageVisible")) || (kind && kind->text == "dragOpacity"))
            return;
        const PlistNode* opacity = lookup(dict, "dragImageOpacity");
        if (opacity && opacity->kind == PlistNode::Kind::Integer && opacity->integer >= 1 && opacity->integer <= 255)
            return;
        // The message should point at the line that shows the image. The options are searched
        // after the entries and so win, just as they do in the dictionary; if neither has the key,
        // the line of the animation or of the step serves.
        int line = step.hasAnimation ? step.animation.line : step.line;
        for (const std::vector<AnimationEntry>* entries : {&step.animation.entries, &step.options})
            for (const AnimationEntry& e : *entries)
                if (e.key == "dragImageVisible")
                    line = e.line;
        const std::string what = "step " + std::to_string(_step) + "'s drag image is shown (dragImageVisible true) ";
        if (!opacity)
            failAt(line, what + "without a dragImageOpacity: the player draws it at opacity 0 and the learner drags "
                                "nothing to be seen; give it dragImageOpacity 255, or dragImageVisible false where "
                                "the step's screen shows what is dragged");
        const std::string written = opacity->kind == PlistNode::Kind::Integer
                                        ? "at dragImageOpacity " + std::to_string(opacity->integer)
                                        : "with a dragImageOpacity that is not a whole number";
        failAt(line, what + written + ": its opacity is a whole number from 1 to 255 (255 draws it whole)");
    }

    // "m1l8_ani1" plays frames of fixed names: 13 of a slow progress
    // ("progressBar1.png" ...) and 2 that loop ("ani_m1l9_a1.png" ...). The
    // lesson gives them as the series of its "progress" and "loop" entries
    // (made with @vary), whose frames the sheet then holds under the fixed
    // names; the two entries leave the step's dictionary.
    void fixedFrames(const Animation& a, PlistNode& dict)
    {
        const struct {
            const char* entry;
            const char* name;
            int count;
        } series[] = {{"progress", "progressBar", 13}, {"loop", "ani_m1l9_a", 2}};
        for (const auto& s : series) {
            // The entry holds the prefix that @vary returned, and the frames carry it plus their
            // number. This works only after the entries have been worked out and their frames
            // added.
            const PlistNode* prefix = lookup(dict, s.entry);
            if (!prefix || prefix->kind != PlistNode::Kind::String)
                failAt(a.line, std::string("m1l8_ani1 needs its \"") + s.entry + "\" series of " +
                                   std::to_string(s.count) + " frames (@vary)");
            for (int i = 1; i <= s.count; ++i) {
                const std::string from = prefix->text + std::to_string(i) + ".png";
                // The frames are renamed where they lie, so the sheet packs the same pictures
                // under the fixed names and no copy is made. Those names have no lesson prefix.
                const auto found = std::find_if(_frames.begin(), _frames.end(),
                                                [&](const sheetpack::Picture& p) { return p.name == from; });
                if (found == _frames.end())
                    failAt(a.line, std::string("m1l8_ani1's \"") + s.entry + "\" series has fewer than " +
                                       std::to_string(s.count) + " frames");
                found->name = s.name + std::to_string(i) + ".png";
            }
            for (size_t i = 0; i < dict.keys.size(); ++i)
                if (dict.keys[i] == s.entry) {
                    // keys and children must lose the same index, or every later key would name
                    // the wrong value.
                    dict.keys.erase(dict.keys.begin() + long(i));
                    dict.children.erase(dict.children.begin() + long(i));
                    break;
                }
        }
    }

    // Lines typed into the editor: cover bars that shrink from left to right
    // over the new lines of the step's screenshot, then a blinking caret.
    // "type terminal 3" types what follows the shell prompt of terminal
    // lines instead.
    void typing(const Animation& a, PlistNode& dict)
    {
        int first = 0;
        int last = 0;
        // "terminal " has nine characters, which is the offset skipped before the numbers are
        // read.
        const bool terminal = a.argument.compare(0, 9, "terminal ") == 0;
        const std::string lineName = terminal ? "terminal-input:" : "line:";
        const std::string endName = terminal ? "terminal-end:" : "end:";
        if (std::sscanf(a.argument.c_str() + (terminal ? 9 : 0), "%d-%d", &first, &last) < 1)
            failAt(a.line, "\"type\" names the lines typed: \"type 6\", \"type 6-8\" or \"type terminal 3\"");
        if (last == 0)
            last = first;
        if (first < 1 || last < first)
            failAt(a.line, "\"type\" names the lines typed: \"type 6\" or \"type 6-8\"");
        // Starting values that any real line replaces. If every line turns out empty, right stays
        // below left and the check after the loop reports it.
        double left = 1e9;
        double right = 0;
        Rect firstRect;
        Rect lastEnd;
        for (int l = first; l <= last; ++l) {
            const Rect r = find(Ref{lineName + std::to_string(l), a.line}, _step);
            if (l == first)
                firstRect = r;
            if (r.w > 2) {
                left = std::min(left, r.x);
                right = std::max(right, r.x + r.w);
            }
            lastEnd = find(Ref{endName + std::to_string(l), a.line}, _step);
        }
        if (right <= left)
            failAt(a.line, "the typed lines are empty");
        const std::string percents = [&] {
            std::string p;
            for (int l = first; l <= last; ++l)
                p += std::string(p.empty() ? "" : ",") + "0";
            return p;
        }();
        put(dict, "aniType", PlistNode::makeString("slideAndCursor"));
        put(dict, "toPercents", PlistNode::makeString(percents));
        put(dict, "fromLocation", PlistNode::makeString(pointText(right + 4, kDesignHeight - firstRect.centerY())));
        // Rounded outwards, so the bars cover the text completely: a left edge of 100.5 gives 97
        // and a right edge of 300.2 gives 305. All lines share these edges, taken from the
        // leftmost and the rightmost text.
        put(dict, "posXFrom", PlistNode::makeInteger(long(std::floor(left - 3))));
        put(dict, "posXTo", PlistNode::makeInteger(long(std::ceil(right + 4))));
        put(dict, "barDisY", PlistNode::makeInteger(long(std::lround(firstRect.h))));
        put(dict, "duration", PlistNode::makeInteger(2));
        const ScreenState& state = _screens[size_t(_step - 1)].input.state;
        // at() throws when the key is missing, so the screen state has to carry both keys. Text
        // that is no number counts as 0, meaning no such line.
        const int highlighted = std::atoi(state.at("highlight").c_str());
        const int caret = std::atoi(state.at("caret").c_str());
        const bool tinted = !terminal && (highlighted ? (highlighted >= first && highlighted <= last)
                                                      : (caret >= first && caret <= last));
        put(dict, "colors", PlistNode::makeString(tinted ? "232,241,254" : "255,255,255"));
        const double caretHeight = firstRect.h - 6;
        put(dict, "cursorImage", PlistNode::makeString(addFrame("caret", caretImage(caretHeight))));
        // lastEnd is the end of the last typed line, left over from the loop. The point is its
        // lower left corner, raised by 3 units, half of what the caret is shorter than the first
        // line.
        put(dict, "location", PlistNode::makeString(
                                  pointText(lastEnd.x, kDesignHeight - (lastEnd.y + lastEnd.h) + 3)));
    }

    // Build and run in the simulated device: the build bar in the toolbar's
    // activity view, the device growing in the middle of the screen and the
    // app growing from its icon.
    void run(const Animation& a, PlistNode& dict)
    {
        // The picture behind the simulator is written as a loose image file, so the lesson must be
        // one that may have these.
        requireFileImages(a.line);
        const StepScreen& here = _screens[size_t(_step - 1)];
        if (here.input.state.at("window") != "xcode")
            failAt(a.line, "\"run\" needs the project window on the step's screen");
        const std::string project = _lesson.project.name;
        const bool onlyBuild = a.argument == "build";
        if (!onlyBuild && !a.argument.empty())
            failAt(a.line, "\"run\" builds and runs, \"run build\" only builds");
        // The build bar: seven pictures of the activity view filling up.
        std::vector<Image> bar;
        for (int i = 1; i <= 7; ++i) {
            // Each picture starts from the step's own input. An open menu or popover is closed,
            // since it could lie over the activity view being cut out.
            ScreenInput in = here.input;
            in.state["status"] = "Building " + project + "\xe2\x80\xa6";
            // Seven equal steps, from "0.142857" for the first to "1.000000" for the full bar.
            in.state["progress"] = std::to_string(i / 7.0);
            in.state["menu"] = "none";
            in.state["popover"] = "none";
            bar.push_back(renderElement(in, "toolbar.activity", a.line));
        }
        put(dict, "aniType", PlistNode::makeString("moniqi"));
        put(dict, "buildingBarPrefix", PlistNode::makeString(addSeries("bar", bar)));
        // The common starting point of the pictures that follow the build: nothing open over the
        // window and no simulator yet. The later screens are copied from it, so a key set here
        // reaches all of them.
        ScreenInput after = here.input;
        after.state["menu"] = "none";
        after.state["popover"] = "none";
        after.state["simulator"] = "none";
        // Building alone ends with the finished activity view. None of the simulator keys are
        // written.
        if (onlyBuild) {
            after.state["status"] = "Build Succeeded";
            after.state["progress"] = "";
            put(dict, "isOnlyBuild", PlistNode::makeBoolean(true));
            put(dict, "buildImage",
                PlistNode::makeString(addFrame("built", renderElement(after, "toolbar.activity", a.line))));
            return;
        }
        after.state["running"] = "yes";
        after.state["status"] = "";
        after.state["progress"] = "";
        ElementMap backMap;
        put(dict, "moniqiBackScreen", PlistNode::makeString(addImageFile("simback", render(after, &backMap, a.line))));
        ScreenInput home = after;
        home.state["simulator"] = "home";
        put(dict, "moniqi", PlistNode::makeString(addFrame("device", renderElement(home, "sim:device", a.line))));
        Rect icon;
        // Rendered only to learn where the icon is; the picture is not used. The app grows from
        // the icon's centre to the middle of the screen.
        renderElement(home, "sim:icon", a.line, &icon);
        ScreenInput app = after;
        app.state["simulator"] = "app";
        // The app's screen grows alone, under the device's island.
        put(dict, "moniqiScreen",
            PlistNode::makeString(addFrame("app", renderElement(app, "sim:screen", a.line, nullptr, "crop"))));
        put(dict, "needDynamicIsland", PlistNode::makeBoolean(true));
        put(dict, "appLocationFrom", PlistNode::makeString(pointText(icon.centerX(), kDesignHeight - icon.centerY())));
        put(dict, "appLocationTo",
            PlistNode::makeString(pointText(kDesignWidth / 2.0, kDesignHeight / 2.0)));
    }

    // A ring fading in around an element.
    void highlight(const Animation& a, PlistNode& dict)
    {
        const Ref ref{a.argument, a.line};
        put(dict, "aniType", PlistNode::makeString("fadeIn"));
        // The name is the one @ring gives for the same place, so a lesson using both keeps a
        // single frame.
        put(dict, "image", PlistNode::makeString(addFrame("ring-" + a.argument, ringAround(find(ref, _step)))));
    }

    // An element of the step's screen (a menu, a sheet, a popover) appearing
    // over the rest of the step's screen: unrolled from its top ("reveal")
    // or faded in ("fade"). Its last frame stays.
    void reveal(const Animation& a, PlistNode& dict, std::string* background)
    {
        // On step 1 there is no earlier screenshot, and nameBackground would look in front of the
        // first screen.
        if (_step == 1)
            failAt(a.line, "\"" + a.kind + "\" shows the step's change over the previous screen: not on step 1");
        const int frames = 5;
        const Ref element{a.argument, a.line};
        Rect area;
        // area may come back larger than the element, with its shadow included. The frames are cut
        // to it, so the last one laid over "under" gives the step's screenshot again.
        const Image under = withoutElement(element, &area);
        put(dict, "aniType", PlistNode::makeString("frame"));
        put(dict, "imgPrefix", PlistNode::makeString(series(a.kind, area, a.argument, frames)));
        put(dict, "imgCount", PlistNode::makeInteger(frames));
        put(dict, "duration", PlistNode::makeReal(0.06));
        put(dict, "repeatTime", PlistNode::makeInteger(1));
        put(dict, "showWhenDone", PlistNode::makeBoolean(true));
        nameBackground(under, background);
    }

    // Names what the step's animation plays over: the previous screenshot
    // where it is that (nothing else changed), the step's own where it is
    // that, else a picture of its own.
    void nameBackground(const Image& under, std::string* background)
    {
        // _step - 2 is the index of the previous step, so callers must have ruled out step 1. The
        // pictures are compared byte by byte. When "under" equals the step's own screenshot the
        // name is left alone, since build() already set it to that.
        if (under.rgba == _screens[size_t(_step - 2)].image.rgba)
            *background = screenshotName(_step - 1);
        else if (under.rgba != _screens[size_t(_step - 1)].image.rgba)
            *background = addImageFile("under", under);
    }

    // An animation that leaves the last of its @vary frames shown (a
    // "frame" that stays, "frameAppend", the progress of "m1l8_ani1") ends
    // on the step's screenshot; it plays over that screenshot with the
    // varied place as the previous step left the key, so that what it ends
    // on is not seen before it starts.
    void underVaried(const Animation& a, const PlistNode& dict, std::string* background)
    {
        const char* entry = a.kind == "m1l8_ani1" ? "progress" : "imgPrefix";
        // A plain "frame" animation counts only when it keeps its last frame; the other two kinds
        // listed here always do.
        const PlistNode* stays = lookup(dict, "showWhenDone");
        if (_step == 1 ||
            !(a.kind == "frameAppend" || a.kind == "m1l8_ani1" ||
              (a.kind == "frame" && stays && stays->kind == PlistNode::Kind::Boolean && stays->boolean)))
            return;
        const PlistNode* prefix = lookup(dict, entry);
        if (!prefix || prefix->kind != PlistNode::Kind::String)
            return;
        // Found only if the entry is the prefix of a series that @vary cut to a place. Prefixes
        // made by other helpers or typed by hand are not in the map, and the background then stays
        // as it is.
        const auto found = _varied.find(prefix->text);
        if (found == _varied.end() || found->second.step != _step)
            return;
        const Varied& v = found->second;
        const StepScreen& here = _screens[size_t(_step - 1)];
        Rect r;
        if (!here.map.find(v.place, &r))
            return;
        ScreenInput before = here.input;
        // Only the varied key goes back to its value on the previous step; everything else on the
        // screen stays as this step has it.
        before.state[v.key] = _screens[size_t(_step - 2)].input.state.at(v.key);
        ElementMap map;
        const Image earlier = render(before, &map, a.line);
        Image under = here.image;
        // Of the earlier screen only the pixels of the place are used, so other effects of the old
        // value elsewhere do not show.
        copyInside(earlier, pixelBox(under, r), under);
        nameBackground(under, background);
    }

    // The step's screenshot without one of its elements: inside the
    // element's rectangle what the step's screen shows there once the key
    // that opens the element is reset (dimmed as around it when a sheet
    // still dims the window), or, for an element no key removes, the colour
    // around it. The area it differs from the screenshot in (the element
    // with its shadow, and a ring its shortcut menu keeps) goes to *area:
    // with that part of the screenshot laid over it, it is the step's
    // screenshot again.
    Image withoutElement(const Ref& element, Rect* area) const
    {
        struct Opener {
            const char* element;
            const char* key;
            const char* closed;
        };
        // Each row gives an element, a key that may have opened it and the value that closes it. A
        // menu can come from three keys, so it has three rows, tried from the top.
        static const Opener openers[] = {
            {"menu", "list-at", ""},           {"menu", "popover", "none"},
            {"menu", "menu", "none"},          {"sheet", "sheet", "none"},
            {"library", "library", "none"},    {"fixit", "fixit-line", ""},
            {"quick-help", "quick-help-at", ""}, {"organizer", "window", "none"},
            {"open-quickly", "open-quickly", "no"}, {"completion", "completion", ""},
            {"breakpoint-editor", "edit-breakpoint", ""},
        };
        const StepScreen& here = _screens[size_t(_step - 1)];
        const Rect r = find(element, _step);
        const PixelBox box = pixelBox(here.image, r);
        *area = r;
        std::string name = element.text;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const Opener& o : openers) {
            // A key already at its closed value cannot be what shows the element, so the next row
            // is tried.
            if (name != o.element || here.input.state.at(o.key) == o.closed)
                continue;
            ScreenInput in = here.input;
            in.state[o.key] = o.closed;
            ElementMap map;
            Image without;
            try {
                without = renderScreen(in, &map);
            } catch (const SourceError&) {
                continue;  // the screen cannot do without the key
            }
            Rect still;
            // The element is still in exactly the same place, so resetting this key did not remove
            // it.
            if (map.find(element.text, &still) && still.x == r.x && still.y == r.y && still.w == r.w &&
                still.h == r.h)
                continue;  // the key opens something else
            // A sheet may still dim the window the element lay on.
            const Image dimmed = dimmedUnderSheet(without);
            // Whichever version agrees with the screenshot in more pixels around the element is
            // the right one, as only the element itself should differ.
            if (sameOutside(dimmed, here.image, box) > sameOutside(without, here.image, box))
                without = dimmed;
            PixelBox changed = box;
            // One call looks only 24 pixels beyond the box it is given, so the box is fed back in
            // until it stops growing. It ends because the box only ever grows and cannot leave the
            // picture.
            for (PixelBox grown = differing(without, here.image, changed); !(grown == changed);
                 grown = differing(without, here.image, changed))
                changed = grown;
            *area = Rect{double(changed.x0), double(changed.y0), double(changed.x1 - changed.x0),
                         double(changed.y1 - changed.y0)};
            Image out = here.image;
            copyInside(without, changed, out);
            return out;
        }
        // Reached when no key in the table removes the element. What lies beneath it is then
        // unknown, and the surrounding colour has to do.
        return filledWithSurroundings(here.image, box, area);
    }

    // The whole pixels a rectangle covers, as cropTo takes them.
    struct PixelBox {
        // x1 and y1 are the first column and row past the box, so the width is x1 - x0 and two
        // boxes side by side share no pixel.
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
        bool operator==(const PixelBox& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    };

    static PixelBox pixelBox(const Image& image, const Rect& r)
    {
        // Rounded outwards and cut to the picture: x 10.4 with width 5.2 covers columns 10 to 15,
        // so x0 is 10 and x1 is 16.
        return PixelBox{std::max(0, int(std::floor(r.x))), std::max(0, int(std::floor(r.y))),
                        std::min(image.width, int(std::ceil(r.x + r.w))),
                        std::min(image.height, int(std::ceil(r.y + r.h)))};
    }

    // How many pixels outside the box two pictures share.
    static size_t sameOutside(const Image& a, const Image& b, const PixelBox& box)
    {
        // The index worked out for a is used for b as well, so both pictures must have the same
        // size.
        size_t same = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const size_t i = (size_t(y) * a.width + x) * 4;
                if (!box.holds(x, y) && std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]))
                    ++same;
            }
        return same;
    }

    // The box grown to hold every pixel near it (a shadow's reach) in which
    // the two pictures differ (grown again until it holds all of them).
    static PixelBox differing(const Image& a, const Image& b, const PixelBox& box)
    {
        const int reach = 24;
        PixelBox out = box;
        // The limits come from the box passed in, not from the growing one, so a single call adds
        // at most 24 pixels on a side.
        for (int y = std::max(0, box.y0 - reach); y < std::min(a.height, box.y1 + reach); ++y)
            for (int x = std::max(0, box.x0 - reach); x < std::min(a.width, box.x1 + reach); ++x) {
                const size_t i = (size_t(y) * a.width + x) * 4;
                if (box.holds(x, y) || std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]))
                    continue;
                out.x0 = std::min(out.x0, x);
                out.y0 = std::min(out.y0, y);
                // One more than the pixel's position, because the right and lower edges lie
                // outside the box.
                out.x1 = std::max(out.x1, x + 1);
                out.y1 = std::max(out.y1, y + 1);
            }
        return out;
    }

    // Copies to the same position in the other picture, so the box must lie within both. A box
    // without width or height copies nothing.
    static void copyInside(const Image& from, const PixelBox& box, Image& to)
    {
        for (int y = box.y0; y < box.y1; ++y)
            std::copy_n(&from.rgba[(size_t(y) * from.width + box.x0) * 4], size_t(std::max(0, box.x1 - box.x0)) * 4,
                        &to.rgba[(size_t(y) * to.width + box.x0) * 4]);
    }

    // The picture with the box painted in the colour found most often in a
    // band around it, and with it the element's shadow: the pixels joined
    // to the box that are darker than that colour. *area holds them all.
    static Image filledWithSurroundings(const Image& image, const PixelBox& box, Rect* area)
    {
        const int reach = 24;
        const PixelBox band{std::max(0, box.x0 - reach), std::max(0, box.y0 - reach),
                            std::min(image.width, box.x1 + reach), std::min(image.height, box.y1 + reach)};
        // Points at the four bytes of a pixel: red, green, blue and alpha.
        const auto pixel = [&](int x, int y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; };
        std::map<uint32_t, size_t> counts;
        for (int y = band.y0; y < band.y1; ++y)
            for (int x = band.x0; x < band.x1; ++x)
                if (!box.holds(x, y)) {
                    const unsigned char* p = pixel(x, y);
                    // Packs the four bytes into one number, so that equal colours, alpha included,
                    // share a counter.
                    ++counts[(uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]];
                }
        // Opaque white remains if the box leaves no band around it. When two colours are equally
        // frequent, the smaller packed number wins, since the map is sorted and only a larger
        // count replaces the choice; the result is therefore the same on every run.
        uint32_t colour = 0xFFFFFFFF;
        size_t most = 0;
        for (const auto& [c, n] : counts)
            if (n > most) {
                most = n;
                colour = c;
            }
        const unsigned char fill[4] = {(unsigned char)(colour >> 24), (unsigned char)(colour >> 16),
                                       (unsigned char)(colour >> 8), (unsigned char)colour};
        const auto shaded = [&](int x, int y) {
            const unsigned char* p = pixel(x, y);
            // No channel may be brighter than the fill and the pixel must differ from it. A pixel
            // lighter in even one channel belongs to something else and stops the spread.
            return !std::equal(p, p + 4, fill) && p[0] <= fill[0] && p[1] <= fill[1] && p[2] <= fill[2];
        };
        // The box, then the shaded pixels joined to it.
        const int w = band.x1 - band.x0;
        // One flag for each pixel of the band, indexed from the band's corner rather than the
        // picture's.
        std::vector<char> taken(size_t(w) * size_t(band.y1 - band.y0), 0);
        std::vector<std::pair<int, int>> queue;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                taken[size_t(y - band.y0) * w + size_t(x - band.x0)] = 1;
                // Only the rim can have neighbours outside the box, so inner pixels are marked but
                // not queued.
                if (x == box.x0 || y == box.y0 || x == box.x1 - 1 || y == box.y1 - 1)
                    queue.emplace_back(x, y);
            }
        PixelBox reached = box;
        while (!queue.empty()) {
            const auto [x, y] = queue.back();
            queue.pop_back();
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                // The band limits the spread to 24 pixels around the box; otherwise a large dark
                // area touching the element would be painted over entirely.
                if (!band.holds(n[0], n[1]))
                    continue;
                char& t = taken[size_t(n[1] - band.y0) * w + size_t(n[0] - band.x0)];
                if (t || !shaded(n[0], n[1]))
                    continue;
                // Marked when queued rather than when taken out, so no pixel enters the queue
                // twice.
                t = 1;
                queue.emplace_back(n[0], n[1]);
                reached.x0 = std::min(reached.x0, n[0]);
                reached.y0 = std::min(reached.y0, n[1]);
                reached.x1 = std::max(reached.x1, n[0] + 1);
                reached.y1 = std::max(reached.y1, n[1] + 1);
            }
        }
        Image out = image;
        for (int y = band.y0; y < band.y1; ++y)
            for (int x = band.x0; x < band.x1; ++x)
                if (taken[size_t(y - band.y0) * w + size_t(x - band.x0)])
                    std::copy_n(fill, 4, &out.rgba[(size_t(y) * out.width + x) * 4]);
        *area = Rect{double(reached.x0), double(reached.y0), double(reached.x1 - reached.x0),
                     double(reached.y1 - reached.y0)};
        return out;
    }

    // Frames 1 to count of an element of the step's screen appearing:
    // unrolled from its top ("reveal") or faded in ("fade"); returns their
    // name's prefix.
    std::string series(const std::string& how, const Ref& ref, int count)
    {
        return series(how, find(ref, _step), ref.text, count);
    }

    std::string series(const std::string& how, const Rect& r, const std::string& name, int count)
    {
        const Image& image = _screens[size_t(_step - 1)].image;
        std::vector<Image> frames;
        for (int i = 1; i <= count; ++i) {
            // For 5 frames this is 0.2, 0.4 and so on up to 1. A reveal of an element 300 high
            // shows its top 60 units first; a fade keeps the whole rectangle and passes the
            // fraction to cropTo. The last frame is the complete element either way.
            const double f = double(i) / count;
            frames.push_back(how == "reveal" ? cropTo(image, Rect{r.x, r.y, r.w, r.h * f}) : cropTo(image, r, f));
        }
        return addSeries(how + "-" + name + "-", frames);
    }

    // -- files ----------------------------------------------------------------

    void writePngFile(const std::string& name, const Image& image)
    {
        writePng(image, _folder + "/" + name);
        remember(name);
    }

    void write(const std::string& name, const std::string& bytes)
    {
        writeFileAtomically(_folder + "/" + name, bytes);
        remember(name);
    }

    // A file may be written more than once under one name but is listed once. The list later
    // decides what goes into the zip, where a repeated name would add a second entry.
    void remember(const std::string& name)
    {
        if (std::find(_written.begin(), _written.end(), name) == _written.end())
            _written.push_back(name);
    }

    void writeSheet(const std::string& base)
    {
        if (_frames.empty()) {
            // Frame animations that use only the shared sheet still load the
            // lesson's own: give it one transparent picture.
            sheetpack::Picture p;
            p.name = _framePrefix + "blank.png";
            // Four pixels of four bytes each make the 16 bytes below. The first pixel gets alpha
            // 1, so the picture is not wholly empty.
            p.width = p.height = 2;
            p.rgba.assign(16, 0);
            p.rgba[3] = 1;
            _frames.push_back(p);
        }
        sheetpack::Options options;
        options.padding = 2;
        sheetpack::Sheet sheet;
        std::string error;
        if (!sheetpack::pack(_frames, options, sheet, &error))
            throw SourceError(_lesson.file + ": the frame sheet cannot be packed: " + error);
        Image texture;
        texture.width = sheet.width;
        texture.height = sheet.height;
        texture.rgba = sheet.rgba;
        // The property list refers to the texture by this file name, so the two must use the same
        // base.
        writePngFile(base + ".png", texture);
        write(base + ".plist", sheetpack::framesPlist(sheet, options, base + ".png"));
    }

    // Held by reference, and the inputs in _screens point to the lesson too, so it must outlive
    // the builder.
    const Lesson& _lesson;
    LessonPlace _place;
    std::string _folder;
    std::string _base;
    std::string _framePrefix;
    // The step being built, counted from 1. It is 0 until build() reaches its loop, and no place
    // may be resolved before then.
    int _step = 0;
    std::vector<StepScreen> _screens;
    // The frames gathered for the sheet. No two share a name, and they stay in the order in which
    // they were first asked for.
    std::vector<sheetpack::Picture> _frames;
    // The @vary series cut to a place, by prefix: the key varied, the place
    // and the step.
    struct Varied {
        std::string key;
        std::string place;
        int step = 0;
    };
    std::map<std::string, Varied> _varied;
    // Names relative to _folder, in the order written.
    std::vector<std::string> _written;
};

PlistNode integers(const std::vector<int>& values)
{
    PlistNode a = PlistNode::makeArray();
    for (int v : values)
        a.children.push_back(PlistNode::makeInteger(v));
    return a;
}

}  // namespace

LessonOutput buildLesson(const Lesson& lesson, const LessonPlace& place, const std::string& folder)
{
    // Each call has a builder of its own, so the frames, screens and names it gathers do not carry
    // over to another lesson.
    return LessonBuilder(lesson, place, folder).build();
}

namespace {

void collectFiles(const std::vector<ProjectItem>& items, std::map<std::string, std::vector<std::string>>& out)
{
    // Folders are walked to any depth, but a file is stored under its bare name. A later file of
    // the same name replaces an earlier one.
    for (const ProjectItem& i : items) {
        if (i.kind == ProjectItem::Kind::File)
            out[i.name] = i.text;
        collectFiles(i.children, out);
    }
}

}  // namespace

// Changes add up: the screen of step 3 holds the defaults, the lesson's start values and the
// changes of steps 1, 2 and 3. Each input gets its own copy of the state, files, console and
// terminal as they stand after its step, so one can be changed without touching the others.
std::vector<ScreenInput> stepScreens(const Lesson& lesson)
{
    ScreenState state = defaultScreenState();
    for (const auto& [k, v] : lesson.start) {
        checkScreenChange(k, v, lesson, lesson.file, 1);
        state[k] = v;
    }
    std::map<std::string, std::vector<std::string>> files;
    collectFiles(lesson.project.items, files);
    std::vector<std::string> console;
    std::vector<std::string> terminal = lesson.terminal;
    std::vector<ScreenInput> screens;
    for (const Step& step : lesson.steps) {
        for (const auto& [k, v] : step.screenChanges) {
            checkScreenChange(k, v, lesson, lesson.file, step.line);
            state[k] = v;
        }
        // A code change gives the file's whole new text, which stays until another step replaces
        // it.
        for (const auto& [name, text] : step.codeChanges)
            files[name] = text;
        // The flag, not the text, tells whether the console changed, so a step can also clear it.
        if (step.consoleChanged)
            console = step.console;
        if (step.terminalChanged)
            terminal = step.terminal;
        ScreenInput s;
        // The inputs point to the caller's lesson, which must outlive them.
        s.lesson = &lesson;
        s.state = state;
        s.files = files;
        s.console = console;
        s.terminal = terminal;
        screens.push_back(std::move(s));
    }
    return screens;
}

bool findPlace(const ElementMap& map, const std::string& place, Rect* rect, std::string* error)
{
    // Both pointers must be valid. False with an empty error means an unknown element name; false
    // with a text means a badly written or outlying place. find() builds its messages on this
    // difference.
    error->clear();
    if (place.empty() || place[0] != '{')
        return map.find(place, rect);
    // A point {x,y} or a rectangle {x,y,w,h} (its lower left corner and
    // size), from the bottom left.
    double v[4] = {0, 0, 0, 0};
    // For "{100,50}" sscanf stops at the closing bracket after two numbers, and width and height
    // stay 0. The final bracket is not covered by the returned count, so it is checked separately.
    const int n = std::sscanf(place.c_str(), "{%lf,%lf,%lf,%lf}", &v[0], &v[1], &v[2], &v[3]);
    // Only a place that passes both tests is turned to count from the top: {100,50,200,30} becomes
    // y 750 - 50 - 30 = 670, with x and size unchanged.
    if ((n != 2 && n != 4) || place.back() != '}' || v[2] < 0 || v[3] < 0)
        *error = "\"" + place + "\" is not a point {x,y} or a rectangle {x,y,w,h}";
    else if (v[0] < 0 || v[0] + v[2] > kDesignWidth || v[1] < 0 || v[1] + v[3] > kDesignHeight)
        *error = place + " lies outside the 1334 x 750 screen";
    else
        *rect = Rect{v[0], kDesignHeight - v[1] - v[3], v[2], v[3]};
    return error->empty();
}

CutArgument cutArgument(const std::string& argument)
{
    // "knob:Dynamic Type with dynamic-type=6" gives the place "knob:Dynamic Type" and the change
    // "dynamic-type=6". The text " with " is six characters long, and changedScreen trims the
    // change later.
    const size_t with = argument.find(" with ");
    if (with == std::string::npos)
        return {trimmed(argument), ""};
    return {trimmed(argument.substr(0, with)), argument.substr(with + 6)};
}

ScreenInput changedScreen(const ScreenInput& input, const std::string& change, int line)
{
    // Only the first equals sign separates, so a value may contain others.
    const size_t eq = change.find('=');
    if (eq == std::string::npos)
        fail(input.lesson->file, line, "\"" + change + "\" is not a change KEY=VALUE");
    // Works on a copy: the step's own input must keep the state its screenshot was made from.
    ScreenInput out = input;
    const std::string key = trimmed(change.substr(0, eq));
    const std::string value = trimmed(change.substr(eq + 1));
    checkScreenChange(key, value, *input.lesson, input.lesson->file, line);
    out.state[key] = value;
    return out;
}

Image cutPicture(const std::string& helper, const ScreenInput& input, const Image& screen, const Rect& place,
                 const Shape& shape, const std::string& change, int line)
{
    // A ring is drawn from the rectangle alone, so neither the screen nor a change matters for it.
    if (helper == "ring")
        return ringAround(place);
    // A crop is the element alone: a device's screen without the island
    // the device draws over it.
    const bool alone = helper == "crop" && shape.underIsland;
    // Stays empty unless the screen has to be drawn again, which is how the choice of source below
    // tells the two cases apart.
    Image redrawn;
    if (!change.empty() || alone) {
        ScreenInput changedInput = change.empty() ? input : changedScreen(input, change, line);
        // Islands are left out only for a crop of something that lies under one.
        changedInput.islands = !alone;
        ElementMap map;
        try {
            redrawn = renderScreen(changedInput, &map);
        } catch (const SourceError& e) {
            fail(input.lesson->file, line, e.what());
        }
    }
    // The place was found on the unchanged screen and is used as it is on the redrawn one, so the
    // same rectangle is cut even if the change moves the element.
    const Image& from = redrawn.rgba.empty() ? screen : redrawn;
    return helper == "crop" ? cropExactly(from, place, shape.radius) : cropTo(from, place);
}

std::vector<std::string> listItems(const std::string& value)
{
    std::vector<std::string> items;
    // Drops the square brackets.
    const std::string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
    size_t start = 0;
    // A list of nothing but blanks gives no items at all, whereas "[a,]" gives "a" and an empty
    // item.
    while (start <= inner.size() && !trimmed(inner).empty()) {
        size_t comma = inner.find(',', start);
        // A point {x,y} holds a comma of its own.
        const size_t brace = inner.find('{', start);
        // The first comma lies inside the point, so the search goes on after its closing bracket:
        // "{1,2}, b" is cut at index 5 and gives "{1,2}" and "b".
        if (brace != std::string::npos && brace < comma)
            comma = inner.find(',', inner.find('}', brace));
        if (comma == std::string::npos)
            comma = inner.size();
        std::string item = trimmed(inner.substr(start, comma - start));
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        items.push_back(item);
        start = comma + 1;
        if (comma >= inner.size())
            break;
    }
    return items;
}

std::string configPlist(const std::vector<CourseOutline>& outlines,
                        const std::vector<std::vector<std::vector<int>>>& stepCounts)
{
    PlistNode root = PlistNode::makeDictionary();
    // One array per language for all courses together. They are filled while the outlines are
    // walked and put into the root only after the last one.
    PlistNode tips[kLanguageCount];
    for (PlistNode& t : tips)
        t = PlistNode::makeArray();
    for (const CourseOutline& outline : outlines) {
        const CourseInfo& info = courseInfo(outline.number);
        const std::string prefix = info.keyPrefix;
        std::vector<int> counts;
        for (const Chapter& c : outline.chapters)
            counts.push_back(int(c.lessons.size()));
        // One number for each chapter, in outline order: how many lessons it has.
        put(root, prefix + "quantityOfLessonsOfLeftMenus", integers(counts));
        if (outline.number == 1)
            put(root, "EnQuantityOfLessonsOfLeftMenus", integers(counts));
        for (const Chapter& c : outline.chapters) {
            const std::string n = std::to_string(c.number);
            // stepCounts is indexed by course and chapter, both less one, and holds the number of
            // steps of each lesson in order. It must be complete for every outline passed in.
            put(root, prefix + "quantityOfPagesOfLeftMenu" + n,
                integers(stepCounts[size_t(outline.number - 1)][size_t(c.number - 1)]));
            for (int l = 0; l < kLanguageCount; ++l) {
                PlistNode titles = PlistNode::makeArray();
                for (const OutlineLesson& lesson : c.lessons)
                    titles.children.push_back(PlistNode::makeString(lesson.title[l]));
                // The first language has no code in its key; for the others the code stands
                // between the course's prefix and "TutorialNameOfMenu".
                put(root, prefix + (l == 0 ? "" : kLanguageCodes[l]) + "TutorialNameOfMenu" + n, std::move(titles));
            }
        }
        for (const Texts& tip : outline.tips)
            for (int l = 0; l < kLanguageCount; ++l)
                tips[l].children.push_back(PlistNode::makeString(tip[l]));
    }
    for (int l = 0; l < kLanguageCount; ++l)
        put(root, l == 0 ? std::string("tips") : std::string("tips_") + kLanguageCodes[l], std::move(tips[l]));
    return serialize(root);
}

// Writes beside the target and renames at the end, so a failure while writing the entries leaves
// an older package in place.
void writeZip(const std::string& folder, const std::vector<std::string>& names, const std::string& zipPath)
{
    const std::string temporary = zipPath + ".tmp";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw SourceError(zipPath + ": cannot be written");
    bool ok = true;
    for (const std::string& name : names) {
        const std::string bytes = readFile(folder + "/" + name);
        zip_fileinfo info{};
        // A fixed date keeps the package the same from build to build.
        info.tmz_date.tm_year = 2024;
        // Months count from 0 here, so this is 1 January 2024.
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        // PNG data is already deflated, so trying hard to shrink it again would cost time for
        // almost nothing.
        const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
        // Once one call has failed, ok keeps the later ones from running, and the result is judged
        // after the loop.
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       png ? 1 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even after a failure. It also writes the zip's
    // directory, so its result counts as much as the others.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok || std::rename(temporary.c_str(), zipPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw SourceError(zipPath + ": cannot be written");
    }
}

namespace {

// One lesson to build, and what building it gave.
struct LessonJob {
    // The job's place and source path are set before the threads start; the fields after them are
    // filled by the one worker that takes the job.
    LessonPlace place;
    std::string path;
    int steps = 0;
    std::vector<std::string> files;
    // Empty when the lesson was built; buildAll takes any text here as a failure.
    std::string error;
};

// Catches its errors itself, because an exception leaving a thread's function ends the whole
// program. The text is kept in the job for buildAll.
void runJob(LessonJob& job, const BuildOptions& options)
{
    try {
        const Lesson lesson = readLesson(job.path);
        // Kept because config.plist lists the number of steps of every lesson, and the lesson
        // itself is gone by then.
        job.steps = int(lesson.steps.size());
        const LessonPlace& place = job.place;
        Image preview;
        if (place.builtIn()) {
            LessonOutput out = buildLesson(lesson, place, options.package);
            for (const std::string& f : out.files)
                job.files.push_back(options.package + "/" + f);
            preview = std::move(out.preview);
        } else {
            const std::string name = packageName(place.course, place.chapter, place.lesson);
            // The folder is named after the package, so lessons built at the same time do not
            // write into each other's. It is emptied first in case an earlier run stopped halfway.
            const std::string staging = options.site + "/.staging-" + name;
            fs::remove_all(staging);
            fs::create_directories(staging);
            LessonOutput out = buildLesson(lesson, place, staging);
            const std::string zipPath = options.site + "/" + name + ".zip";
            writeZip(staging, out.files, zipPath);
            // Only the zip is reported. The files it was made from are removed with the staging
            // folder, which must not happen before writeZip has read them.
            job.files.push_back(zipPath);
            fs::remove_all(staging);
            preview = std::move(out.preview);
        }
        // The lists ask for a picture of this lesson (a video is made from
        // the built lesson by previewvideo).
        const std::string previewFile = previewName(place.course, place.chapter, place.lesson);
        // The name decides: only a lesson whose preview is a .png gets its picture here.
        if (previewFile.size() > 4 && previewFile.compare(previewFile.size() - 4, 4, ".png") == 0) {
            // A screen of 1334 x 750 comes out at about 800 x 450.
            writePng(scaled(preview, 0.6), options.site + "/" + previewFile);
            job.files.push_back(options.site + "/" + previewFile);
        }
    } catch (const std::exception& e) {
        job.error = e.what();
    }
}

// How many lessons are built at once: GX_JOBS when it is set, else one per
// processor.
unsigned workerCount(size_t jobs)
{
    // May be 0 when the number is not known, so it is raised to 1 below.
    unsigned n = std::thread::hardware_concurrency();
    if (const char* env = std::getenv("GX_JOBS"))
        if (std::atoi(env) > 0)
            n = unsigned(std::atoi(env));
    // No more threads than lessons, and at least one: 8 processors and 3 lessons give 3. With no
    // lessons the single worker finds nothing to do and ends.
    return unsigned(std::max<size_t>(1, std::min<size_t>(std::max(1u, n), jobs)));
}

}  // namespace

BuildReport buildAll(const BuildOptions& options)
{
    BuildReport report;
    const std::vector<CourseOutline> outlines = readOutlines(options.sources + "/course");
    fs::create_directories(options.package);
    fs::create_directories(options.site);
    std::vector<LessonJob> jobs;
    for (const CourseOutline& outline : outlines) {
        const std::string lessonFolder = options.sources + "/lessons/" + courseInfo(outline.number).lessonFolder;
        std::set<std::string> listed;
        for (const Chapter& chapter : outline.chapters) {
            for (size_t i = 0; i < chapter.lessons.size(); ++i) {
                const OutlineLesson& entry = chapter.lessons[i];
                listed.insert(entry.slug + ".lesson");
                LessonJob job;
                // A lesson's number is its position in its chapter, counted from 1, so reordering
                // the outline changes the file names of the lessons that move.
                job.place = LessonPlace{outline.number, chapter.number, int(i + 1)};
                job.path = lessonFolder + "/" + entry.slug + ".lesson";
                // Every source is checked before the first lesson is built, so a wrong entry in an
                // outline stops the run early.
                if (!fs::exists(job.path))
                    fail(outline.file, entry.line, "the lesson source " + job.path + " does not exist");
                jobs.push_back(std::move(job));
            }
        }
        // A lesson source that no outline lists is a mistake.
        if (fs::exists(lessonFolder)) {
            for (const auto& f : fs::directory_iterator(lessonFolder)) {
                const std::string n = f.path().filename().string();
                if (f.path().extension() == ".lesson" && !listed.count(n))
                    throw SourceError(f.path().string() + ": the lesson is not listed in " + outline.file);
            }
        }
    }

    // The lessons are independent: build them side by side.
    std::atomic<size_t> next{0};
    // From here until the joins the jobs vector must not grow, because the workers hold references
    // to its elements.
    std::vector<std::thread> workers;
    const unsigned count = workerCount(jobs.size());
    for (unsigned w = 0; w < count; ++w)
        workers.emplace_back([&] {
            // The atomic counter hands out each index once, so no two workers build the same
            // lesson, and a worker that finishes early takes the next one waiting.
            for (size_t i = next++; i < jobs.size(); i = next++)
                runJob(jobs[i], options);
        });
    // All threads must be done before the results are read or an error is thrown: destroying a
    // thread that is still joinable ends the program.
    for (std::thread& t : workers)
        t.join();

    std::vector<std::vector<std::vector<int>>> stepCounts(kCourseCount);
    for (const CourseOutline& outline : outlines)
        stepCounts[size_t(outline.number - 1)].resize(outline.chapters.size());
    // The jobs are in outline order whatever order they finished in, so push_back puts the step
    // counts in lesson order, the file list is the same from run to run, and of several failures
    // the first in the outlines is reported.
    for (const LessonJob& job : jobs) {
        if (!job.error.empty())
            throw SourceError(job.error);
        stepCounts[size_t(job.place.course - 1)][size_t(job.place.chapter - 1)].push_back(job.steps);
        report.files.insert(report.files.end(), job.files.begin(), job.files.end());
        ++report.lessons;
    }
    // Written last, since it needs the step counts of all lessons. If one failed, the throw above
    // leaves config.plist as it was, though files of other lessons may already be written.
    const std::string config = options.package + "/config.plist";
    writeFileAtomically(config, configPlist(outlines, stepCounts));
    report.files.push_back(config);
    return report;
}

}  // namespace lessonkit
