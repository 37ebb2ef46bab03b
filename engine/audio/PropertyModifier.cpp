/*
 * Drives one float property of an audio object along a curve. The interpolator turns t into a
 * value, modify hands that value to the bound setter, and at the end it can also stop the target.
 * Each subclass only chooses which getter, setter and stop function of its target are bound.
 */
#include "audio/PropertyModifier.h"

#include "audio/LongAudioSource.h"
#include "audio/SoundEngine.h"

#include <cmath>

namespace GxSound {

GSFloatInterpolator::GSFloatInterpolator(int type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type)
{
}

float GSFloatInterpolator::interpolate(float t) const
{
    // Written as a negation so that NaN also gives the end value. A negative t is not clamped:
    // linear from 0 to 1 at t -0.5 gives -0.5.
    if (!(t < 1.0f)) return _end;
    const float d = _end - _start;
    switch (_interpolationType) {
    case GSInterpolationLinear: return _start + d * t;
    case GSInterpolationSCurve: {
        const double td = t;
        // The slope is zero at both ends. From 0 to 10 at t 0.25: 0.0625 * 2.5 = 0.15625, so the
        // value is 1.5625.
        return static_cast<float>(_start + d * (td * td * (3.0 - 2.0 * td)));
    }
    case GSInterpolationExponential:
        if (_end > _start) {
            // At t 0 the formula below would give 2^-10 - 0.001, about -0.00002 of the distance,
            // which falls just under the start value.
            if (t == 0.0f) return _start;
            return _start + d * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        // A falling curve drops fast and then levels out: from 1 to 0 at t 0.5 it is already at
        // 0.03125.
        return _start + d * (1.0f - std::pow(2.0f, -10.0f * t));
    default: return 0.0f;
    }
}

GSPropertyModifier::GSPropertyModifier(std::shared_ptr<void> target, int type, float startVal, float endVal)
    : _interpolator(std::make_unique<GSFloatInterpolator>(type, startVal, endVal)),
      _startValue(startVal),
      _endValue(endVal),
      _target(std::move(target))
{
}

GSPropertyModifier::~GSPropertyModifier() = default;

void GSPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        if (_set) _set(_interpolator->interpolate(t));
        return;
    }
    // NaN lands here too. The end value is set before the stop, and each further call with t at 1
    // or more repeats both.
    if (_set) _set(_endValue);
    if (_stopTargetWhenComplete && _stop) _stop();
}

void GSPropertyModifier::setStartValue(float value)
{
    // The value is held twice, here and in the interpolator that computes the curve, so both
    // copies must change together.
    _startValue = value;
    _interpolator->setStart(value);
}

void GSPropertyModifier::setEndValue(float value)
{
    _endValue = value;
    _interpolator->setEnd(value);
}

GSSoundSourceFader::GSSoundSourceFader(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    // The bound functions capture the raw pointer and do not check it, so the target must not be
    // null. The shared pointer held by the base keeps it alive as long as the modifier.
    bind(target.get(), &GSSoundSource::gain, &GSSoundSource::setGain, &GSSoundSource::stop);
}

GSSoundSourcePanner::GSSoundSourcePanner(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    bind(target.get(), &GSSoundSource::pan, &GSSoundSource::setPan, &GSSoundSource::stop);
}

GSSoundSourcePitchBender::GSSoundSourcePitchBender(std::shared_ptr<GSSoundSource> target, int type, float startVal,
                                                   float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    bind(target.get(), &GSSoundSource::pitch, &GSSoundSource::setPitch, &GSSoundSource::stop);
}

GSSoundEngineFader::GSSoundEngineFader(std::shared_ptr<GSSoundEngine> target, int type, float startVal, float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    bind(target.get(), &GSSoundEngine::masterGain, &GSSoundEngine::setMasterGain, &GSSoundEngine::stopAllSounds);
}

GSLongAudioSourceFader::GSLongAudioSourceFader(std::shared_ptr<GSLongAudioSource> target, int type, float startVal,
                                               float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    // The completion call is pause, not stop: a channel's resume plays on unless it was stopped.
    bind(target.get(), &GSLongAudioSource::volume, &GSLongAudioSource::setVolume, &GSLongAudioSource::pause);
}

}  // namespace GxSound
