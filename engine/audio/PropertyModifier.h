// Moving a property of an audio object (a gain, a pan, a pitch, a volume)
// from a start value to an end value along a curve, as a caller advances t
// from 0 to 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace GxSound {

class GSLongAudioSource;
class GSSoundEngine;
class GSSoundSource;

enum GSInterpolationType : std::int32_t {
    GSInterpolationLinear = 0,
    GSInterpolationSCurve = 1,
    GSInterpolationExponential = 2,
};

class GSFloatInterpolator {
public:
    GSFloatInterpolator(int type, float startVal, float endVal);

    // The end value for t >= 1 (or not a number); otherwise the curve's
    // value at t (0 for an unknown type).
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    float _lastValue = 0.0f;  // not used
    int _interpolationType;
};

// The base acts on no property (it reads 0); the subclasses below move one
// property of their target, which they keep alive.
class GSPropertyModifier {
public:
    GSPropertyModifier(std::shared_ptr<void> target, int type, float startVal, float endVal);
    virtual ~GSPropertyModifier();

    // For t < 1 the property takes the curve's value; otherwise the end value,
    // and the target is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType(); }
    void setInterpolationType(int type) { _interpolator->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    // The property's current value (0 for the base).
    float targetProperty() const { return _get ? _get() : 0.0f; }

protected:
    // What a subclass moves (a getter and a setter of its target), and how
    // its target stops.
    template <typename Target, typename Stopped>
    void bind(Target* target, float (Target::*get)() const, void (Target::*set)(float), Stopped (Target::*stop)())
    {
        _get = [target, get] { return (target->*get)(); };
        _set = [target, set](float value) { (target->*set)(value); };
        _stop = [target, stop] { (void)(target->*stop)(); };
    }

private:
    std::unique_ptr<GSFloatInterpolator> _interpolator;
    float _startValue;
    float _endValue;
    std::shared_ptr<void> _target;
    bool _stopTargetWhenComplete = false;
    std::function<float()> _get;
    std::function<void(float)> _set;
    std::function<void()> _stop;
};

// The gain of a held source; stops it when complete.
class GSSoundSourceFader : public GSPropertyModifier {
public:
    GSSoundSourceFader(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal);
};

// The pan of a held source; stops it when complete.
class GSSoundSourcePanner : public GSPropertyModifier {
public:
    GSSoundSourcePanner(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal);
};

// The pitch of a held source; stops it when complete.
class GSSoundSourcePitchBender : public GSPropertyModifier {
public:
    GSSoundSourcePitchBender(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal);
};

// The engine's master gain; stops every sound when complete.
class GSSoundEngineFader : public GSPropertyModifier {
public:
    GSSoundEngineFader(std::shared_ptr<GSSoundEngine> target, int type, float startVal, float endVal);
};

// The volume of a long-audio channel; pauses it when complete.
class GSLongAudioSourceFader : public GSPropertyModifier {
public:
    GSLongAudioSourceFader(std::shared_ptr<GSLongAudioSource> target, int type, float startVal, float endVal);
};

}  // namespace GxSound
