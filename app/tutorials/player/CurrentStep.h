// The step the lesson player shows, as its panel and its input read it: the
// lesson's step data, the step's number, the lesson's step count and whether
// the step takes input yet, with the step's entries. Read only: the player
// alone loads the lesson and moves from step to step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "tutorials/player/StepMarkers.h"
#include "tutorials/steps/LessonData.h"
#include "tutorials/steps/StepAnimation.h"

class CurrentStep {
public:
    explicit CurrentStep(bool downloaded) : _downloaded(downloaded) {}

    // The step, 1-based, and the lesson's steps (the closing screen
    // included).
    int number() const { return _number; }
    int count() const { return _count; }
    // The step has reached the step count: the lesson is over.
    bool reachedEnd() const { return _number >= _count; }
    // The step's target markers and keys are up: it takes input.
    bool takesInput() const { return _takesInput; }
    // A downloaded lesson (SwiftUISceanView), not a built-in one.
    bool downloaded() const { return _downloaded; }
    // The lesson's step data; null until the player has loaded it.
    const LessonData* lesson() const { return _lesson.get(); }
    // Every step's locations, and every step's tip in the interface language.
    const gx::ValueVector& locations() const;
    const gx::ValueVector& tips() const;

    // This step's location strings, animation, tip, target width (20 when
    // the step has none) and audio kind (0 when it has none).
    std::vector<std::string> location() const;
    StepAnimation animation() const;
    std::string tip() const;
    int width() const;
    int audio() const;
    // The kind of input it asks (Global::stepTapType): 0 a point, 1 a long
    // press, 2 a double tap, 3 anything else (keys).
    int tapType() const;
    // Its first location names a key.
    bool isKeyStep() const;
    // A drag: "aniType" contains "drag", or "hasDragFree" or "hasDragFrame"
    // is true.
    bool isDragStep() const;
    // The lesson and the screen the step is shown on, as its tip is placed.
    TipScreen screen() const;
    // The lesson's steps (none before it is loaded), and the markers this
    // step shows on that screen.
    LessonSteps steps() const;
    std::vector<StepMarker> markers() const;

private:
    friend class LessonPlayer;

    const bool _downloaded;
    std::unique_ptr<LessonData> _lesson;
    int _number = 1;
    int _count = 0;
    bool _takesInput = false;
};
