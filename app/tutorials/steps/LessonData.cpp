/*
 * Turns a lesson's property list into checked per-step arrays and resolves the names of its data
 * file, frame sheets and screenshots. load() picks and reads the file; fromDictionary() pulls the
 * arrays out through readArray(), which forces each entry into the type its key needs, then
 * compares their sizes with the course model's step count to decide whether the lesson is
 * playable. Later readers take 1-based steps and fall back to an empty value or "0" for a step out
 * of range, so they also answer for an unplayable lesson. loadFrameSheets() and
 * removeFrameSheets() change the shared sprite-frame cache, not the object.
 */
#include "tutorials/steps/LessonData.h"

#include "core/CourseModel.h"
#include "core/Global.h"
#include "core/InterfaceLanguages.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"

namespace {

// The key of each language's explanations; a code that is none of the
// languages reads the Chinese ones.
constexpr PerLanguage<const char*> kTipKeys = perLanguage<const char*>({
    {"cn", "tip"},
    {"en", "tip-en"},
    {"fr", "tip-fr"},
    {"de", "tip-de"},
    {"es", "tip-es"},
    {"ar", "tip-ar"},
    {"ja", "tip-ja"},
});

// The shared frame sheet of a course's downloaded lessons.
struct SharedSheet {
    int course;
    // Without an extension, because fromDictionary() appends both ".plist" and ".png" to it.
    const char* name;
};

// A course without a row here uses kDefaultSharedSheet, and built-in lessons skip the table
// altogether.
const SharedSheet kSharedSheets[] = {{4, "ani_common_oc"}, {5, "ani_common5"}};
const char* const kDefaultSharedSheet = "ani_common2";

// frontImage() compares the whole name with this one and returns it before any lesson folder is
// put in front.
const char* const kTemplateMask = "templateHalfMask.png";

// The form readArray() demands of a key's entries. Scalar is the loosest: it takes whatever is
// neither null nor a container, so a text such as "12" stays a text and is converted by whoever
// reads it.
enum class Entry { Texts, Scalar, Text, Dictionary };

// The words complete the "is not %s" of the log line in readArray(), hence the article in each.
const char* entryName(Entry kind)
{
    switch (kind) {
    case Entry::Texts:
        return "a list of texts";
    case Entry::Scalar:
        return "a number";
    case Entry::Text:
        return "a text";
    default:
        return "a dictionary";
    }
}

// One per-step entry in the form its key needs; false when it was not in
// that form and was replaced by the empty value of it.
bool normalise(gx::Value& entry, Entry kind)
{
    switch (kind) {
    case Entry::Texts: {
        // A lone string is not wrapped into a list of one; the entry becomes an empty list.
        if (entry.getType() != gx::Value::Type::VECTOR) {
            entry = gx::ValueVector();
            return false;
        }
        bool fine = true;
        for (gx::Value& text : entry.asValueVector()) {
            if (text.getType() == gx::Value::Type::STRING)
                continue;
            fine = false;
            // A number 5 turns into the text "5" and a nested list into an empty text. The item is
            // replaced in place, so the others keep their positions, and the entry still counts as
            // not fine.
            text = isContainer(text) ? std::string() : text.asString();
        }
        return fine;
    }
    case Entry::Scalar:
        if (!isContainer(entry) && !entry.isNull())
            return true;
        entry = 0;
        return false;
    case Entry::Text:
        if (entry.getType() == gx::Value::Type::STRING)
            return true;
        entry = isContainer(entry) ? std::string() : entry.asString();
        return false;
    default:
        // INT_KEY_MAP does not pass here either. After this case the entry is a MAP, which
        // combineName() relies on when it calls asValueMap() without a test.
        if (entry.getType() == gx::Value::Type::MAP)
            return true;
        entry = gx::ValueMap();
        return false;
    }
}

// The array of a key with every entry in its form, one log line for the
// first entry that was not.
gx::ValueVector readArray(const gx::ValueMap& root, const std::string& key, Entry kind, const std::string& source)
{
    const auto found = root.find(key);
    // A missing key and a value of another type are treated alike: both give an empty list, which
    // makes a lesson with steps unplayable later.
    if (found == root.end() || found->second.getType() != gx::Value::Type::VECTOR) {
        gx::log("LessonData: %s has no \"%s\" list", source.c_str(), key.c_str());
        return gx::ValueVector();
    }
    gx::ValueVector entries = found->second.asValueVector();
    // Holds a 1-based step, so that 0 can mean "none". With bad entries at indexes 2 and 5 it
    // becomes 3 and stays 3.
    size_t firstBad = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // normalise() must stand first in the condition: with the operands swapped, the short
        // circuit would leave the entries after the first bad one unrepaired.
        if (!normalise(entries[i], kind) && firstBad == 0)
            firstBad = i + 1;
    }
    if (firstBad != 0)
        gx::log("LessonData: %s: \"%s\" of step %zu (and maybe others) is not %s; it reads as empty", source.c_str(),
                key.c_str(), firstBad, entryName(kind));
    return entries;
}

}  // namespace

std::string LessonData::tipKey(const std::string& language)
{
    return valueForLanguage(kTipKeys, language, "cn");
}

bool LessonData::hasFrameAnimations(const gx::ValueVector& animations)
{
    for (const gx::Value& entry : animations) {
        if (entry.getType() != gx::Value::Type::MAP)
            continue;
        const StepAnimation a(entry.asValueMap());
        // A missing "isPng" reads as false, so an entry with just "count" 3 already asks for the
        // frame sheets.
        if (a.integer("count") > 0 && !a.flag("isPng"))
            return true;
    }
    return false;
}

std::string LessonData::dataFile(const Global& global, Packaging packaging)
{
    if (packaging == Packaging::BuiltIn)
        return gx::StringUtils::format("data_m%dl%d.plist", global.chapter, global.lesson);
    return gx::FileUtils::getInstance()->getWritablePath() + global.tutorialResourceName() + "/data.plist";
}

LessonData LessonData::load(const Global& global, Packaging packaging)
{
    const std::string file = dataFile(global, packaging);
    // A file that is missing, unreadable or empty has been named, with the
    // reason, by the file utilities.
    const gx::ValueMap root = gx::FileUtils::getInstance()->getValueMapFromFile(file);
    // An empty root is passed on as well; the result then has its names and step count but no
    // entries.
    return fromDictionary(root, global, packaging, file);
}

LessonData LessonData::fromDictionary(const gx::ValueMap& root, const Global& global, Packaging packaging,
                                      const std::string& source)
{
    LessonData data;
    data._packaging = packaging;
    data._chapter = global.chapter;
    data._lesson = global.lesson;
    data._source = source;
    // Built-in lessons are looked up under course 1, whatever course is current in Global.
    const int course = packaging == Packaging::BuiltIn ? 1 : global.course;

    if (packaging == Packaging::BuiltIn) {
        data._frameSheet = gx::StringUtils::format("ani_m%dl%d.plist", global.chapter, global.lesson);
        data._frameSheetImage = gx::StringUtils::format("ani_m%dl%d.png", global.chapter, global.lesson);
        data._sharedSheet = std::string(kDefaultSharedSheet) + ".plist";
        data._sharedSheetImage = std::string(kDefaultSharedSheet) + ".png";
    } else {
        data._folder = gx::FileUtils::getInstance()->getWritablePath() + global.tutorialResourceName() + "/";
        data._frameSheet = data._folder + "ani.plist";
        data._frameSheetImage = data._folder + "ani.png";
        std::string shared = kDefaultSharedSheet;
        for (const SharedSheet& row : kSharedSheets) {
            if (row.course == course)
                shared = row.name;
        }
        data._sharedSheet = shared + ".plist";
        data._sharedSheetImage = shared + ".png";
    }

    // Skipping an empty root avoids a "has no list" line per key after the read has already been
    // reported; the size check below still marks the lesson unplayable.
    if (!root.empty()) {
        data._locations = readArray(root, "location", Entry::Texts, source);
        data._widths = readArray(root, "width", Entry::Scalar, source);
        data._audios = readArray(root, "audio", Entry::Scalar, source);
        // The language is fixed at this moment: after a change of the interface language the
        // lesson has to be loaded again to get other tips.
        data._tips = readArray(root, tipKey(global.language), Entry::Text, source);
        data._animations = readArray(root, "animation", Entry::Dictionary, source);
        data._combines = readArray(root, "hasCombine", Entry::Dictionary, source);
    }
    data._stepCount = global.courseModel().stepCount(course, global.chapter, global.lesson);

    // Kept in a named variable because the table below stores its c_str(), which would dangle if
    // taken from a temporary.
    const std::string tips = tipKey(global.language);
    const struct {
        const char* key;
        const gx::ValueVector& entries;
    } arrays[] = {
        {"location", data._locations}, {"width", data._widths},           {"audio", data._audios},
        {tips.c_str(), data._tips},    {"animation", data._animations}, {"hasCombine", data._combines},
    };
    data._playable = data._stepCount >= 1;
    if (!data._playable)
        gx::log("LessonData: %s: the course model lists no steps for the lesson", source.c_str());
    for (const auto& array : arrays) {
        if (!data._playable)
            break;
        // Longer arrays are accepted. With 12 steps and 11 "audio" entries the lesson becomes
        // unplayable, and the break above then ends the loop, so one short array is logged and not
        // the rest.
        if (array.entries.size() < static_cast<size_t>(data._stepCount)) {
            gx::log("LessonData: %s: \"%s\" has %zu entries for %d steps; the lesson cannot be played",
                    source.c_str(), array.key, array.entries.size(), data._stepCount);
            data._playable = false;
        }
    }
    return data;
}

StepAnimation LessonData::animation(int step) const
{
    return animationOf(_animations, step);
}

StepAnimation LessonData::animationOf(const gx::ValueVector& animations, int step)
{
    // The test for step < 1 has to come before the cast, since a negative step would turn into a
    // huge size_t. Step 1 is index 0.
    if (step < 1 || static_cast<size_t>(step) > animations.size())
        return StepAnimation();
    const gx::Value& entry = animations[static_cast<size_t>(step - 1)];
    return StepAnimation(entry.getType() == gx::Value::Type::MAP ? entry.asValueMap() : gx::ValueMap());
}

bool LessonData::loadFrameSheets()
{
    if (!hasFrameAnimations(_animations))
        return false;
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(_frameSheet, _frameSheetImage);
    cache->addSpriteFramesWithFile(_sharedSheet, _sharedSheetImage);
    return true;
}

void LessonData::removeFrameSheets() const
{
    // Unlike loading, this does not ask whether the lesson has frame animations. The shared
    // sheet's frames go too, so a lesson that uses them next must load them again.
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    cache->removeSpriteFramesFromFile(_frameSheet);
    cache->removeSpriteFramesFromFile(_sharedSheet);
}

std::string LessonData::combineName(int step, const char* key) const
{
    // "0" doubles as the data's own word for "no name", so callers handle a missing step, a
    // missing key and a stored 0 with a single comparison.
    if (step < 1 || static_cast<size_t>(step) > _combines.size())
        return "0";
    const gx::ValueMap& combine = _combines[static_cast<size_t>(step - 1)].asValueMap();
    const auto found = combine.find(key);
    if (found == combine.end() || isContainer(found->second))
        return "0";
    return found->second.asString();
}

std::string LessonData::lessonFile(const std::string& name) const
{
    // Names from the data pass this test before the folder is put in front, so a name with a
    // separator cannot lead out of the lesson's folder. Callers get an empty text instead.
    if (!isPlainFileName(name)) {
        gx::log("LessonData: %s: \"%s\" is not a file name of the lesson", _source.c_str(), name.c_str());
        return std::string();
    }
    return _packaging == Packaging::BuiltIn ? name : _folder + name;
}

std::string LessonData::backImage(int step) const
{
    std::string name = combineName(step, "backImage");
    if (name == "0") {
        // Built-in chapter 2 lesson 3 gives "menu1lesson2_1.png" for step 1 but
        // "menu2lesson3_2.png" for step 2; a downloaded lesson uses the numbered form from step 1
        // on.
        if (_packaging == Packaging::BuiltIn && step == 1)
            name = _chapter == 1 && _lesson == 1 ? "menu1lesson1_1.png" : "menu1lesson2_1.png";
        else
            name = gx::StringUtils::format("menu%dlesson%d_%d.png", _chapter, _lesson, step);
    }
    return lessonFile(name);
}

std::string LessonData::frontImage(int step) const
{
    const std::string name = combineName(step, "frontImage");
    if (name == "0")
        return std::string();
    if (name == kTemplateMask)
        return name;
    return lessonFile(name);
}
