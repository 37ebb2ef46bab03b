// The sound-effect engine on the loopback device: its tables, source groups
// and round-robin, refusals, gain and mute, held sources, unloading and the
// asynchronous loader.
#include "AudioTestSupport.h"

#include "audio/BufferManager.h"
#include "audio/NotificationCenter.h"
#include "audio/SoundEngine.h"
#include "support/LogCapture.h"

#include <AL/al.h>

#include <atomic>
#include <set>
#include <thread>

namespace sound_engine_test {

using namespace audiotest;
using GxSound::GSSoundEngine;
using GxSound::kGSNoSource;
using GxSound::kGSPlayRefused;

// Drives a real sound engine and checks it from three sides: the values its methods return, the
// state OpenAL reports for its sources, and the samples rendered from the device. The fixture
// makes a fresh engine before a test and drops it before the base fixture is torn down. Tests fill
// table entries with sine tones, start them with playSound, and then either render audio or query
// the source that playSound named. Sound only advances when render is called, so tests that do not
// render can rely on a started tone still playing. The last tests cover loading from files, on a
// worker thread and through a buffer manager, and objects that share one mute and enabled state.
class SoundEngineTest : public LoopbackTest {
protected:
    // The base fixture has to be set up before the engine is created. A fatal failure here keeps
    // the test body from running on an engine that does not work.
    void SetUp() override
    {
        LoopbackTest::SetUp();
        engine = GSSoundEngine::create();
        ASSERT_TRUE(engine->functioning());
    }

    // Runs in the reverse order of SetUp: the engine is let go while what the base fixture set up
    // still exists.
    void TearDown() override
    {
        engine.reset();
        LoopbackTest::TearDown();
    }

    // Loads `frames` of a mono sine into a sound id.
    void loadTone(int soundId, int frames, double amplitude = 0.5)
    {
        // The engine takes a size in bytes, and a 16-bit sample has two, so 100 mono frames are
        // passed as 200 bytes.
        const std::vector<int16_t> samples = sine(frames, 1, 441.0, amplitude);
        ASSERT_TRUE(engine->loadBufferFromData(soundId, samples.data(), AL_FORMAT_MONO16,
                                               static_cast<int>(samples.size() * 2), kRate));
    }

    // Asks OpenAL directly rather than the engine. The starting value 0 is no valid source state,
    // so a failed query matches none of the expected states.
    static ALint state(std::uint32_t source)
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    std::shared_ptr<GSSoundEngine> engine;
};

TEST_F(SoundEngineTest, StartsWith32SourcesInOneGroupAnd64Buffers)
{
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_NE(engine->openALContext(), nullptr);
    // Creating the engine also makes its context current, which the direct OpenAL calls in these
    // tests depend on.
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    EXPECT_EQ(engine->bufferState(0), GxSound::GSBufferStateEmpty);
}

// The table starts at 64 entries and grows just far enough, in steps of 16, to contain the id. Id
// 64 needs 65 entries and gives 80; id 100 needs 101, which passes 96 and gives 112; id 111 then
// fits without growth.
TEST_F(SoundEngineTest, ATablePastItsEndGrowsBySteps16)
{
    struct Case {
        int soundId;
        int total;
    } cases[] = {{10, 64}, {64, 80}, {80, 96}, {100, 112}, {111, 112}};
    for (const Case& c : cases) {
        loadTone(c.soundId, 100);
        EXPECT_EQ(engine->bufferTotal(), c.total) << c.soundId;
        EXPECT_TRUE(engine->validateBufferId(c.soundId));
    }
    // With 112 entries the last valid id is 111. A query outside the table answers with the failed
    // state and does not grow it.
    EXPECT_EQ(engine->bufferState(112), GxSound::GSBufferStateFailed);  // outside the table
    EXPECT_FALSE(engine->loadBufferFromData(-1, "xx", AL_FORMAT_MONO16, 2, kRate));
    gxtest::LogCapture log;
    // The maximum is a count, so the id equal to it is already one too many. It is refused with a
    // logged message instead of growing the table.
    EXPECT_FALSE(engine->loadBufferFromData(GxSound::kGSMaxBufferTotal, "xx", AL_FORMAT_MONO16, 2, kRate));
    EXPECT_TRUE(log.contains("GSSoundEngine: sound id 65536"));
}

TEST_F(SoundEngineTest, BufferFactsFollowTheFormat)
{
    // One second of the largest format: 44100 frames of two 16-bit channels are 176400 bytes. The
    // smaller cases read only the front part of it.
    const std::vector<uint8_t> second(176400, 0x40);
    struct Case {
        int format;
        int size;
        float duration;
    } cases[] = {
        {AL_FORMAT_STEREO16, 176400, 1.0f},
        {AL_FORMAT_MONO16, 88200, 1.0f},
        {AL_FORMAT_STEREO8, 88200, 1.0f},
        {AL_FORMAT_MONO8, 22050, 0.5f},
    };
    // Duration is size divided by bytes per frame and by frequency: 22050 bytes of 8-bit mono at
    // 44100 Hz give 0.5 s. Reusing id 3 also shows that a new load replaces the facts of the
    // previous one.
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(3, second.data(), c.format, c.size, 44100));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.duration) << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(3), c.size);
        EXPECT_EQ(engine->bufferFrequencyInHertz(3), 44100);
    }
    // Covers a negative id, an id inside the table with nothing loaded yet, and an id past its
    // end. All three answer -1, so a caller can tell them from a real size or duration.
    for (int invalid : {-1, 5, 1000}) {
        EXPECT_FALSE(engine->validateBufferId(invalid));
        EXPECT_EQ(engine->bufferDurationInSeconds(invalid), -1.0f);
        EXPECT_EQ(engine->bufferSizeInBytes(invalid), -1);
        EXPECT_EQ(engine->bufferFrequencyInHertz(invalid), -1);
    }
    // Null data or data OpenAL refuses leave the entry failed.
    EXPECT_FALSE(engine->loadBufferFromData(4, nullptr, AL_FORMAT_MONO16, 2, kRate));
    EXPECT_EQ(engine->bufferState(4), GxSound::GSBufferStateFailed);
    EXPECT_FALSE(engine->loadBufferFromData(5, second.data(), 0x1234, 100, kRate));
    EXPECT_EQ(engine->bufferState(5), GxSound::GSBufferStateFailed);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, PlayingIsHeardAtTheListenerGainAndEndsWithTheSound)
{
    loadTone(0, 4410);
    const std::uint32_t id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_NE(id, kGSPlayRefused);
    ASSERT_NE(id, kGSNoSource);
    // Rendering 8192 frames runs well past the 4410 of the tone, so the source reaches its end and
    // stops by itself.
    std::vector<float> out = render(8192);
    // The window ends at frame 4000, inside the tone, so trailing silence does not lower the
    // level. It is the reference for the half-gain check below.
    const double full = rms(out, 0, 0, 4000);
    EXPECT_GT(full, 0.1);
    EXPECT_NEAR(static_cast<double>(soundEnd(out)), 4410.0, 8.0);
    EXPECT_EQ(state(id), AL_STOPPED);

    engine->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    // Source 0 has stopped and is free again, yet the next play gets source 1: the round-robin
    // moves on rather than returning to the first free source.
    ASSERT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), engine->sourceName(1));
    // 5000 frames outlast the tone, so nothing of this play is mixed into the pan check that
    // follows.
    out = render(5000);
    EXPECT_NEAR(rms(out, 0, 0, 4000) / full, 0.5, 0.01);

    // The source's own gain multiplies; a pan to the left leaves the right
    // side quiet.
    engine->setMasterGain(1.0f);
    // The arguments after the group are pitch, pan, gain and looping, so this is pan -1 at gain
    // 0.25.
    engine->playSound(0, 0, 1.0f, -1.0f, 0.25f, false);
    out = render(4000);
    EXPECT_GT(rms(out, 0), 10.0 * rms(out, 1));
    EXPECT_GT(rms(out, 0), 0.05);
}

TEST_F(SoundEngineTest, LoopingPlaysOnUntilStopped)
{
    loadTone(0, 1000);
    const std::uint32_t id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    std::vector<float> out = render(8000);
    // The tone is 1000 frames long, so frames 7000 to 8000 are its eighth pass. Without looping
    // they would be silent.
    EXPECT_GT(rms(out, 0, 7000, 8000), 0.1);
    EXPECT_EQ(state(id), AL_PLAYING);
    engine->stopSound(id);
    EXPECT_EQ(state(id), AL_STOPPED);
    EXPECT_EQ(soundEnd(render(1000)), 0u);
}

TEST_F(SoundEngineTest, RoundRobinTakesOverTheSourceThatStartedFirst)
{
    loadTone(0, 44100);
    std::vector<std::uint32_t> ids;
    // One play more than there are sources. Nothing is rendered, so no tone ends and the 33rd play
    // has to interrupt one.
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    const std::set<std::uint32_t> distinct(ids.begin(), ids.begin() + 32);
    EXPECT_EQ(distinct.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], engine->sourceName(i));
    EXPECT_EQ(ids[32], ids[0]);
    for (std::uint32_t id : ids) EXPECT_EQ(state(id), AL_PLAYING);

    // A non-interruptible group whose sources all play has none to give.
    engine->setSourceGroupNonInterruptible(0, true);
    // The same situation as the 33rd play above, but now the group may not interrupt, so the call
    // reports that it has no source.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kGSNoSource);
    engine->stopSound(ids[5]);
    // The search passes over the playing sources until it reaches the one just stopped, wherever
    // the round-robin stood.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[5]);
}

// Two results are kept apart: kGSPlayRefused when the sound is not playable or the group or engine
// is disabled, and kGSNoSource when no source can be picked, as with an unknown group.
TEST_F(SoundEngineTest, RefusalsSayWhy)
{
    loadTone(0, 100);
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), kGSPlayRefused);   // empty buffer
    EXPECT_EQ(engine->playSound(-1, 0, 1, 0, 1, false), kGSPlayRefused);  // outside the table
    EXPECT_EQ(engine->playSound(500, 0, 1, 0, 1, false), kGSPlayRefused);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kGSNoSource);  // no such group
    EXPECT_EQ(engine->playSound(0, -1, 1, 0, 1, false), kGSNoSource);

    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
    engine->setSourceGroupEnabled(0, true);

    // Looping, so the stopped state checked below can only come from disabling the engine.
    const std::uint32_t id = engine->playSound(0, 0, 1, 0, 1, true);
    engine->setEnabled(false);
    EXPECT_EQ(state(id), AL_STOPPED);  // disabling stops everything
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
    engine->setEnabled(true);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
}

TEST_F(SoundEngineTest, GroupsTakeConsecutiveSources)
{
    loadTone(0, 44100);
    const int totals[] = {2, 3};
    // Group 0 gets sources 0 and 1, group 1 gets sources 2 to 4. The fourth play in group 1
    // therefore wraps to source 2, while group 0 still begins at source 0 because each group keeps
    // its own position.
    ASSERT_TRUE(engine->defineSourceGroups(totals, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceName(2));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceName(3));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceName(4));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceName(2));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), engine->sourceName(0));

    // Stopping a group stops its sources only.
    engine->stopSourceGroup(1);
    EXPECT_EQ(state(engine->sourceName(2)), AL_STOPPED);
    EXPECT_EQ(state(engine->sourceName(0)), AL_PLAYING);

    // A value that is not a number counts as 0, which no group may have; nor
    // may the groups ask for more sources than exist. Nothing changes then.
    gxtest::LogCapture log;
    EXPECT_FALSE(engine->defineSourceGroups(gx::ValueVector{gx::Value(2), gx::Value("x")}));
    // 30 and 3 add up to 33, one more than the 32 sources.
    EXPECT_FALSE(engine->defineSourceGroups(gx::ValueVector{gx::Value(30), gx::Value(3)}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    EXPECT_EQ(log.count(), 2u);
    // A floating-point 2.0 is accepted as a count, and 30 plus 2 uses exactly all 32 sources.
    // Group 1 then starts at source 30.
    ASSERT_TRUE(engine->defineSourceGroups(gx::ValueVector{gx::Value(30), gx::Value(2.0)}));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceName(30));
}

TEST_F(SoundEngineTest, PauseResumeAndStopActOnSources)
{
    loadTone(0, 44100);
    const std::uint32_t a = engine->playSound(0, 0, 1, 0, 1, false);
    const std::uint32_t b = engine->playSound(0, 0, 1, 0, 1, false);
    engine->pauseSound(a);
    EXPECT_EQ(state(a), AL_PAUSED);
    engine->resumeSound(b);  // playing: untouched
    EXPECT_EQ(state(b), AL_PLAYING);
    engine->resumeSound(a);
    EXPECT_EQ(state(a), AL_PLAYING);
    engine->pauseAllSounds();
    EXPECT_EQ(state(a), AL_PAUSED);
    EXPECT_EQ(state(b), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(state(b), AL_PLAYING);
    engine->stopAllSounds();
    EXPECT_EQ(state(a), AL_STOPPED);
    engine->resumeSound(a);  // stopped: stays stopped
    EXPECT_EQ(state(a), AL_STOPPED);
    engine->stopSound(0xDEAD);  // no such source: nothing happens
    // The unknown id must not leave an OpenAL error behind, where a later check would blame it on
    // another call.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, MutingKeepsTheGainForLater)
{
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    // While muted, the engine reports the stored gain although the real listener gain is 0.
    // Reading the gain back from OpenAL would lose the value to restore.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    ALfloat listener = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMasterGain(0.3f);  // stored while muted
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    // Unmuting twice must leave the gain as it is.
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

TEST_F(SoundEngineTest, UnloadingStopsItsSourcesAndEmptiesTheEntry)
{
    loadTone(0, 44100);
    loadTone(1, 44100);
    const std::uint32_t a = engine->playSound(0, 0, 1, 0, 1, false);
    const std::uint32_t b = engine->playSound(1, 0, 1, 0, 1, false);
    // OpenAL will not delete a buffer still attached to a source, so the sources using it have to
    // be stopped and detached first. Source b plays another sound and carries on.
    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(state(a), AL_STOPPED);
    EXPECT_EQ(state(b), AL_PLAYING);
    EXPECT_EQ(engine->bufferState(0), GxSound::GSBufferStateEmpty);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
    EXPECT_FALSE(engine->unloadBuffer(64));
    // Loading into a ready entry replaces its sound.
    loadTone(1, 100);
    // Replacing a sound stops its sources just as unloading does. The new size is 100 frames of
    // two bytes.
    EXPECT_EQ(state(b), AL_STOPPED);
    EXPECT_EQ(engine->bufferSizeInBytes(1), 200);
}

TEST_F(SoundEngineTest, AHeldSourceIsNeverPickedForOtherPlays)
{
    loadTone(0, 44100);
    loadTone(1, 2205);
    std::shared_ptr<GxSound::GSSoundSource> held = engine->soundSourceForSound(1, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->sourceId(), engine->sourceName(0));
    EXPECT_EQ(held->soundId(), 1);
    EXPECT_FLOAT_EQ(held->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FLOAT_EQ(held->pan(), 0.0f);
    EXPECT_FALSE(held->looping());
    // 2205 frames at 44100 Hz.
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 0.05f);

    // With one source held, 31 remain, so 70 plays go round them more than twice and would meet
    // the held one if it were still in the rotation.
    for (int i = 0; i < 70; ++i) EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), held->sourceId());
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());

    // Its properties are the source's.
    held->setGain(0.5f);
    held->setPitch(1.5f);
    held->setPan(0.25f);
    held->setLooping(true);
    EXPECT_FLOAT_EQ(held->gain(), 0.5f);
    EXPECT_FLOAT_EQ(held->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(held->pan(), 0.25f);
    EXPECT_TRUE(held->looping());
    held->setMute(true);
    // The object remembers its own gain while muted; only the gain of the OpenAL source drops to
    // 0, and unmuting writes 0.5 back.
    EXPECT_FLOAT_EQ(held->gain(), 0.5f);
    ALfloat gain = -1.0f;
    alGetSourcef(held->sourceId(), AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    held->setMute(false);
    alGetSourcef(held->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_TRUE(held->pause());
    EXPECT_FALSE(held->isPlaying());
    held->setEnabled(false);
    EXPECT_FALSE(held->play());
    EXPECT_FALSE(held->isPlaying());
    held->setEnabled(true);
    held->setSoundId(0);
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 1.0f);
    held->setSoundId(9999);  // not in the table: nothing attached
    // The refused id leaves the previous sound id in place.
    EXPECT_EQ(held->soundId(), 0);

    // Freed, the source goes back to the round-robin.
    const std::uint32_t released = held->sourceId();
    held.reset();
    bool picked = false;
    // 32 plays are enough to go once round all the sources. The |= does not short-circuit, so the
    // loop goes on playing after a match.
    for (int i = 0; i < 32; ++i) picked |= engine->playSound(0, 0, 1, 0, 1, false) == released;
    EXPECT_TRUE(picked);

    // With every source held, there is none to give.
    std::vector<std::shared_ptr<GxSound::GSSoundSource>> all;
    // Holding works on sources that are still playing from the loop above. The vector keeps the
    // objects alive, and with them the claim on their sources.
    for (int i = 0; i < 32; ++i) all.push_back(engine->soundSourceForSound(0, 0));
    for (const auto& s : all) ASSERT_NE(s, nullptr);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSNoSource);
}

TEST_F(SoundEngineTest, APlayWithNoCurrentContextIsAnnounced)
{
    loadTone(0, 100);
    std::atomic<int> announced{0};
    auto& center = GxSound::NotificationCenter::defaultCenter();
    const auto id = center.addObserver(GxSound::kGSN_BadAlContext, [&](const GxSound::Notification&) { ++announced; });
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSNoSource);
    // The count is already 1 when playSound returns, so the notification is delivered within the
    // call.
    EXPECT_EQ(announced, 1);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    // The observer refers to a local variable and must be removed before the test returns.
    center.removeObserver(id);
    // The context has to be current again for the next play and for the teardown.
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSNoSource);
}

TEST_F(SoundEngineTest, FilesLoadOnAWorkerThreadAndTheEndIsAnnouncedThere)
{
    const std::string a = putSound("a.wav", host::SoundFileType::Wav16, sine(1000, 1), 1);
    const std::string b = putSound("b.flac", host::SoundFileType::Flac16, sine(2000, 2), 2);
    std::atomic<bool> done{false};
    std::thread::id postedOn;
    auto& center = GxSound::NotificationCenter::defaultCenter();
    const auto id = center.addObserver(GxSound::kGSN_AsynchLoadComplete, [&](const GxSound::Notification&) {
        // Written before done is set. The atomic flag makes this plain variable safe to read once
        // the test has seen done as true.
        postedOn = std::this_thread::get_id();
        done = true;
    });
    gxtest::LogCapture log;
    // Three cases in one batch: an ordinary file, an id beyond the 64 entries that makes the table
    // grow to 80, and a file that does not exist.
    engine->loadBuffersAsynchronously({std::make_shared<GxSound::GSBufferLoadRequest>(0, a),
                                       std::make_shared<GxSound::GSBufferLoadRequest>(70, b),
                                       std::make_shared<GxSound::GSBufferLoadRequest>(2, package + "none.wav")});
    // Waits at least 60 seconds, in steps of 5 ms, before giving up, so a stuck loader fails the
    // test instead of hanging it.
    for (int i = 0; i < 12000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Comes before the assertion, which may leave the test early while the observer still refers
    // to its locals.
    center.removeObserver(id);
    ASSERT_TRUE(done);
    EXPECT_NE(postedOn, std::this_thread::get_id());
    // Progress counts requests dealt with, so it reaches 1 even though one of them failed.
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(0), 2000);
    // 2000 stereo frames at four bytes each.
    EXPECT_EQ(engine->bufferSizeInBytes(70), 8000);
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_EQ(engine->bufferState(2), GxSound::GSBufferStateFailed);
    EXPECT_TRUE(log.contains("GSSoundEngine: cannot load " + package + "none.wav"));
}

TEST_F(SoundEngineTest, TheBufferManagerDecodesAFileOnceAndReusesGivenBackIds)
{
    GxSound::GSBufferManager manager(engine.get());
    const std::string click = putSound("click.wav", host::SoundFileType::Wav16, sine(500, 1), 1);
    const std::string tap = putSound("tap.wav", host::SoundFileType::Wav16, sine(700, 1), 1);
    // The second argument says whether to load a file that has no buffer yet. With false the call
    // only looks it up and answers -1.
    EXPECT_EQ(manager.bufferForFile(click, false), -1);
    EXPECT_EQ(manager.bufferForFile(click, true), 0);
    ::unlink(click.c_str());  // decoded once: the file is not read again
    EXPECT_EQ(manager.bufferForFile(click, true), 0);
    EXPECT_EQ(manager.bufferForFile(tap, true), 1);

    gxtest::LogCapture log;
    const std::string bad = put("bad.wav", "RIFF....WAVEjunk");
    // Ids 0 and 1 are taken, so this attempt uses id 2 and hands it back on failure. A failure is
    // not remembered, which is why the second call logs again.
    EXPECT_EQ(manager.bufferForFile(bad, true), -1);
    EXPECT_EQ(manager.bufferForFile(bad, true), -1);  // tried again, and said again
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(log.contains("GSSoundEngine: cannot load " + bad));
    // The id a failed load took back is the next one given.
    const std::string end = putSound("end.wav", host::SoundFileType::Wav16, sine(300, 2), 2);
    EXPECT_EQ(manager.bufferForFile(end, true), 2);

    // Empties the engine's entry and frees id 1, which the last line of this test gets for a new
    // file.
    manager.releaseBufferForFile(tap);
    EXPECT_EQ(engine->bufferState(1), GxSound::GSBufferStateEmpty);
    EXPECT_EQ(manager.bufferForFile(tap, false), -1);
    manager.releaseBufferForFile(tap);  // unknown now: nothing happens
    EXPECT_EQ(manager.bufferForFile(put("alert.wav", wavBytes(sine(100, 1), 1)), true), 1);
}

TEST_F(SoundEngineTest, InterruptTargetGroupsShareOneState)
{
    loadTone(0, 44100);
    auto member = engine->soundSourceForSound(0, 0);
    ASSERT_NE(member, nullptr);
    GxSound::GSAudioInterruptTargetGroup group;
    group.setMute(true);
    // Joining overrides the member's own setting: it was not muted before and is now.
    group.addAudioInterruptTarget(member);  // takes the group's state
    EXPECT_TRUE(member->mute());
    group.setEnabled(false);
    EXPECT_FALSE(member->enabled());
    EXPECT_FALSE(member->play());
    // Mute and enabled are separate: the member is unmuted here while it stays disabled.
    group.setMute(false);
    EXPECT_FALSE(member->mute());
    group.removeAudioInterruptTarget(member);
    group.setEnabled(true);
    // After removal, changes to the group no longer reach the former member. It keeps the disabled
    // state it had when it left.
    EXPECT_FALSE(member->enabled());
}

}  // namespace sound_engine_test
