/*
 * Looks up the data of one step in a loaded lesson, turning the 1-based step number into list
 * positions. While no lesson is loaded, the lists come back empty and the tip, audio kind and
 * animation come back as defaults. The queries build on one another: the step's location strings
 * feed the key test, and the combined step lists and the screen feed the markers.
 */
#include "tutorials/player/CurrentStep.h"

#include "core/Global.h"
#include "foundation/Director.h"

const gx::ValueVector& CurrentStep::locations() const
{
    // A reference is returned, so the empty list has to outlive the call; a static one does.
    static const gx::ValueVector kNone;
    return _lesson ? _lesson->locations() : kNone;
}

const gx::ValueVector& CurrentStep::tips() const
{
    static const gx::ValueVector kNone;
    return _lesson ? _lesson->tips() : kNone;
}

std::vector<std::string> CurrentStep::location() const
{
    return steps().location(_number);
}

StepAnimation CurrentStep::animation() const
{
    return _lesson ? _lesson->animation(_number) : StepAnimation();
}

std::string CurrentStep::tip() const
{
    // Step 1 reads entry 0. In a lesson with 11 tips, step 12 gets an empty string instead of a
    // read past the end.
    if (!_lesson || _number < 1 || static_cast<size_t>(_number) > _lesson->tips().size())
        return std::string();
    return _lesson->tips()[static_cast<size_t>(_number - 1)].asString();
}

int CurrentStep::width() const
{
    return steps().width(_number);
}

int CurrentStep::audio() const
{
    if (!_lesson || _number < 1 || static_cast<size_t>(_number) > _lesson->audios().size())
        return 0;
    return _lesson->audios()[static_cast<size_t>(_number - 1)].asInt();
}

int CurrentStep::tapType() const
{
    return Global::stepTapType(locations(), _number);
}

bool CurrentStep::isKeyStep() const
{
    const std::vector<std::string> place = location();
    return !place.empty() && Global::isKeyName(place[0]);
}

bool CurrentStep::isDragStep() const
{
    const StepAnimation a = animation();
    return a.text("aniType").find("drag") != std::string::npos || a.flag("hasDragFree") || a.flag("hasDragFrame");
}


LessonSteps CurrentStep::steps() const
{
    static const gx::ValueVector kNone;
    if (!_lesson)
        return LessonSteps{kNone, kNone, kNone};
    return LessonSteps{_lesson->locations(), _lesson->animations(), _lesson->widths()};
}

std::vector<StepMarker> CurrentStep::markers() const
{
    return stepMarkers(screen(), steps(), _number);
}

TipScreen CurrentStep::screen() const
{
    const Global* global = Global::getInstance();
    return TipScreen::of(global->course, global->chapter, global->lesson, _downloaded,
                         gx::Director::getInstance()->getVisibleSize());
}
