// The curves of the property modifiers, and each modifier moving its
// target's property and stopping it at the end.
#include "AudioTestSupport.h"

#include "audio/AudioManager.h"
#include "audio/PropertyModifier.h"
#include "audio/SoundEngine.h"

#include <AL/al.h>

namespace property_modifier_test {

using namespace audiotest;
using namespace GxSound;

// Checks the interpolation curves by themselves, then the modifiers that put those curves on a
// master gain, a source's gain, pan and pitch, and the music's volume. The tests pass the position
// from 0 to 1 straight to modify(), so no clock is involved, and read the result back from the
// target. Reaching the end stops the target only where stopTargetWhenComplete was set.
TEST(FloatInterpolatorTest, CurvesFromStartToEnd)
{
    // The S-curve values fit t*t*(3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625. A rising
    // exponential fits 2^(10(t - 1)) - 0.001, so 0.5 gives 0.03125 - 0.001 = 0.03025, while a
    // falling one leaves 2^(-10t), 0.03125 at 0.5. Type 7 is no known curve and gives 0 here;
    // positions past 1 and NaN give the end value.
    struct Case {
        int type;
        float start, end, t, value;
    } cases[] = {
        {GSInterpolationLinear, 0, 1, 0.25f, 0.25f},
        {GSInterpolationLinear, 2, -2, 0.5f, 0.0f},
        {GSInterpolationSCurve, 0, 1, 0.5f, 0.5f},
        {GSInterpolationSCurve, 0, 1, 0.25f, 0.15625f},
        {GSInterpolationSCurve, 1, 0, 0.0f, 1.0f},
        {GSInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {GSInterpolationExponential, 0, 1, 0.5f, 0.03025f},
        {GSInterpolationExponential, 0, 1, 1.0f, 1.0f},
        {GSInterpolationExponential, 1, 0, 0.0f, 1.0f},
        {GSInterpolationExponential, 1, 0, 0.5f, 1.0f - (1.0f - 0.03125f)},
        {GSInterpolationExponential, 1, 1, 0.5f, 1.0f},
        {7, 0, 1, 0.5f, 0.0f},
        {GSInterpolationLinear, 0, 1, 1.5f, 1.0f},
        {GSInterpolationSCurve, 3, 5, NAN, 5.0f},
    };
    for (const Case& c : cases) {
        GSFloatInterpolator curve(c.type, c.start, c.end);
        // The tolerance must stay well below 0.001, or the rising and falling exponentials could
        // not be told apart at 0.5.
        EXPECT_NEAR(curve.interpolate(c.t), c.value, 1e-6) << "type " << c.type << " t " << c.t;
    }
}

TEST(PropertyModifierTest, TheBaseMovesNothingAndKeepsItsValues)
{
    // The base accepts a null target, and its property reads 0 whatever position it is given.
    GSPropertyModifier modifier(nullptr, GSInterpolationLinear, 0.0f, 1.0f);
    modifier.modify(0.5f);
    modifier.modify(1.0f);
    EXPECT_EQ(modifier.targetProperty(), 0.0f);
    modifier.setEndValue(4.0f);
    modifier.setStartValue(2.0f);
    EXPECT_EQ(modifier.endValue(), 4.0f);
    EXPECT_EQ(modifier.startValue(), 2.0f);
    modifier.setInterpolationType(GSInterpolationSCurve);
    EXPECT_EQ(modifier.interpolationType(), GSInterpolationSCurve);
    EXPECT_FALSE(modifier.stopTargetWhenComplete());
}

class ModifierTargetTest : public LoopbackTest {};

TEST_F(ModifierTargetTest, FadersMoveTheirPropertyAndStopTheirTargetWhenAsked)
{
    auto engine = GSSoundEngine::create();
    // Nothing is rendered in this test, so the tone never runs out and a stopped source can only
    // be the fader's doing.
    const std::vector<int16_t> tone = sine(44100, 1);
    ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), AL_FORMAT_MONO16, 88200, kRate));

    GSSoundEngineFader engineFader(engine, GSInterpolationLinear, 1.0f, 0.0f);
    const std::uint32_t id = engine->playSound(0, 0, 1, 0, 1, false);
    engineFader.modify(0.25f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.75f);
    EXPECT_FLOAT_EQ(engineFader.targetProperty(), 0.75f);
    engineFader.setEndValue(0.1f);
    engineFader.modify(0.5f);
    // The curve runs from the start value to the new end, not on from the present gain: 1 + (0.1 -
    // 1) * 0.5 = 0.55.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.55f);
    engineFader.modify(1.0f);  // the end value; no stop asked
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.1f);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    engineFader.setStopTargetWhenComplete(true);
    // A position past the end counts as the end, and now the engine's sounds are stopped too.
    engineFader.modify(2.0f);
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    std::shared_ptr<GSSoundSource> held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->play());
    GSSoundSourceFader fader(held, GSInterpolationLinear, 1.0f, 0.0f);
    GSSoundSourcePanner panner(held, GSInterpolationLinear, -1.0f, 1.0f);
    GSSoundSourcePitchBender bender(held, GSInterpolationSCurve, 1.0f, 2.0f);
    fader.modify(0.5f);
    panner.modify(0.25f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(held->gain(), 0.5f);
    EXPECT_FLOAT_EQ(held->pan(), -0.5f);
    // The S-curve passes through its middle at 0.5, so the pitch is halfway from 1 to 2.
    EXPECT_FLOAT_EQ(held->pitch(), 1.5f);
    // Only the panner is asked to stop the source; the fader and the bender on it are not.
    panner.setStopTargetWhenComplete(true);
    panner.modify(1.0f);
    EXPECT_FLOAT_EQ(held->pan(), 1.0f);
    EXPECT_FALSE(held->isPlaying());
}

TEST_F(ModifierTargetTest, TheLongAudioFaderPausesAtTheEnd)
{
    GSAudioManager* manager = GSAudioManager::sharedManager();
    manager->playBackgroundMusic(putSound("music.wav", host::SoundFileType::Wav16, sine(kRate, 1), 1), true);
    GSLongAudioSourceFader fader(manager->backgroundMusic(), GSInterpolationExponential, 1.0f, 0.0f);
    fader.modify(0.1f);
    // Falling from 1 to 0, the exponential leaves 2^(-10 * 0.1) = 0.5 of the volume.
    EXPECT_NEAR(manager->backgroundMusic()->volume(), 0.5f, 1e-6);
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_EQ(manager->backgroundMusic()->volume(), 0.0f);
    // Stopping the target means pausing here: the music stays loaded in the manager.
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

}  // namespace property_modifier_test
