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
    if (!(t < 1.0f)) return _end;
    const float d = _end - _start;
    switch (_interpolationType) {
    case GSInterpolationLinear: return _start + d * t;
    case GSInterpolationSCurve: {
        const double td = t;
        return static_cast<float>(_start + d * (td * td * (3.0 - 2.0 * td)));
    }
    case GSInterpolationExponential:
        if (_end > _start) {
            if (t == 0.0f) return _start;
            return _start + d * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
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

void GSPropertyModifier::bind(std::function<float()> get, std::function<void(float)> set, std::function<void()> stop)
{
    _get = std::move(get);
    _set = std::move(set);
    _stop = std::move(stop);
}

void GSPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        if (_set) _set(_interpolator->interpolate(t));
        return;
    }
    if (_set) _set(_endValue);
    if (_stopTargetWhenComplete && _stop) _stop();
}

void GSPropertyModifier::setStartValue(float value)
{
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
    GSSoundSource* s = target.get();
    bind([s] { return s->gain(); }, [s](float v) { s->setGain(v); }, [s] { s->stop(); });
}

GSSoundSourcePanner::GSSoundSourcePanner(std::shared_ptr<GSSoundSource> target, int type, float startVal, float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    GSSoundSource* s = target.get();
    bind([s] { return s->pan(); }, [s](float v) { s->setPan(v); }, [s] { s->stop(); });
}

GSSoundSourcePitchBender::GSSoundSourcePitchBender(std::shared_ptr<GSSoundSource> target, int type, float startVal,
                                                   float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    GSSoundSource* s = target.get();
    bind([s] { return s->pitch(); }, [s](float v) { s->setPitch(v); }, [s] { s->stop(); });
}

GSSoundEngineFader::GSSoundEngineFader(std::shared_ptr<GSSoundEngine> target, int type, float startVal, float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    GSSoundEngine* e = target.get();
    bind([e] { return e->masterGain(); }, [e](float v) { e->setMasterGain(v); }, [e] { e->stopAllSounds(); });
}

GSLongAudioSourceFader::GSLongAudioSourceFader(std::shared_ptr<GSLongAudioSource> target, int type, float startVal,
                                               float endVal)
    : GSPropertyModifier(target, type, startVal, endVal)
{
    GSLongAudioSource* l = target.get();
    bind([l] { return l->volume(); }, [l](float v) { l->setVolume(v); }, [l] { l->pause(); });
}

}  // namespace GxSound
