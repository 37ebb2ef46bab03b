// A step's animation dictionary: the "animation" entry of one step of the
// lesson data. "aniType" names the kind, "count" above 0 enables it, and the
// other keys are the kind's parameters, read by name with the types below.
// A missing key reads as the empty text, 0, 0.0 or false.
//
// Lesson data comes from downloaded packages, so any key may be of the wrong
// type or absurd. The plain readings never fail: a value of the wrong type
// reads as the empty value, and numbers are always finite. The checked
// readings are for values that size or time an animation: a value out of
// their range logs one line naming the key and marks the dictionary refused,
// after which the kind shows nothing.
#pragma once

#include <string>
#include <vector>

#include "foundation/Value.h"
#include "foundation/Vec2.h"

class StepAnimation {
public:
    // The most frames, images, points or bars one animation may have.
    static constexpr int kMaxItems = 200;
    // The most passes or blinks of a counted run.
    static constexpr int kMaxRepeats = 10000;
    // The longest time a key may give, in seconds.
    static constexpr float kMaxSeconds = 600.0f;
    // The largest design coordinate a point or position key may give.
    static constexpr float kMaxCoordinate = 100000.0f;

    StepAnimation() = default;
    explicit StepAnimation(gx::ValueMap values) : _values(std::move(values)) {}

    const gx::ValueMap& values() const { return _values; }
    bool has(const char* key) const { return _values.count(key) != 0; }
    void set(const std::string& key, gx::Value value) { _values[key] = std::move(value); }

    // ---- plain readings -----------------------------------------------------
    // A text; a number or a boolean reads as its text; a list or dictionary
    // reads as empty.
    std::string text(const char* key) const;
    // An integer (a number, or a numeric text read as atoi reads it).
    int integer(const char* key) const;
    // A number; 0 when it is not finite.
    float number(const char* key) const;
    // A boolean, or a text that is true unless it is "0" or "false".
    bool flag(const char* key) const;
    // A point "{x,y}" in design units. The origin when the key is empty;
    // also, with one log line, when the text is not a point or lies beyond
    // kMaxCoordinate.
    gx::Vec2 point(const char* key) const;
    // A list of texts; empty when the key is not a list.
    std::vector<std::string> list(const char* key) const;

    // ---- checked readings ---------------------------------------------------
    // An integer in [low, high]; otherwise refused (and `low` returned).
    int integerIn(const char* key, int low, int high) const;
    // A count of frames, images or bars: an integer in [0, kMaxItems].
    int count(const char* key) const { return integerIn(key, 0, kMaxItems); }
    // A design coordinate: an integer within kMaxCoordinate.
    int coordinate(const char* key) const;
    // A number in [low, high]; otherwise refused (and `low` returned).
    float numberIn(const char* key, float low, float high) const;
    // A time in seconds, in [0, kMaxSeconds].
    float seconds(const char* key) const { return numberIn(key, 0.0f, kMaxSeconds); }
    // A list of at most kMaxItems texts.
    std::vector<std::string> items(const char* key) const;
    // A list of at least `size` points (only the first `size` are kept);
    // a shorter list or one holding a text that is not a point is refused.
    std::vector<gx::Vec2> points(const char* key, size_t size) const;

    // True once a checked reading found a value out of its range.
    bool refused() const { return _refused; }
    // Marks the dictionary refused with one log line (only the first
    // refusal logs): "StepAnimation: <kind> animation: <why>; it is skipped".
    void refuse(const std::string& why) const;

private:
    const gx::Value* find(const char* key) const;

    gx::ValueMap _values;
    mutable bool _refused = false;
};

// True for a file name that names a file in one folder: not empty, no
// folder separator, not "." or "..", no control character, at most 255
// bytes. Names from lesson data must pass before they become paths.
bool isPlainFileName(const std::string& name);

// True for a list or a dictionary: lesson data holds no text or number there.
bool isContainer(const gx::Value& value);
