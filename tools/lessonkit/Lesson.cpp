/*
 * Turns a lesson source into a Lesson, refusing the first problem with its file and line.
 * readLesson walks the top-level entries in file order and hands them to one helper for each sort
 * of entry; readStep in turn uses readTarget and readAnimation. The order matters: a step's "code"
 * entry is looked up in the project read so far, so the project must stand above such steps, and
 * "end" must come last. Screen keys, target places and animation kinds are stored as written,
 * without a check that they exist.
 */
#include "tools/lessonkit/Lesson.h"

#include <cctype>
#include <cstdlib>
#include <set>

namespace lessonkit {

namespace {

// Compared as whole words, case included. isKeyName admits single letters and names starting with
// "key_" by rule, so those need no entry here.
const char* const kKeyNames[] = {"ctrl",     "alt",       "shift",   "delete",  "enter",     "space",     "fenhao",
                                 "backspace", "leftarrow", "rightarrow", "downarrow", "douhao", "jianhao", "jiahao",
                                 "zero",     "command",   "zuokuohao", "youkuohao", "syh"};

// Reads an item and, for a folder, everything below it by calling itself. The set of names is
// shared by the whole tree, so two files in different folders cannot have the same name; findItem
// and the steps' "code" entries rely on this, as they give a name without a path.
ProjectItem readItem(const Node& node, const std::string& file, std::set<std::string>& names)
{
    ProjectItem item;
    if (node.key == "folder")
        item.kind = ProjectItem::Kind::Folder;
    else if (node.key == "file")
        item.kind = ProjectItem::Kind::File;
    else if (node.key == "asset")
        item.kind = ProjectItem::Kind::Asset;
    else
        fail(file, node.line, "a project holds folder, file and asset entries, not \"" + node.key + "\"");
    const std::vector<std::string> words = splitWords(node.value, file, node.line);
    if (words.size() != 1)
        fail(file, node.line, "a project item has one name (quote a name with spaces)");
    item.name = words[0];
    if (!names.insert(item.name).second)
        fail(file, node.line, "two project items are named \"" + item.name + "\"");
    item.text = node.text;
    // A file without text is accepted as an empty file.
    if (item.kind != ProjectItem::Kind::File && !node.text.empty())
        fail(file, node.line, "only a file has text");
    for (const Node& c : node.children) {
        if (item.kind != ProjectItem::Kind::Folder)
            fail(file, c.line, "only a folder holds other items");
        item.children.push_back(readItem(c, file, names));
    }
    return item;
}

// Searches depth first, an item before its children, and gives null when the name is nowhere in
// the tree. The pointer leads into the vectors themselves, so it must not be kept while items are
// still being added.
const ProjectItem* findItem(const std::vector<ProjectItem>& items, const std::string& name)
{
    for (const ProjectItem& i : items) {
        if (i.name == name)
            return &i;
        if (const ProjectItem* found = findItem(i.children, name))
            return found;
    }
    return nullptr;
}

// Appends to the list without clearing it, so several "screen" entries of one step add up in file
// order. Keys and values are not checked here; stepScreens reports unknown ones.
void readScreen(const Node& node, const std::string& file, std::vector<std::pair<std::string, std::string>>& changes)
{
    for (const Node& c : node.children) {
        if (!c.children.empty() || !c.text.empty())
            fail(file, c.line, "a screen entry is one line: a screen key and its value");
        std::string value = c.value;
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // A value of two quotes becomes empty.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        changes.emplace_back(c.key, value);
    }
}

// Expects one of the six target keys that readStep lets through; any other key would leave the
// kind at its default.
Target readTarget(const Node& node, const std::string& file)
{
    Target target;
    target.line = node.line;
    const std::vector<std::string> words = splitWords(node.value, file, node.line);
    if (node.key == "keys") {
        target.kind = Target::Kind::Keys;
        if (words.empty() || words.size() > 4)
            fail(file, node.line, "a key step asks for one to four keys");
        for (const std::string& k : words)
            if (!isKeyName(k))
                fail(file, node.line, "\"" + k + "\" is not a key name the lesson player knows");
        target.keys = words;
        return target;
    }
    if (node.key == "tap")
        target.kind = Target::Kind::Tap;
    else if (node.key == "double")
        target.kind = Target::Kind::Double;
    else if (node.key == "long")
        target.kind = Target::Kind::Long;
    else if (node.key == "stroke")
        target.kind = Target::Kind::Stroke;
    else if (node.key == "tip-button")
        target.kind = Target::Kind::TipButton;
    if (target.kind != Target::Kind::Stroke) {
        // One place: the whole value (a name may hold spaces), and for a tap
        // perhaps the word "bar" after it.
        std::string place = node.value;
        // The word is cut off before the quotes are, so "Run" bar, with quotes around Run only,
        // gives the place Run with the bar set. A quoted "Tool bar" ends in a quote, not in the
        // word, and stays a whole name. The size test leaves a value that is nothing but the word
        // as a place.
        if (target.kind == Target::Kind::Tap && place.size() > 4 && place.compare(place.size() - 4, 4, " bar") == 0) {
            target.bar = true;
            place.erase(place.size() - 4);
        }
        // Spaces left at the end would hide the closing quote from the next test.
        while (!place.empty() && place.back() == ' ')
            place.pop_back();
        if (place.size() >= 2 && place.front() == '"' && place.back() == '"')
            place = place.substr(1, place.size() - 2);
        // An empty value adds no place, and the count check below then refuses the target.
        if (!place.empty())
            target.places.push_back(Ref{place, node.line});
    } else {
        for (const std::string& w : words)
            target.places.push_back(Ref{w, node.line});
    }
    if (target.kind == Target::Kind::Stroke) {
        if (target.places.size() < 2 || target.places.size() > 10)
            fail(file, node.line, "a stroke passes over 2 to 10 places");
    } else if (target.places.size() != 1) {
        fail(file, node.line, "\"" + node.key + "\" names one place");
    }
    return target;
}

Animation readAnimation(const Node& node, const std::string& file)
{
    Animation animation;
    animation.line = node.line;
    // The first space parts the kind from its argument, and later spaces stay in the argument: "x
    // a b" gives kind "x" and argument "a b". Without a space, substr takes the whole value as the
    // kind.
    const size_t space = node.value.find(' ');
    animation.kind = node.value.substr(0, space);
    if (space != std::string::npos)
        animation.argument = node.value.substr(space + 1);
    if (animation.kind.empty())
        fail(file, node.line, "an animation names its kind");
    for (const Node& c : node.children) {
        if (!c.children.empty())
            fail(file, c.line, "an animation entry is one line: a key and its value");
        // The line is kept with each entry so that a later stage can still name it in a message.
        animation.entries.push_back(AnimationEntry{c.key, c.value, c.line});
    }
    return animation;
}

// Reads a step or the closing screen. `lesson` is the one still being built, so only what stands
// above the step in the source is visible. Checks that combine several entries come after the
// loop, since a step's entries may be in any order.
Step readStep(const Node& node, const Lesson& lesson, const std::string& file)
{
    Step step;
    step.line = node.line;
    step.closing = node.key == "end";
    if (!node.value.empty())
        fail(file, node.line, "\"" + node.key + "\" takes no value; its entries are indented below it");
    std::array<bool, kLanguageCount> seen{};
    int languages = 0;
    for (const Node& c : node.children) {
        const int language = languageIndex(c.key);
        if (language >= 0) {
            if (seen[language])
                fail(file, c.line, "the step has two \"" + c.key + "\" texts");
            if (c.value.empty())
                fail(file, c.line, "the \"" + c.key + "\" text is empty");
            seen[language] = true;
            step.tip[language] = c.value;
            ++languages;
        } else if (c.key == "screen") {
            readScreen(c, file, step.screenChanges);
        } else if (c.key == "code") {
            const std::vector<std::string> words = splitWords(c.value, file, c.line);
            if (words.size() != 1)
                fail(file, c.line, "\"code\" names one file of the project");
            // A lesson whose project stands below this step fails here, because its items are not
            // read yet.
            const ProjectItem* item = findItem(lesson.project.items, words[0]);
            if (!item || item->kind != ProjectItem::Kind::File)
                fail(file, c.line, "the project has no file \"" + words[0] + "\"");
            // The text replaces the file's whole content for this step; a second entry for the
            // same file in the step replaces the first.
            step.codeChanges[words[0]] = c.text;
        } else if (c.key == "console") {
            step.console = c.text;
            // The flag tells a console that the step empties from one the step does not mention;
            // the text is empty in both cases. The terminal works the same way.
            step.consoleChanged = true;
        } else if (c.key == "terminal") {
            step.terminal = c.text;
            step.terminalChanged = true;
        } else if (c.key == "tap" || c.key == "double" || c.key == "long" || c.key == "keys" || c.key == "stroke" ||
                   c.key == "tip-button") {
            if (step.closing)
                fail(file, c.line, "the closing screen asks for nothing");
            if (step.hasTarget)
                fail(file, c.line, "a step has one target");
            step.target = readTarget(c, file);
            step.hasTarget = true;
        } else if (c.key == "sound") {
            // The stored numbers are codes, not a count. 4 is tested again below, once the target
            // is known.
            if (c.value == "click")
                step.audio = 0;
            else if (c.value == "tap3")
                step.audio = 3;
            else if (c.value == "alert")
                step.audio = 4;
            else
                fail(file, c.line, "the sound of a right answer is click, tap3 or alert");
        } else if (c.key == "bubble") {
            step.bubble = std::atoi(c.value.c_str());
            // The empty value needs its own test, because atoi turns it into 0, which is a valid
            // placement.
            if (step.bubble < 0 || step.bubble > 4 || c.value.empty())
                fail(file, c.line, "the bubble's placement is 0 (automatic) to 4");
        } else if (c.key == "animation") {
            if (step.hasAnimation)
                fail(file, c.line, "a step has one animation");
            step.animation = readAnimation(c, file);
            step.hasAnimation = true;
        } else if (c.key == "option") {
            // Split as an animation's value is: the first word, then the rest of the line, which
            // is empty when there is no space.
            const size_t space = c.value.find(' ');
            step.options.push_back(AnimationEntry{c.value.substr(0, space),
                                                  space == std::string::npos ? "" : c.value.substr(space + 1), c.line});
        } else {
            fail(file, c.line, "a step does not know \"" + c.key + "\"");
        }
    }
    // All languages or none. Repeated languages were refused above, so the counter equals the
    // number of different ones. The closing screen may have no explanation, but not a partly
    // translated one.
    if (languages != 0 && languages != kLanguageCount) {
        for (int i = 0; i < kLanguageCount; ++i)
            if (!seen[i])
                fail(file, node.line,
                     "the step's explanation lacks its \"" + std::string(kLanguageCodes[i]) + "\" text");
    }
    step.hasTip = languages == kLanguageCount;
    // The closing screen skips these checks: it may go without an explanation, and a target was
    // already refused in the loop.
    if (!step.closing) {
        if (!step.hasTarget)
            fail(file, node.line, "the step has no target (tap, double, long, keys, stroke or tip-button)");
        if (!step.hasTip)
            fail(file, node.line, "the step has no explanation");
        // Tested here and not at "sound", because the target may be written below the sound.
        if (step.audio == 4 && step.target.kind != Target::Kind::Tap)
            fail(file, node.line, "the alert sound is for single taps only");
    }
    return step;
}

// One element of an app screen: its kind, its text and, for some kinds,
// words after it ("symbol star 120", "shape circle stroke orange 80",
// "image circle 120", "row Apples plain", "picker Size Medium",
// "segmented Small|*Medium|Large").
AppElement readAppElement(const Node& c, const std::string& path)
{
    // The first word becomes the element's value, except for some images, and the words after it
    // are read as modifiers. A kind added here also needs its modifiers in the loop below, or
    // every further word is refused.
    static const std::set<std::string> kinds = {"title",  "text",  "symbol", "button",  "field",   "row",
                                                "image",  "spacer", "toggle", "caption", "shape",   "slider",
                                                "stepper", "picker", "navtitle", "back",  "grouped",
                                                "segmented", "tab"};
    static const std::set<std::string> shapes = {"circle", "capsule", "rounded", "rectangle"};
    static const std::set<std::string> colors = {"blue", "orange", "green", "red", "purple", "yellow", "gray", "black"};
    if (!kinds.count(c.key))
        fail(path, c.line, "an app screen does not know \"" + c.key + "\"");
    const std::vector<std::string> words = splitWords(c.value, path, c.line);
    AppElement e;
    e.kind = c.key;
    if (c.key == "grouped") {
        if (!words.empty())
            fail(path, c.line, "\"grouped\" takes no value");
        return e;
    }
    if (words.empty() && c.key != "image" && c.key != "spacer")
        fail(path, c.line, "\"" + c.key + "\" needs a value");
    size_t first = 0;
    // An image may lack a name. In "image circle 120" the first word is left for the loop, which
    // sets the circle and the size 120; in "symbol star 120" the value is "star" and only 120 goes
    // to the loop. The cast is needed because isdigit is undefined for negative chars, such as
    // bytes of non-English text can be.
    if (!words.empty() &&
        !(c.key == "image" && (words[0] == "circle" || std::isdigit(static_cast<unsigned char>(words[0][0])))))
        e.value = words[first++];
    if (c.key == "shape" && !shapes.count(e.value))
        fail(path, c.line, "a shape is a circle, capsule, rounded or rectangle");
    if (c.key == "slider") {
        char* end = nullptr;
        const double v = std::strtod(e.value.c_str(), &end);
        // strtod stops at the first character it cannot use, so "0.5" passes while "50%" is
        // refused for the sign left over.
        if (*end != '\0' || v < 0 || v > 1)
            fail(path, c.line, "a slider's value is a fraction from 0 to 1");
    }
    if (c.key == "segmented" && e.value.find('|') == std::string::npos)
        fail(path, c.line, "a segmented control lists its segments separated by \"|\" (\"*\" marks the chosen one)");
    if (c.key == "tab") {
        static const std::set<std::string> symbols = {"globe", "star", "heart", "plus"};
        // The words have fixed places: "tab Home star selected" has the label, the symbol and the
        // mark. The branch returns early because the loop below would refuse the symbol.
        const bool selected = words.size() == 3 && words[2] == "selected";
        if (!(words.size() == 2 || selected) || !symbols.count(words[1]))
            fail(path, c.line,
                 "a tab takes its label and a symbol (globe, star, heart, plus), perhaps followed by selected");
        e.symbol = words[1];
        e.selected = selected;
        return e;
    }
    if (c.key == "picker") {
        // The label was already taken as the value, so "picker Size Medium" leaves "Medium" as the
        // detail.
        if (words.size() != 2)
            fail(path, c.line, "a picker takes its label and its selected value");
        e.detail = words[1];
        return e;
    }
    // Modifiers may come in any order, except that a field's "filled" must be the last word.
    // "shape circle stroke orange 80" sets the outline, the color and the size 80. A title has no
    // modifiers, so its text must be quoted if it holds spaces: an unquoted Hello World fails at
    // "World".
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Only these kinds take a size. It must start with a digit and be above 0, so "0" falls
        // through to the error at the end of the chain.
        const bool sized = c.key == "symbol" || c.key == "shape" || c.key == "image";
        if (c.key == "toggle" && w == "off")
            e.off = true;
        else if (c.key == "toggle" && w == "sliding")
            e.sliding = true;
        else if (sized && !w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) && std::atof(w.c_str()) > 0)
            e.size = std::atof(w.c_str());
        else if (c.key == "shape" && w == "stroke")
            e.stroke = true;
        else if (c.key == "shape" && colors.count(w))
            e.color = w;
        else if (c.key == "image" && w == "circle")
            e.circle = true;
        else if (c.key == "row" && w == "plain")
            e.plain = true;
        else if (c.key == "field" && w == "filled" && i + 1 == words.size())
            e.filled = true;
        else if (c.key == "toggle")
            fail(path, c.line, "a toggle takes its label, perhaps followed by off and by sliding");
        else
            fail(path, c.line, "\"" + w + "\" means nothing after \"" + c.key + "\"");
    }
    return e;
}

}  // namespace

bool isKeyName(const std::string& name)
{
    // Takes what stands before the first underscore, or the whole name when there is none. "key_a"
    // and a bare "key" pass, "keyboard" does not.
    if (name.substr(0, name.find('_')) == "key")
        return true;
    for (const char* k : kKeyNames)
        if (name == k)
            return true;
    // Lowercase only: "a" is a key name, "A" and "1" are not.
    return name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
}

Lesson readLesson(const std::string& path)
{
    const Node root = readSource(path);
    Lesson lesson;
    lesson.file = path;
    // Declared outside the loop, so item names stay unique even across several "project" entries.
    std::set<std::string> names;
    bool closed = false;
    for (const Node& entry : root.children) {
        // Tested before anything else, so that even a second "end" is refused.
        if (closed)
            fail(path, entry.line, "nothing follows the closing screen (\"end\")");
        if (entry.key == "project") {
            const std::vector<std::string> words = splitWords(entry.value, path, entry.line);
            if (words.size() != 1)
                fail(path, entry.line, "the project has one name");
            lesson.project.name = words[0];
            for (const Node& c : entry.children)
                lesson.project.items.push_back(readItem(c, path, names));
        } else if (entry.key == "app") {
            if (entry.value.empty())
                fail(path, entry.line, "an app screen has a name (\"app main\")");
            if (lesson.apps.count(entry.value))
                fail(path, entry.line, "two app screens are named \"" + entry.value + "\"");
            std::vector<AppElement> elements;
            for (const Node& c : entry.children) {
                elements.push_back(readAppElement(c, path));
            }
            // Must come before the element list is stored, since the map is no longer empty after
            // that and the first app's name would never be set.
            if (lesson.apps.empty())
                lesson.firstApp = entry.value;
            lesson.apps[entry.value] = elements;
        } else if (entry.key == "terminal") {
            lesson.terminal = entry.text;
        } else if (entry.key == "screen") {
            std::vector<std::pair<std::string, std::string>> changes;
            readScreen(entry, path, changes);
            // For a key given twice the later value wins. This holds for the whole lesson: a
            // top-level "screen" below a step still changes the start, not that step.
            for (const auto& [k, v] : changes)
                lesson.start[k] = v;
        } else if (entry.key == "preview") {
            // Text that is not a number gives 0 and is refused here. The upper limit has to wait
            // until all steps are read.
            lesson.previewStep = std::atoi(entry.value.c_str());
            if (lesson.previewStep < 1)
                fail(path, entry.line, "\"preview\" names a step number");
        } else if (entry.key == "step" || entry.key == "end") {
            lesson.steps.push_back(readStep(entry, lesson, path));
            closed = entry.key == "end";
        } else {
            fail(path, entry.line, "a lesson does not know \"" + entry.key + "\"");
        }
    }
    if (!closed)
        fail(path, int(root.children.empty() ? 1 : root.children.back().line),
             "the lesson must end with its closing screen (\"end\")");
    // The closing screen is stored among the steps, so two means one real step and the end.
    if (lesson.steps.size() < 2)
        fail(path, 1, "a lesson has at least one step before its closing screen");
    // The closing screen may be the preview: with five steps and the end, 6 is accepted and 7 is
    // refused.
    if (lesson.previewStep > int(lesson.steps.size()))
        fail(path, 1, "the preview step " + std::to_string(lesson.previewStep) + " does not exist");
    return lesson;
}

}  // namespace lessonkit
