// The "curriculum" check: reads the outlines and every lesson they list and
// reports what the curriculum lacks (see CurriculumCheck.h).
#include "tools/resource-check/CurriculumCheck.h"

#include <map>
#include <set>

#include "tools/resource-check/Check.h"

namespace rescheck {
namespace {

using lessonkit::Target;

// The step-data animation kinds, the drag modes and the modifier keys.
const char* const kKinds[] = {
    "frame", "frameAppend", "frameBlink", "framePng", "framePng2", "rotate", "fadeIn", "fadeOut", "fadeInOut",
    "moveInMask", "moveAndScale", "playAudio", "playBackgroundMusic", "codeCursor", "moniqi", "slideAndCursor",
    "resumeCanvas", "resumeLivePreview", "runAndStop", "moveSequence", "fadeInAndRotation", "moveInOneSequence",
    "fadeInSequence", "m1l8_ani1", "progressBar",
};
// Looked up without a prefix in the same set as kKinds, because a drag mode is recorded as an
// animation's kind.
const char* const kDragModes[] = {
    "dragFrame", "dragFreeInMask", "dragFrameLimit", "dragFree", "dragFreeMask", "dragOpacity", "dragScale",
};
const char* const kModifiers[] = {"command", "shift", "alt", "ctrl"};

// Drives both the recording and the demand: a target kind left out here is neither noted as used
// nor reported as lacking.
const std::pair<Target::Kind, const char*> kTargetKinds[] = {
    {Target::Kind::Tap, "tap"},       {Target::Kind::Double, "double"}, {Target::Kind::Long, "long"},
    {Target::Kind::Keys, "keys"},     {Target::Kind::Stroke, "stroke"}, {Target::Kind::TipButton, "tip-button"},
};

// The exit frames are marked by "type" 99 in the step's dictionary.
bool hasExitFrames(const lessonkit::Step& step)
{
    // Both lists are searched, whether or not the step has an animation. The value is compared as
    // text, so only exactly "99" counts.
    for (const auto* entries : {&step.animation.entries, &step.options}) {
        for (const lessonkit::AnimationEntry& e : *entries) {
            if (e.key == "type" && e.value == "99")
                return true;
        }
    }
    return false;
}

}  // namespace

// Kinds other than the builder's forms pass through unchanged, so a step may also name a step-data
// kind or a drag mode directly.
std::string playedKind(const lessonkit::Animation& animation)
{
    const std::string& k = animation.kind;
    if (k == "type")
        return "slideAndCursor";
    if (k == "run")
        return "moniqi";
    if (k == "highlight")
        return "fadeIn";
    // Either form covers "frame", so lessons with "reveal" alone satisfy that kind.
    if (k == "reveal" || k == "fade")
        return "frame";
    return k;
}

// Counts lessons from the outlines, then gathers what the steps use into one set and looks up each
// required name in it. The pointers in lessons must not be null.
std::vector<std::string> curriculumProblems(const std::vector<lessonkit::CourseOutline>& outlines,
                                            const std::vector<const lessonkit::Lesson*>& lessons)
{
    std::vector<std::string> problems;
    size_t total = 0;
    for (const lessonkit::CourseOutline& course : outlines) {
        for (const lessonkit::Chapter& chapter : course.chapters) {
            total += chapter.lessons.size();
            // A chapter listing one lesson is reported as having 1 where it needs 2; the cast
            // keeps the comparison between signed numbers.
            if (int(chapter.lessons.size()) < kLessonsPerChapter)
                problems.push_back(course.file + ": chapter " + std::to_string(chapter.number) + " has " +
                                   std::to_string(chapter.lessons.size()) + " lessons, it needs " +
                                   std::to_string(kLessonsPerChapter));
        }
    }
    if (total < size_t(kLessonsInAll))
        problems.push_back("the courses hold " + std::to_string(total) + " lessons, the curriculum needs " +
                           std::to_string(kLessonsInAll));

    // Holds kinds and drag modes bare, targets as "target tap" and keys as "key shift". The
    // prefixes keep a key or target from passing for an animation kind of the same name.
    std::set<std::string> used;
    for (const lessonkit::Lesson* lesson : lessons) {
        for (const lessonkit::Step& step : lesson->steps) {
            if (step.hasAnimation)
                used.insert(playedKind(step.animation));
            if (hasExitFrames(step))
                used.insert("exit frames");
            // Must stay below the animation and exit frame tests, which also count for steps
            // without a target.
            if (!step.hasTarget)
                continue;
            for (const auto& [kind, name] : kTargetKinds) {
                if (step.target.kind == kind)
                    used.insert(std::string("target ") + name);
            }
            // Keys are recorded for whatever kind of target carries them, not just
            // Target::Kind::Keys.
            for (const std::string& key : step.target.keys)
                used.insert("key " + key);
        }
    }
    // The name must be spelled as it was recorded, prefix included, or the lookup reports a gap
    // that is not there. The order of the calls below is the order of the problems.
    const auto need = [&](const std::string& what, const std::string& name) {
        if (!used.count(name))
            problems.push_back("no lesson uses " + what);
    };
    for (const char* kind : kKinds)
        need("the animation kind \"" + std::string(kind) + "\"", kind);
    for (const char* mode : kDragModes)
        need("the drag mode \"" + std::string(mode) + "\"", mode);
    for (const auto& [kind, name] : kTargetKinds)
        need("a \"" + std::string(name) + "\" target", std::string("target ") + name);
    for (const char* key : kModifiers)
        need("the modifier key \"" + std::string(key) + "\"", std::string("key ") + key);
    need("the exit frames (\"type\" 99)", "exit frames");
    return problems;
}

namespace {

// One SourceError ends the check with that single problem. Going on with only some of the lessons
// would report kinds and keys as unused that the unread lessons may hold.
void checkCurriculum(const Inputs& inputs, Problems& problems)
{
    std::vector<lessonkit::CourseOutline> outlines;
    std::vector<lessonkit::Lesson> read;
    try {
        outlines = lessonkit::readOutlines(inputs.sources + "/course");
        for (const lessonkit::CourseOutline& course : outlines) {
            const std::string folder =
                inputs.sources + "/lessons/" + lessonkit::courseInfo(course.number).lessonFolder + "/";
            for (const lessonkit::Chapter& chapter : course.chapters) {
                for (const lessonkit::OutlineLesson& lesson : chapter.lessons) {
                    read.push_back(lessonkit::readLesson(folder + lesson.slug + ".lesson"));
                }
            }
        }
    } catch (const lessonkit::SourceError& e) {
        problems.add(e.what());
        return;
    }
    // Pointers are taken only now that read has stopped growing, since a push_back could move the
    // lessons and leave earlier pointers dangling.
    std::vector<const lessonkit::Lesson*> lessons;
    for (const lessonkit::Lesson& lesson : read)
        lessons.push_back(&lesson);
    for (const std::string& line : curriculumProblems(outlines, lessons))
        problems.add(line);
}

// Initialising this constant is what makes the call to registerCheck, so no other code here has
// to.
const bool curriculumRegistered = registerCheck("curriculum", checkCurriculum);

}  // namespace
}  // namespace rescheck
