// Particle systems: emission timing, particle state after fixed steps with a
// seeded random source, removal of dead particles, both emitter modes,
// property lists written at run time (texture files and embedded gzip +
// base64 images), bad lists, quads, batching and a frame read back as
// pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Value.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/ParticleBatchNode.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Scene.h"
#include "support/Encodings.h"
#include "support/LogCapture.h"
#include "support/PngEncode.h"

namespace particle_system_test {

using gx::BlendFunc;
using gx::Color4F;
using gx::ParticleSystem;
using gx::ParticleSystemQuad;
using gx::Value;
using gx::ValueMap;
using gx::Vec2;
using gxtest::Pixel;
using Bytes = std::vector<uint8_t>;
using PositionType = ParticleSystem::PositionType;

// --- helpers --------------------------------------------------------------------

using gxtest::LogCapture;

// The emitters' random sequence, written out from its definition.
struct Lcg {
    // The whole state of the sequence. Being unsigned, it wraps modulo 2^32 when multiplied, which
    // the recurrence in next() relies on.
    uint32_t s;
    float next()
    {
        // Only the low 15 bits become the result, so it runs from -1 up to -1 + 32767 / 16384 =
        // 0.99994 and never reaches 1. From a state of 0 the next state is 1 and the result is -1
        // + 1 / 16384 = -0.99994.
        s = s * 134775813u + 1u;
        return -1.0f + static_cast<float>(s & 0x7FFF) / 16384.0f;
    }
    // Uses up one number of the sequence even when the variance is 0. Calls with a zero variance
    // must therefore stay in place, or each later value would be compared with the wrong draw. The
    // result lies from base - variance up to just below base + variance.
    float spread(float base, float variance) { return base + variance * next(); }
};

// An RGBA PNG of one colour.
Bytes encodePng(int width, int height, Pixel colour)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    return gxtest::encodePng(width, height, PNG_COLOR_TYPE_RGBA, pixels);
}

Bytes textBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The stream is a temporary, so it is flushed and closed before the function returns and the file
// can be read at once. Binary mode keeps PNG bytes from being changed as line ends. The directory
// has to exist already.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

gx::Texture2D* whiteTexture(int size, bool premultiplied)
{
    // With all four channels at 255 the bytes are the same whether colours are premultiplied or
    // not. The two kinds of texture differ only in the flag passed below, so a test sees the
    // effect of the flag alone.
    const Bytes pixels(static_cast<size_t>(size * size * 4), 255);
    auto* image = new gx::Image();
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), size, size, 8,
                                       premultiplied));
    auto* texture = new gx::Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    image->release();
    // The caller gets a texture it does not own. One that must outlive the current autorelease
    // pool has to be retained or handed to an owner such as an emitter.
    texture->autorelease();
    return texture;
}

// A complete gravity-mode particle list.
ValueMap gravityList()
{
    // The numbers are exact in binary floating point, so GravityListIsReadWhole can compare them
    // with EXPECT_EQ after a trip through a file.
    ValueMap m;
    m["maxParticles"] = Value(40);
    m["configName"] = Value("sparks");
    m["angle"] = Value(90.0f);
    m["angleVariance"] = Value(10.0f);
    m["duration"] = Value(-1.0f);
    m["blendFuncSource"] = Value(GL_SRC_ALPHA);
    m["blendFuncDestination"] = Value(GL_ONE);
    const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        // Start channels rise as 0.25, 0.5, 0.75, 1 and finish channels fall as 1, 0.75, 0.5,
        // 0.25, so two channels read in the wrong order show up in the colour comparison.
        m[std::string("startColor") + channels[i]] = Value(0.25f * float(i + 1));
        m[std::string("startColorVariance") + channels[i]] = Value(0.125f);
        m[std::string("finishColor") + channels[i]] = Value(1.0f - 0.25f * float(i));
        m[std::string("finishColorVariance") + channels[i]] = Value(0.0f);
    }
    m["startParticleSize"] = Value(12.0f);
    m["startParticleSizeVariance"] = Value(2.0f);
    m["finishParticleSize"] = Value(4.0f);
    m["finishParticleSizeVariance"] = Value(1.0f);
    m["sourcePositionx"] = Value(160.0f);
    m["sourcePositiony"] = Value(80.0f);
    m["sourcePositionVariancex"] = Value(7.0f);
    m["sourcePositionVariancey"] = Value(3.0f);
    m["rotationStart"] = Value(15.0f);
    m["rotationStartVariance"] = Value(5.0f);
    m["rotationEnd"] = Value(45.0f);
    m["rotationEndVariance"] = Value(6.0f);
    m["emitterType"] = Value(0);
    m["gravityx"] = Value(1.5f);
    m["gravityy"] = Value(-30.0f);
    m["speed"] = Value(60.0f);
    m["speedVariance"] = Value(8.0f);
    m["radialAcceleration"] = Value(-2.0f);
    m["radialAccelVariance"] = Value(0.5f);
    m["tangentialAcceleration"] = Value(3.0f);
    m["tangentialAccelVariance"] = Value(0.25f);
    m["rotationIsDir"] = Value(true);
    m["particleLifespan"] = Value(2.0f);
    m["particleLifespanVariance"] = Value(0.5f);
    return m;
}

// A radius-mode list without a texture or a configuration name. The radii and the turning speed
// have fractions on purpose, since RadiusValuesAreWholeWithAConfigurationName checks whether they
// are cut off. The finish size of -1 asks for the start size to be kept.
ValueMap radiusList()
{
    ValueMap m;
    m["maxParticles"] = Value(20);
    m["emitterType"] = Value(1);
    m["angle"] = Value(30.0f);
    m["maxRadius"] = Value(10.7f);
    m["maxRadiusVariance"] = Value(1.5f);
    m["minRadius"] = Value(3.9f);
    m["rotatePerSecond"] = Value(45.5f);
    m["rotatePerSecondVariance"] = Value(0.0f);
    m["particleLifespan"] = Value(4.0f);
    m["startParticleSize"] = Value(5.0f);
    m["finishParticleSize"] = Value(-1.0f);
    return m;
}

// Draws `seed` from rand() and restores rand() to give it again.
uint32_t seedRand(unsigned int value)
{
    // Seeding twice makes the next rand() call return the same number that is handed back here. An
    // emitter that draws its seed right afterwards starts from the value the caller knows, so no
    // other rand() call may come in between.
    std::srand(value);
    const auto seed = static_cast<uint32_t>(std::rand());
    std::srand(value);
    return seed;
}

// An emitter with fixed single-value settings: particles born at the source
// with the given life, standing still, of size 4, white.
ParticleSystemQuad* stillEmitter(int capacity, float life)
{
    // The capacity must be at least 1: createWithTotalParticles gives nullptr for 0, as
    // CapacityGrowsAndShrinks checks.
    ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(capacity);
    EXPECT_NE(e, nullptr);
    e->setLife(life);
    e->setStartSize(4.0f);
    // Keeps the size at its starting value for the whole life. Tests that compute corners or
    // pixels can then ignore the particle's age.
    e->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    e->setStartColor(Color4F::WHITE);
    e->setEndColor(Color4F::WHITE);
    e->setDuration(ParticleSystem::DURATION_INFINITY);
    return e;
}

// The centre of a quad.
Vec2 centre(const gx::V3F_C4B_T2F_Quad& q)
{
    // The midpoint of two opposite corners is the centre of a rectangle however it is turned, so
    // this also holds for spinning particles.
    return Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2);
}

// Gives each test a running, empty scene and a directory for the files it writes. Many tests never
// add their emitter to the scene and call update() themselves, which gives them exact control of
// the time steps; those that add it advance time with frame().
class ParticleSystemTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a director that may not have been set up.
        if (HasFatalFailure())
            return;
        // The slash at the end lets tests append a bare file name to the directory.
        dir = gxtest::tempDir("particles") + "/";
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    // Returns the full path, ready for ParticleSystemQuad::create. The map is taken by value, so a
    // caller can go on changing its own copy.
    std::string writeList(const std::string& name, ValueMap map)
    {
        const std::string path = dir + name;
        EXPECT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(map, path));
        return path;
    }

    std::string dir;
    // Borrowed: the fixture neither retains nor releases the scene that it hands to the director.
    gx::Scene* scene = nullptr;
};

// --- emission ---------------------------------------------------------------------

TEST_F(ParticleSystemTest, EmissionFollowsTheRateAndTheDuration)
{
    ParticleSystemQuad* e = stillEmitter(100, 10.0f);
    // Ten a second means one particle every 0.1 s, and the unused part of a step is carried over.
    // The accumulated times 0.05, 0.10, 0.15 and 0.20 give 0, 1, 1 and 2 particles. A life of 10 s
    // keeps deaths out of the count.
    e->setEmissionRate(10.0f);
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        e->update(0.05f);
        counts.push_back(e->getParticleCount());
    }
    // 0.05 / 0.1 truncates to nothing; the second step completes a particle.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2}));

    // A duration of 2 stops emission once more than 2 s have elapsed.
    ParticleSystemQuad* timed = stillEmitter(100, 10.0f);
    timed->setEmissionRate(4.0f);
    timed->setDuration(2.0f);
    // Steps of 0.5 add up without rounding, so after four of them the elapsed time is exactly 2.0.
    // That is not yet more than the duration and emission is still on; the fifth step reaches 2.5
    // and ends it.
    for (int i = 0; i < 4; ++i)
        timed->update(0.5f);
    EXPECT_TRUE(timed->isEmitting());
    timed->update(0.5f);
    EXPECT_FALSE(timed->isEmitting());
    const int emitted = timed->getParticleCount();
    EXPECT_GT(emitted, 0);
    // The particles live 10 s, so none dies in this step. An unchanged count therefore means that
    // nothing was born either.
    timed->update(0.5f);
    EXPECT_EQ(timed->getParticleCount(), emitted);

    // -1 emits forever; the limit is the capacity.
    ParticleSystemQuad* endless = stillEmitter(5, 100.0f);
    // Each 0.5 s step asks for about 500 particles against room for 5. The 25 s simulated here
    // stay below the life of 100 s, so the count is held by the capacity and not by deaths.
    endless->setEmissionRate(1000.0f);
    for (int i = 0; i < 50; ++i)
        endless->update(0.5f);
    EXPECT_TRUE(endless->isEmitting());
    EXPECT_EQ(endless->getParticleCount(), 5);
}

TEST_F(ParticleSystemTest, PausedEmissionAddsNothingButParticlesMove)
{
    ParticleSystemQuad* e = stillEmitter(10, 10.0f);
    e->setSpeed(10.0f);
    e->setAngle(0.0f);
    // addParticles works apart from the emission rate, so there is one particle to watch while
    // emission is paused. At angle 0 and speed 10 it travels 10 * 0.5 = 5 along x in the step
    // below, and a rate of 100 would have added more if the pause had no effect.
    e->addParticles(1);
    e->setEmissionRate(100.0f);
    e->pauseEmission();
    EXPECT_TRUE(e->isEmissionPaused());
    e->update(0.5f);
    EXPECT_EQ(e->getParticleCount(), 1);
    EXPECT_NEAR(e->getParticleData().posx[0], 5.0f, 1e-4f);
    e->resumeEmission();
    e->update(0.5f);
    EXPECT_GT(e->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, GravityParticlesFollowTheSeededSequence)
{
    ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(10);
    ASSERT_NE(e, nullptr);
    // Grouped particles record no birthplace, which is why startPosX and startPosY are expected to
    // be exactly 0 further down.
    e->setPositionType(PositionType::GROUPED);
    e->setLife(2.0f);
    e->setLifeVar(0.5f);
    e->setSourcePosition(Vec2(5, -5));
    e->setPosVar(Vec2(10, 4));
    e->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    e->setStartColorVar(Color4F(0.25f, 0, 0, 0.5f));
    e->setEndColor(Color4F(1, 0, 0, 0));
    e->setStartSize(8.0f);
    e->setStartSizeVar(2.0f);
    e->setEndSize(4.0f);
    e->setEndSizeVar(1.0f);
    e->setStartSpin(10.0f);
    e->setStartSpinVar(5.0f);
    e->setEndSpin(20.0f);
    e->setGravity(Vec2(0, -10));
    e->setRadialAccel(3.0f);
    e->setRadialAccelVar(1.0f);
    e->setTangentialAccel(2.0f);
    e->setTangentialAccelVar(1.0f);
    e->setAngle(90.0f);
    e->setAngleVar(30.0f);
    e->setSpeed(100.0f);
    e->setSpeedVar(20.0f);

    const int n = 3;
    // Must come directly before addParticles, which takes its seed from rand(). From here on the
    // Lcg gives the same numbers as the emitter, as long as they are asked for in the same order.
    Lcg r{seedRand(77)};
    e->addParticles(n);
    ASSERT_EQ(e->getParticleCount(), n);
    // A reference to the live arrays, not a copy: the checks after update() read the new state
    // through it. Indices stay valid because the shortest possible life, 1.5 s, outlasts the 0.25
    // s step, so no particle is removed.
    const gx::ParticleData& p = e->getParticleData();

    // The emitter fills one property for all new particles before it goes on to the next, and the
    // loops below draw in that order: all lives, then all x, then all y and so on, 57 draws for
    // three particles. Merging or reordering the loops would pair values with the wrong draws.
    float ttl[n], x[n], y[n], c[4][n], d[4][n], size[n], dsize[n], rot[n], drot[n], ra[n], ta[n], dx[n], dy[n];
    for (int i = 0; i < n; ++i)
        ttl[i] = std::max(r.spread(2.0f, 0.5f), 0.0f);
    for (int i = 0; i < n; ++i)
        x[i] = r.spread(5, 10);
    for (int i = 0; i < n; ++i)
        y[i] = r.spread(-5, 4);
    const float start[4] = {0.5f, 0.5f, 0.5f, 1.0f}, startVar[4] = {0.25f, 0, 0, 0.5f}, end[4] = {1, 0, 0, 0};
    // Alpha starts from 1.0 with a variance of 0.5, so a draw can give up to almost 1.5. The clamp
    // is part of the expected result and happens before the rate of change is worked out.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < n; ++i)
            c[k][i] = std::clamp(r.spread(start[k], startVar[k]), 0.0f, 1.0f);
    // The change per second that brings the colour to its end value just as life runs out: a red
    // of 0.5 heading for 1.0 over 2 s gives 0.25. The end colour has no variance but still uses up
    // one draw per channel and particle.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < n; ++i)
            d[k][i] = (std::clamp(r.spread(end[k], 0), 0.0f, 1.0f) - c[k][i]) / ttl[i];
    for (int i = 0; i < n; ++i)
        size[i] = std::max(r.spread(8, 2), 0.0f);
    // The end size is cut off at 0 before the difference is taken, in the same way as the start
    // size.
    for (int i = 0; i < n; ++i)
        dsize[i] = (std::max(r.spread(4, 1), 0.0f) - size[i]) / ttl[i];
    for (int i = 0; i < n; ++i)
        rot[i] = r.spread(10, 5);
    // The end spin was given no variance, yet a draw is made for each particle, so the call has to
    // stay.
    for (int i = 0; i < n; ++i)
        drot[i] = (r.spread(20, 0) - rot[i]) / ttl[i];
    for (int i = 0; i < n; ++i)
        ra[i] = r.spread(3, 1);
    for (int i = 0; i < n; ++i)
        ta[i] = r.spread(2, 1);
    // The one place where two properties take turns: angle, then speed, for each particle.
    // Splitting this into two loops would break the match with the emitter.
    for (int i = 0; i < n; ++i) {
        const float a = r.spread(90, 30) * 0.0174532924f;
        const float v = r.spread(100, 20);
        dx[i] = std::cos(a) * v;
        dy[i] = std::sin(a) * v;
    }

    const float* colours[4] = {p.colorR, p.colorG, p.colorB, p.colorA};
    const float* deltas[4] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(p.timeToLive[i], ttl[i], 1e-5f);
        EXPECT_NEAR(p.posx[i], x[i], 1e-4f);
        EXPECT_NEAR(p.posy[i], y[i], 1e-4f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(colours[k][i], c[k][i], 1e-5f);
            EXPECT_GE(colours[k][i], 0.0f);
            EXPECT_LE(colours[k][i], 1.0f);
            EXPECT_NEAR(deltas[k][i], d[k][i], 1e-4f);
        }
        EXPECT_NEAR(p.size[i], size[i], 1e-4f);
        EXPECT_NEAR(p.deltaSize[i], dsize[i], 1e-4f);
        EXPECT_NEAR(p.rotation[i], rot[i], 1e-4f);
        EXPECT_NEAR(p.deltaRotation[i], drot[i], 1e-4f);
        EXPECT_NEAR(p.modeA.radialAccel[i], ra[i], 1e-5f);
        EXPECT_NEAR(p.modeA.tangentialAccel[i], ta[i], 1e-5f);
        EXPECT_NEAR(p.modeA.dirX[i], dx[i], 1e-3f);
        EXPECT_NEAR(p.modeA.dirY[i], dy[i], 1e-3f);
        EXPECT_EQ(p.startPosX[i], 0.0f);
        EXPECT_EQ(p.startPosY[i], 0.0f);
    }

    // One step of 0.25 s: accelerations about the source, then motion.
    const float dt = 0.25f;
    e->update(dt);
    ASSERT_EQ(e->getParticleCount(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // The unit vector from the source to the particle gives the radial direction, and (-ry,
        // rx) is the tangential one. At (3, 4) with radial 3 and tangential 2 the acceleration is
        // (0.6 * 3 - 0.8 * 2, 0.8 * 3 + 0.6 * 2 - 10) = (0.2, -6.4).
        const float length = std::sqrt(x[i] * x[i] + y[i] * y[i]);
        const float rx = x[i] / length, ry = y[i] / length;
        const float vx = dx[i] + (0 + rx * ra[i] - ry * ta[i]) * dt;
        const float vy = dy[i] + (ry * ra[i] + rx * ta[i] - 10) * dt;
        EXPECT_NEAR(p.modeA.dirX[i], vx, 1e-3f);
        EXPECT_NEAR(p.modeA.dirY[i], vy, 1e-3f);
        // The position moves by the velocity already updated in this step. Using the old velocity
        // would be off by acceleration * dt * dt, far more than the tolerance.
        EXPECT_NEAR(p.posx[i], x[i] + vx * dt, 1e-3f);
        EXPECT_NEAR(p.posy[i], y[i] + vy * dt, 1e-3f);
        EXPECT_NEAR(p.timeToLive[i], ttl[i] - dt, 1e-5f);
        EXPECT_NEAR(p.colorR[i], c[0][i] + d[0][i] * dt, 1e-4f);
        EXPECT_NEAR(p.size[i], std::max(size[i] + dsize[i] * dt, 0.0f), 1e-4f);
        EXPECT_NEAR(p.rotation[i], rot[i] + drot[i] * dt, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, RandomValuesStayBelowTheUpperBound)
{
    ParticleSystemQuad* e = stillEmitter(ParticleSystem::MAX_PARTICLES, 10.0f);
    // Size 1 with variance 1 maps the random range [-1, 1) onto [0, 2), so the bounds of the
    // sequence can be read straight from the sizes.
    e->setStartSize(1.0f);
    e->setStartSizeVar(1.0f);
    std::srand(5);
    for (int i = 0; i < 40; ++i)
        e->addParticles(250);
    ASSERT_EQ(e->getParticleCount(), 10000);
    const float* sizes = e->getParticleData().size;
    // The largest draw gives 1 + 0.99994, which stays below 2. The last two checks ask that the
    // range is really used: 0.01 is 0.5 % of its width, so about 50 of the 10000 values should
    // fall that close to each end.
    const auto [low, high] = std::minmax_element(sizes, sizes + 10000);
    EXPECT_GE(*low, 0.0f);
    EXPECT_LT(*high, 2.0f);
    EXPECT_LT(*low, 0.01f);
    EXPECT_GT(*high, 1.99f);
}

TEST_F(ParticleSystemTest, DeadParticlesAreReplacedAndLiveOnesKept)
{
    struct Case {
        std::vector<float> lives;
        std::vector<float> survivors;  // time to live after a 0.1 s step, sorted
    };
    // Places the dead at the end, at the front, in alternation and everywhere, so that closing a
    // gap is tried with live and dead particles on either side. A survivor has lost the 0.1 s
    // step: 5.0 becomes 4.9.
    const Case cases[] = {
        {{5.0f, 0.05f}, {4.9f}},
        {{6.0f, 7.0f, 0.05f}, {5.9f, 6.9f}},
        {{0.05f, 0.05f, 8.0f}, {7.9f}},
        {{0.05f, 3.0f, 0.05f, 4.0f}, {2.9f, 3.9f}},
        {{0.05f, 0.05f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives.size() << " particles, first life " << c.lives[0]);
        ParticleSystemQuad* e = stillEmitter(8, 1.0f);
        // A life setting applies to particles born after it, so adding them one by one gives each
        // its own life.
        for (float life : c.lives) {
            e->setLife(life);
            e->addParticles(1);
        }
        e->update(0.1f);
        ASSERT_EQ(e->getParticleCount(), static_cast<int>(c.survivors.size()));
        std::vector<float> ttl(e->getParticleData().timeToLive,
                               e->getParticleData().timeToLive + e->getParticleCount());
        // Removal may change the order of the survivors. Sorting makes the comparison depend only
        // on which ones are left.
        std::sort(ttl.begin(), ttl.end());
        for (size_t i = 0; i < ttl.size(); ++i)
            EXPECT_NEAR(ttl[i], c.survivors[i], 1e-5f);
    }
}

TEST_F(ParticleSystemTest, RestartEndsTheLiveParticles)
{
    ParticleSystemQuad* e = stillEmitter(8, 5.0f);
    e->addParticles(3);
    e->stopEmission();
    EXPECT_FALSE(e->isEmitting());
    e->restartEmission();
    EXPECT_TRUE(e->isEmitting());
    EXPECT_EQ(e->getElapsed(), 0.0f);
    // A step of length zero ages nothing, and the particles had 5 s to live. They can only be gone
    // because the restart ended them, with update() doing the removal.
    e->update(0.0f);
    EXPECT_EQ(e->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, EmitterRemovesItselfOnlyWhenDoneAndEmpty)
{
    // Finite duration: leaves its parent once the last particle is gone.
    ParticleSystemQuad* finite = stillEmitter(10, 0.35f);
    // One birth every 0.05 s until just past 0.2 s, each living 0.35 s, so the last particle is
    // gone after roughly 0.6 s. The 20 frames below cover 1 s and leave room to spare.
    finite->setEmissionRate(20.0f);
    finite->setDuration(0.2f);
    finite->setAutoRemoveOnFinish(true);
    // Leaving the parent drops the parent's reference. This one keeps the emitter alive, so
    // getParent() and the counts can still be read afterwards.
    finite->retain();
    scene->addChild(finite);
    bool sawParticles = false;
    for (int i = 0; i < 20 && finite->getParent(); ++i) {
        frame(0.05f);
        if (finite->getParent()) {
            // Remembers that particles existed, so an emitter that removed itself before its first
            // birth would not pass.
            sawParticles = sawParticles || finite->getParticleCount() > 0;
        } else {
            EXPECT_FALSE(finite->isEmitting());
            EXPECT_EQ(finite->getParticleCount(), 0);
        }
    }
    EXPECT_TRUE(sawParticles);
    EXPECT_EQ(finite->getParent(), nullptr);
    finite->release();

    // Still emitting: an empty moment between two particles is no end.
    ParticleSystemQuad* endless = stillEmitter(10, 0.1f);
    // One birth every 0.5 s with a life of 0.1 s leaves the emitter empty most of the time while
    // emission goes on.
    endless->setEmissionRate(2.0f);
    endless->setAutoRemoveOnFinish(true);
    scene->addChild(endless);
    bool sawEmpty = false;
    for (int i = 0; i < 30; ++i) {
        frame(0.1f);
        // Fatal on purpose: nothing here retains the emitter, so the pointer must not be used
        // again once the scene has let go of it.
        ASSERT_EQ(endless->getParent(), scene) << "frame " << i;
        // The first particle is due at about 0.5 s. Skipping frames 0 to 5 leaves out the
        // emptiness before it and counts only gaps between particles.
        sawEmpty = sawEmpty || (i > 5 && endless->getParticleCount() == 0);
    }
    EXPECT_TRUE(sawEmpty);
}

TEST_F(ParticleSystemTest, RunningEmittersAreListed)
{
    ParticleSystemQuad* e = stillEmitter(4, 1.0f);
    // Bound by reference, so the checks below see the registry change as the emitter enters and
    // leaves the running scene.
    auto& all = ParticleSystem::getAllParticleSystems();
    EXPECT_FALSE(all.contains(e));
    scene->addChild(e);
    EXPECT_TRUE(all.contains(e));
    scene->removeChild(e);
    EXPECT_FALSE(all.contains(e));
}

TEST_F(ParticleSystemTest, EndSizeAndEndRadiusOfMinusOneKeepTheStartValue)
{
    ValueMap list = radiusList();
    list["minRadius"] = Value(-1.0f);
    auto* e = ParticleSystemQuad::createWithTotalParticles(1);
    // Initialising again replaces the capacity of 1 with the list's 20, which the five particles
    // added below need.
    ASSERT_TRUE(e->initWithDictionary(list, ""));
    e->setEmissionRate(0.0f);
    e->addParticles(5);
    const gx::ParticleData& p = e->getParticleData();
    // A copy of the radii at birth, to compare with after each step. The angle keeps turning, so x
    // and y change while the distance from the source has to stay the same.
    std::vector<float> radius(p.modeB.radius, p.modeB.radius + 5);
    for (int step = 0; step < 4; ++step) {
        e->update(0.3f);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(p.modeB.deltaRadius[i], 0.0f);
            EXPECT_NEAR(std::hypot(p.posx[i], p.posy[i]), std::fabs(radius[i]), 1e-3f);
            EXPECT_EQ(p.size[i], 5.0f);
        }
    }

    // A real end size changes it.
    e->setEndSize(1.0f);
    // The new end size only affects particles born from now on. Five are still alive, so the new
    // one lands at index 5. It shrinks from 5 to 1 over 4 s, one unit a second, and is about 4.5
    // after the step.
    e->addParticles(1);
    const float born = p.size[5];
    e->update(0.5f);
    EXPECT_LT(p.size[5], born);
}

TEST_F(ParticleSystemTest, YFlipMirrorsTheMotion)
{
    struct Mode {
        const char* name;
        ValueMap list;
        float signX;  // how x compares between the flipped and the plain emitter
    };
    ValueMap gravity = gravityList();
    gravity.erase("textureFileName");
    // With the source at the origin, no spread and no radial or tangential pull, a position comes
    // only from velocity and gravity. The flipped emitter can then be compared by sign alone: the
    // expected gravity result is negated in x and y, the radius result in y only.
    gravity["sourcePositionVariancex"] = Value(0.0f);
    gravity["sourcePositionVariancey"] = Value(0.0f);
    gravity["sourcePositionx"] = Value(0.0f);
    gravity["sourcePositiony"] = Value(0.0f);
    gravity["radialAcceleration"] = Value(0.0f);
    gravity["radialAccelVariance"] = Value(0.0f);
    gravity["tangentialAcceleration"] = Value(0.0f);
    gravity["tangentialAccelVariance"] = Value(0.0f);
    const Mode modes[] = {{"gravity", gravity, -1.0f}, {"radius", radiusList(), 1.0f}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<Vec2> positions[2];
        for (int flipped = 0; flipped < 2; ++flipped) {
            ValueMap list = mode.list;
            if (flipped)
                list["yCoordFlipped"] = Value(-1);
            auto* e = ParticleSystemQuad::createWithTotalParticles(1);
            ASSERT_TRUE(e->initWithDictionary(list, ""));
            EXPECT_EQ(e->getYFlip(), flipped ? -1 : 1);
            e->setEmissionRate(0.0f);
            // Called for its side effect: both emitters start from the same seed, so their
            // particles differ only by the flip. The rate is already 0, which keeps update() from
            // adding others.
            seedRand(9);
            e->addParticles(3);
            e->update(0.5f);
            e->update(0.5f);
            for (int i = 0; i < 3; ++i)
                positions[flipped].emplace_back(e->getParticleData().posx[i], e->getParticleData().posy[i]);
        }
        for (int i = 0; i < 3; ++i) {
            // Zero equals its own mirror image, so a particle that never left the axis would pass
            // the check on y without proving anything.
            EXPECT_GT(std::fabs(positions[0][i].y), 0.1f);
            EXPECT_NEAR(positions[1][i].x, mode.signX * positions[0][i].x, 1e-3f);
            EXPECT_NEAR(positions[1][i].y, -positions[0][i].y, 1e-3f);
        }
    }
}

// --- property lists -------------------------------------------------------------

TEST_F(ParticleSystemTest, GravityListIsReadWhole)
{
    writeFile(dir + "spark.png", encodePng(4, 4, {255, 255, 255, 255}));
    ValueMap list = gravityList();
    list["textureFileName"] = Value("spark.png");
    const std::string path = writeList("sparks.plist", list);

    ParticleSystemQuad* e = ParticleSystemQuad::create(path);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getPlistFile(), path);
    EXPECT_EQ(e->getTotalParticles(), 40);
    EXPECT_EQ(e->getConfigName(), "sparks");
    EXPECT_EQ(e->getAngle(), 90.0f);
    EXPECT_EQ(e->getAngleVar(), 10.0f);
    EXPECT_EQ(e->getDuration(), -1.0f);
    EXPECT_EQ(e->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_TRUE(e->isAdditiveBlend());
    EXPECT_EQ(e->getStartColor(), Color4F(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(e->getStartColorVar(), Color4F(0.125f, 0.125f, 0.125f, 0.125f));
    EXPECT_EQ(e->getEndColor(), Color4F(1.0f, 0.75f, 0.5f, 0.25f));
    EXPECT_EQ(e->getStartSize(), 12.0f);
    EXPECT_EQ(e->getEndSizeVar(), 1.0f);
    // The position in the list is given to the node itself, while the source position inside the
    // emitter stays at the origin. Only the variance remains with the emitter.
    EXPECT_EQ(e->getPosition(), Vec2(160, 80));
    EXPECT_EQ(e->getSourcePosition(), Vec2(0, 0));
    EXPECT_EQ(e->getPosVar(), Vec2(7, 3));
    EXPECT_EQ(e->getStartSpin(), 15.0f);
    EXPECT_EQ(e->getEndSpinVar(), 6.0f);
    EXPECT_EQ(e->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(e->getGravity(), Vec2(1.5f, -30.0f));
    EXPECT_EQ(e->getSpeed(), 60.0f);
    EXPECT_EQ(e->getSpeedVar(), 8.0f);
    EXPECT_EQ(e->getRadialAccel(), -2.0f);
    EXPECT_EQ(e->getRadialAccelVar(), 0.5f);
    EXPECT_EQ(e->getTangentialAccel(), 3.0f);
    EXPECT_EQ(e->getTangentialAccelVar(), 0.25f);
    EXPECT_TRUE(e->getRotationIsDir());
    EXPECT_EQ(e->getLife(), 2.0f);
    // The rate is not in the list but derived from it: 40 particles / 2 s of life = 20 a second,
    // which keeps the emitter about full.
    EXPECT_EQ(e->getEmissionRate(), 20.0f);
    EXPECT_EQ(e->getYFlip(), 1);
    ASSERT_NE(e->getTexture(), nullptr);
    EXPECT_EQ(e->getTexture()->getPixelsWide(), 4);
    EXPECT_EQ(e->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 40>");

    // With rotation-is-direction each particle is turned to its travel.
    e->setEmissionRate(0.0f);
    // Spin counts clockwise and atan2 counter-clockwise, hence the minus sign in the check: a
    // particle travelling straight up has an atan2 angle of 90 degrees and a rotation of -90.
    e->addParticles(2);
    const gx::ParticleData& p = e->getParticleData();
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(p.rotation[i], -std::atan2(p.modeA.dirY[i], p.modeA.dirX[i]) * 57.29578f, 1e-3f);
}

TEST_F(ParticleSystemTest, BlendFactorsGLDoesNotKnowFallBackToTheDefault)
{
    writeFile(dir + "spark.png", encodePng(4, 4, {255, 255, 255, 255}));
    // Each pair has one factor that cannot be used in its place. The last would pass if it were
    // cut to 16 bits before the check, since 0x10000 + GL_ONE then becomes GL_ONE. In every case
    // both factors are replaced, not just the bad one.
    const struct {
        int source, destination;
    } cases[] = {
        {12345, GL_ONE},
        {GL_SRC_ALPHA, -1},
        {GL_ONE, GL_SRC_ALPHA_SATURATE},  // a source factor only
        {0x10000 + GL_ONE, GL_ONE},       // beyond 16 bits
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ValueMap list = gravityList();
        list["textureFileName"] = Value("spark.png");
        list["blendFuncSource"] = Value(c.source);
        list["blendFuncDestination"] = Value(c.destination);
        // A new capture for each case, set up before loading, so the count of exactly one message
        // covers this list alone.
        LogCapture log;
        ParticleSystemQuad* e = ParticleSystemQuad::create(writeList("blend" + std::to_string(n++) + ".plist", list));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED) << "the default for a premultiplied texture";
        EXPECT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("ParticleSystem: ")) << (log.count() == 0 ? "" : log.lines().front());

        scene->addChild(e);
        // glGetError hands back one recorded error per call, so it is called until none is left.
        // Otherwise an error from earlier work would be blamed on the frames below.
        while (glGetError() != GL_NO_ERROR) {
        }
        // At 20 particles a second a 0.1 s frame is long enough for births, so the blend function
        // is really used for drawing.
        frame(0.1f);
        frame(0.1f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        e->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, RadiusValuesAreWholeWithAConfigurationName)
{
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        ValueMap list = radiusList();
        if (named)
            list["configName"] = Value("ring");
        auto* e = ParticleSystemQuad::createWithTotalParticles(1);
        ASSERT_TRUE(e->initWithDictionary(list, ""));
        EXPECT_EQ(e->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        // The name makes the values whole by cutting, not by rounding: 10.7 gives 10 and 3.9 gives
        // 3, where rounding would give 11 and 4. The variance of 1.5 keeps its fraction either
        // way.
        EXPECT_FLOAT_EQ(e->getStartRadius(), named ? 10.0f : 10.7f);
        EXPECT_FLOAT_EQ(e->getEndRadius(), named ? 3.0f : 3.9f);
        EXPECT_FLOAT_EQ(e->getRotatePerSecond(), named ? 45.0f : 45.5f);
        EXPECT_FLOAT_EQ(e->getStartRadiusVar(), 1.5f);
        EXPECT_EQ(e->getEndRadiusVar(), 0.0f);
        EXPECT_EQ(e->getTexture(), nullptr);
    }
}

TEST_F(ParticleSystemTest, EmbeddedImageBecomesACachedTexture)
{
    ValueMap list = gravityList();
    // No such file exists, so the texture can only come from the embedded data. The name still
    // matters: joined to the path of the list, it is the key under which the texture is cached.
    list["textureFileName"] = Value("not-there.png");
    list["textureImageData"] = Value(gxtest::base64Of(gxtest::gzipOf(encodePng(8, 2, {0, 255, 0, 255}))));
    const std::string path = writeList("embedded.plist", list);

    ParticleSystemQuad* e = ParticleSystemQuad::create(path);
    ASSERT_NE(e, nullptr);
    gx::Texture2D* texture = e->getTexture();
    ASSERT_NE(texture, nullptr);
    // Width and height differ, so swapping them would be noticed.
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(path + "not-there.png"), texture);
}

TEST_F(ParticleSystemTest, TextureNamesAreTakenRelativeToTheList)
{
    writeFile(dir + "spark.png", encodePng(2, 2, {255, 255, 255, 255}));
    struct Case {
        std::string name;
        bool textured;
    };
    const Case cases[] = {
        {"spark.png", true},
        {"elsewhere/art/spark.png", true},  // only the last component counts
        {dir + "spark.png", true},
        {"nothing.png", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap list = gravityList();
        list["textureFileName"] = Value(c.name);
        ParticleSystemQuad* e = ParticleSystemQuad::create(writeList("names" + std::to_string(n++) + ".plist", list));
        // A texture that cannot be found is no reason to refuse the list; the emitter is created
        // without one.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getTexture() != nullptr, c.textured);
    }

    // Without a directory, a name as it stands must stay among the
    // resources.
    LogCapture log;
    ValueMap list = gravityList();
    list["textureFileName"] = Value(dir + "spark.png");
    // The empty second argument means there is no directory to look in. The absolute path is then
    // taken as written and refused, although the file exists and loaded in the loop above, and the
    // emitter is still initialised.
    auto* e = ParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_TRUE(e->initWithDictionary(list, ""));
    EXPECT_EQ(e->getTexture(), nullptr);
    EXPECT_TRUE(log.contains("leaves the resources"));
}

TEST_F(ParticleSystemTest, BadListsGiveNoEmitter)
{
    // A list that was really written is the source of the truncated one, so the only thing wrong
    // with that file is its missing half.
    const std::string valid = writeList("valid.plist", gravityList());
    std::string text;
    {
        std::ifstream in(valid, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(text.size(), 100u);
    writeFile(dir + "truncated.plist", textBytes(text.substr(0, text.size() / 2)));
    writeFile(dir + "garbage.plist", textBytes("this is not a property list"));

    // Changes one key of an otherwise complete list, so a refusal can only be due to that key.
    auto listWith = [&](const std::string& name, const char* key, Value value) {
        ValueMap list = gravityList();
        list[key] = std::move(value);
        return writeList(name, list);
    };
    struct Case {
        std::string path;
        const char* logged;
    };
    // The image cases fail one stage later each time: text that is not base64, base64 that holds
    // no gzip, gzip that holds no image. The last holds 17 * 2^20 = 17825792 zero bytes, which
    // pack into a small file but unpack to more than is accepted, and it is reported like broken
    // gzip data.
    const Case cases[] = {
        {dir + "missing.plist", "not found"},
        {dir + "truncated.plist", "FileUtils: cannot read the property list"},
        {dir + "garbage.plist", "FileUtils: cannot read the property list"},
        {writeList("empty.plist", ValueMap()), "holds an empty dictionary"},
        {listWith("zero.plist", "maxParticles", Value(0)), "maxParticles"},
        {listWith("huge.plist", "maxParticles", Value(1000000000)), "outside 1 to"},
        {listWith("type.plist", "emitterType", Value(7)), "emitterType"},
        {listWith("b64.plist", "textureImageData", Value("!!!!")), "not base64"},
        {listWith("plain.plist", "textureImageData", Value(gxtest::base64Of(textBytes("plain bytes")))), "not gzip"},
        {listWith("noimage.plist", "textureImageData", Value(gxtest::base64Of(gxtest::gzipOf(textBytes("no image here"))))),
         "cannot be decoded"},
        {listWith("bomb.plist", "textureImageData", Value(gxtest::base64Of(gxtest::gzipOf(Bytes(17u << 20, 0))))), "not gzip data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Created per case, so a message logged for an earlier list cannot satisfy this check.
        LogCapture log;
        EXPECT_EQ(ParticleSystemQuad::create(c.path), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << (log.count() == 0 ? "" : log.lines().front());
    }
}

TEST_F(ParticleSystemTest, NoLifeMeansNoEmission)
{
    ValueMap list = gravityList();
    list["particleLifespan"] = Value(0.0f);
    const std::string path = writeList("lifeless.plist", list);
    ParticleSystemQuad* e = ParticleSystemQuad::create(path);
    ASSERT_NE(e, nullptr);
    // Dividing the capacity by a life of 0 would give an infinite rate; 0 is expected instead.
    EXPECT_EQ(e->getEmissionRate(), 0.0f);
    e->update(0.5f);
    EXPECT_EQ(e->getParticleCount(), 0);

    // Neither value gives a usable time between births: every comparison with NaN is false, and 1
    // / infinity is 0. update() has to return without adding anything.
    e->setEmissionRate(std::nanf(""));
    e->update(0.5f);
    e->setEmissionRate(INFINITY);
    e->update(0.5f);
    EXPECT_EQ(e->getParticleCount(), 0);
}

// --- capacity, blending, quads ----------------------------------------------------

TEST_F(ParticleSystemTest, CapacityGrowsAndShrinks)
{
    ParticleSystemQuad* e = stillEmitter(4, 2.0f);
    e->setTexture(whiteTexture(4, false));
    e->addParticles(4);
    e->update(0.0f);
    ASSERT_EQ(e->getParticleCount(), 4);

    // Growing also works out the rate again, 10 particles / 2 s of life = 5, and restarts the
    // emitter. The quads are fetched only afterwards, as the call may have moved them.
    e->setTotalParticles(10);
    EXPECT_EQ(e->getTotalParticles(), 10);
    EXPECT_EQ(e->getAllocatedParticles(), 10);
    EXPECT_EQ(e->getEmissionRate(), 5.0f);
    const gx::V3F_C4B_T2F_Quad* quads = e->getQuads();
    ASSERT_NE(quads, nullptr);
    // The last of the new slots must have texture coordinates too, not only the first four. The v
    // coordinate runs downwards: 0 at the top corner, 1 at the bottom one.
    EXPECT_EQ(quads[9].tr.texCoords, gx::Tex2F(1, 0));
    EXPECT_EQ(quads[9].bl.texCoords, gx::Tex2F(0, 1));
    // The restart ends the live particles.
    e->update(0.01f);
    EXPECT_EQ(e->getParticleCount(), 0);
    e->addParticles(20);
    EXPECT_EQ(e->getParticleCount(), 10);

    // Shrinking only lowers the limit. The storage for 10 stays, as getAllocatedParticles() shows.
    e->setTotalParticles(3);
    EXPECT_EQ(e->getTotalParticles(), 3);
    EXPECT_EQ(e->getAllocatedParticles(), 10);

    LogCapture log;
    // A refused capacity leaves the previous one in force.
    e->setTotalParticles(ParticleSystem::MAX_PARTICLES + 1);
    EXPECT_EQ(e->getTotalParticles(), 3);
    EXPECT_TRUE(log.contains("outside 1 to"));
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(0), nullptr);
}

// The default blend function follows the texture's alpha; with a
// premultiplied texture, so does opacity-modifies-RGB for a function that
// weighs the source by its alpha (it is drawn weighing it by one).
TEST_F(ParticleSystemTest, BlendingFollowsTheTexturesAlpha)
{
    // A texture is given to an emitter whose blend function is `before`; `after` and the flag are
    // what it must then have.
    struct Case {
        bool premultiplied;
        BlendFunc before;
        BlendFunc after;
        bool opacityModifiesRGB;
    };
    // Only the default function gives way to a straight texture; one that was chosen stays. The
    // last row weighs the source by one and not by its alpha, so the flag stays off even with a
    // premultiplied texture.
    const Case cases[] = {
        {true, BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_PREMULTIPLIED, true},
        {false, BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
        {true, BlendFunc::ADDITIVE, BlendFunc::ADDITIVE, true},
        {false, BlendFunc::ADDITIVE, BlendFunc::ADDITIVE, false},
        {true, BlendFunc::ALPHA_NON_PREMULTIPLIED, BlendFunc::ALPHA_NON_PREMULTIPLIED, true},
        {true, BlendFunc{GL_ONE, GL_ONE}, BlendFunc{GL_ONE, GL_ONE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.premultiplied << " " << c.before.src << "/" << c.before.dst);
        ParticleSystemQuad* e = stillEmitter(2, 1.0f);
        e->setBlendFunc(c.before);
        e->setTexture(whiteTexture(2, c.premultiplied));
        EXPECT_EQ(e->getBlendFunc(), c.after);
        EXPECT_EQ(e->isOpacityModifyRGB(), c.opacityModifiesRGB);

        e->setAdditiveBlend(true);
        EXPECT_TRUE(e->isAdditiveBlend());
        EXPECT_EQ(e->isOpacityModifyRGB(), c.premultiplied);
        // Switching additive blending off goes to the default for the texture's alpha, not back to
        // the function used before. The row with GL_ONE twice ends up at ALPHA_PREMULTIPLIED.
        e->setAdditiveBlend(false);
        EXPECT_EQ(e->getBlendFunc(),
                  c.premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED);
        EXPECT_EQ(e->isOpacityModifyRGB(), c.premultiplied);
    }
    // Without a texture there is no alpha to go by, and the premultiplied default is used.
    ParticleSystemQuad* bare = stillEmitter(2, 1.0f);
    bare->setBlendAdditive(true);
    bare->setBlendAdditive(false);
    EXPECT_EQ(bare->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(ParticleSystemTest, QuadsAreTurnedSquaresInTheParticleColour)
{
    for (bool premultiply : {false, true}) {
        SCOPED_TRACE(premultiply ? "opacity modifies RGB" : "straight colour");
        ParticleSystemQuad* e = stillEmitter(2, 5.0f);
        e->setTexture(whiteTexture(8, false));
        // The rectangle of 4 by 2 texels at (2, 4) in an 8 by 8 texture gives u from 2/8 to 6/8
        // and v from 4/8 to 6/8. The particle is still a square, because its size does not come
        // from the rectangle.
        e->setTextureWithRect(e->getTexture(), gx::Rect(2, 4, 4, 2));
        e->setPositionType(PositionType::GROUPED);
        e->setSourcePosition(Vec2(10, 20));
        e->setStartSpin(90.0f);
        e->setEndSpin(90.0f);
        const Color4F colour(1.0f, 0.5f, 0.0f, 0.5f);
        e->setStartColor(colour);
        e->setEndColor(colour);
        // Has to follow setTexture, which settles this flag by itself.
        e->setOpacityModifyRGB(premultiply);
        e->addParticles(1);
        e->refreshParticleQuads();

        const gx::V3F_C4B_T2F_Quad& q = e->getQuads()[0];
        // A quarter turn clockwise: the corner (x, y) lands at (10 + y, 20 - x).
        const std::pair<const gx::V3F_C4B_T2F*, Vec2> corners[4] = {
            {&q.bl, {8, 22}}, {&q.br, {8, 18}}, {&q.tr, {12, 18}}, {&q.tl, {12, 22}}};
        for (const auto& [corner, at] : corners) {
            EXPECT_NEAR(corner->vertices.x, at.x, 1e-4f);
            EXPECT_NEAR(corner->vertices.y, at.y, 1e-4f);
            // Channels are cut to whole numbers: 0.5 * 255 = 127.5 gives 127. With opacity
            // applied, green becomes 0.5 * 0.5 * 255 = 63.75, so 63.
            EXPECT_EQ(corner->colors, premultiply ? gx::Color4B(127, 63, 0, 127) : gx::Color4B(255, 127, 0, 127));
        }
        EXPECT_EQ(q.tl.texCoords, gx::Tex2F(0.25f, 0.5f));
        EXPECT_EQ(q.br.texCoords, gx::Tex2F(0.75f, 0.75f));
    }
}

TEST_F(ParticleSystemTest, PositionTypeDecidesWhatParticlesFollow)
{
    struct Case {
        PositionType type;
        Vec2 afterEmitterMove;
        Vec2 afterParentMove;
    };
    // Quads are in the emitter's own space. A free particle keeps its place in the world: born at
    // 100, it is at -10 once the emitter is at 110, and at -15 once the parent adds 5. A relative
    // one ignores the parent's move, and a grouped one follows both.
    const Case cases[] = {
        {PositionType::FREE, {-10, 0}, {-15, 0}},
        {PositionType::RELATIVE, {-10, 0}, {-10, 0}},
        {PositionType::GROUPED, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto* parent = gx::Node::create();
        scene->addChild(parent);
        ParticleSystemQuad* e = stillEmitter(2, 5.0f);
        e->setPositionType(c.type);
        e->setPosition(100, 100);
        // The emitter must have its position and parent before the particle is born, because the
        // birthplace is recorded then.
        parent->addChild(e);
        e->addParticles(1);

        e->setPosition(110, 100);
        // No update() runs here, so the quads have to be rewritten by hand to show the move.
        e->refreshParticleQuads();
        Vec2 at = centre(e->getQuads()[0]);
        EXPECT_NEAR(at.x, c.afterEmitterMove.x, 1e-3f);
        EXPECT_NEAR(at.y, c.afterEmitterMove.y, 1e-3f);

        parent->setPosition(5, 0);
        e->refreshParticleQuads();
        at = centre(e->getQuads()[0]);
        EXPECT_NEAR(at.x, c.afterParentMove.x, 1e-3f);
        EXPECT_NEAR(at.y, c.afterParentMove.y, 1e-3f);
        scene->removeChild(parent);
    }
}

TEST_F(ParticleSystemTest, BatchedEmitterWritesTheBatchAtlas)
{
    gx::Texture2D* texture = whiteTexture(4, false);
    auto* batch = gx::ParticleBatchNode::createWithTexture(texture, 10);
    ASSERT_NE(batch, nullptr);
    gx::TextureAtlas* atlas = batch->getTextureAtlas();

    ParticleSystemQuad* e = stillEmitter(4, 10.0f);
    e->setTexture(texture);
    e->setPositionType(PositionType::GROUPED);
    e->setSourcePosition(Vec2(3, 4));
    e->addParticles(2);
    // Shortens the life of the third particle only; the first two keep their 10 s.
    e->setLife(0.05f);
    e->addParticles(1);
    e->refreshParticleQuads();
    // A copy, since the emitter gives up its own quads when it joins the batch.
    const gx::V3F_C4B_T2F_Quad first = e->getQuads()[0];

    // No room at index 8 for 4 quads: refused, still self-drawn.
    {
        LogCapture log;
        // Room is needed for the whole capacity and not just the live particles: indices 8 to 11
        // do not fit an atlas of 10.
        e->setAtlasIndex(8);
        e->setBatchNode(batch);
        EXPECT_EQ(e->getBatchNode(), nullptr);
        EXPECT_TRUE(log.contains("no room"));
    }

    e->setAtlasIndex(2);
    e->setBatchNode(batch);
    ASSERT_EQ(e->getBatchNode(), batch);
    EXPECT_EQ(e->getQuads(), nullptr);
    // Joining moves the existing quads into the atlas at the emitter's index. They match byte for
    // byte because the emitter still stands at the origin.
    EXPECT_EQ(std::memcmp(&atlas->getQuads()[2], &first, sizeof(first)), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e->getParticleData().atlasIndex[i], static_cast<unsigned int>(i));

    // The short-lived third particle dies: its quad is hidden.
    e->update(0.1f);
    ASSERT_EQ(e->getParticleCount(), 2);
    // Index 4 is the emitter's first slot, 2, plus the third particle's place, 2. All corners at
    // one point give a quad without area, so the leftover slot draws nothing.
    const gx::V3F_C4B_T2F_Quad& hidden = atlas->getQuads()[4];
    for (const gx::V3F_C4B_T2F* corner : {&hidden.tl, &hidden.bl, &hidden.tr, &hidden.br}) {
        EXPECT_EQ(corner->vertices.x, 0.0f);
        EXPECT_EQ(corner->vertices.y, 0.0f);
    }
    // Batched quads are written in the batch's space: the emitter's position
    // is added.
    e->setPosition(50, 60);
    e->refreshParticleQuads();
    EXPECT_NEAR(centre(atlas->getQuads()[2]).x, 53.0f, 1e-4f);
    EXPECT_NEAR(centre(atlas->getQuads()[2]).y, 64.0f, 1e-4f);

    e->setBatchNode(nullptr);
    EXPECT_EQ(e->getBatchNode(), nullptr);
    ASSERT_NE(e->getQuads(), nullptr);
    EXPECT_EQ(e->getTexture(), texture);
    e->refreshParticleQuads();
    // Back in its own space: x is 3 again and not 53, although the emitter still stands at (50,
    // 60).
    EXPECT_NEAR(centre(e->getQuads()[0]).x, 3.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, ParticlesReadBackAsPixels)
{
    ParticleSystemQuad* e = stillEmitter(1, 10.0f);
    e->setTexture(whiteTexture(4, false));
    e->setStartSize(20.0f);
    e->setStartColor(Color4F::RED);
    e->setEndColor(Color4F::RED);
    e->setEmissionRate(100.0f);
    e->setPositionType(PositionType::GROUPED);
    e->setPosition(128, 128);

    gx::Renderer* renderer = director->getRenderer();
    const size_t before = renderer->getRenderQueue(0)->size();
    // Draws directly, before the emitter is in the scene, so the size of the queue can only change
    // through this call.
    e->draw(renderer, gx::Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0)->size(), before);  // nothing alive, nothing queued

    scene->addChild(e);
    // At 100 a second this frame would bring about five particles, but the capacity of 1 leaves
    // exactly one.
    frame(0.05f);
    ASSERT_EQ(e->getParticleCount(), 1);
    // A size of 20 around (128, 128) covers 118 to 138 on both axes. (136, 120) is inside near a
    // corner, while (141, 128) and (128, 100) lie outside and show the black ground.
    EXPECT_EQ(pixel(128, 128), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(136, 120), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(141, 128), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(128, 100), (Pixel{0, 0, 0, 255}));
}

// A translucent texture, loaded from a PNG (premultiplied as it loads) or
// made with straight colours, under a translucent particle colour: its
// alpha and the particle's are applied once, whatever the blend function,
// over a grey ground.
TEST_F(ParticleSystemTest, TranslucentParticlesBlendTheirAlphaOnce)
{
    const Pixel texel{200, 120, 40, 128};
    const float particleAlpha = 0.5f;
    const int ground = 60;
    writeFile(dir + "glow.png", encodePng(4, 4, texel));
    gx::Texture2D* loaded = director->getTextureCache()->addImage(dir + "glow.png");
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->hasPremultipliedAlpha());
    // One texel is enough: stretched over the particle it gives a single colour. The bytes equal
    // the PNG's, so both textures stand for the same picture and must give the same pixels.
    const Bytes straightTexels = {texel.r, texel.g, texel.b, texel.a};
    auto* image = new gx::Image();
    EXPECT_TRUE(image->initWithRawData(straightTexels.data(), 4, 1, 1, 8, false));
    auto* straight = new gx::Texture2D();  // held by the test: emitters come and go
    EXPECT_TRUE(straight->initWithImage(image));
    image->release();

    // The order of -1 puts the ground behind the emitters, which are added with the default order.
    scene->addChild(gx::LayerColor::create(gx::Color4B(ground, ground, ground, 255)), -1);
    // The combined alpha, 128 / 255 * 0.5 = 0.251.
    const float a = texel.a / 255.0f * particleAlpha;
    for (gx::Texture2D* texture : {loaded, straight}) {
        for (const BlendFunc& blend :
             {BlendFunc::ADDITIVE, BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_NON_PREMULTIPLIED}) {
            SCOPED_TRACE(testing::Message()
                         << (texture == loaded ? "loaded" : "straight") << " " << blend.src << "/" << blend.dst);
            ParticleSystemQuad* e = stillEmitter(1, 10.0f);
            e->setTexture(texture);
            // Set after the texture. The other way round, a straight texture would replace
            // ALPHA_PREMULTIPLIED with its own default, as BlendingFollowsTheTexturesAlpha shows.
            e->setBlendFunc(blend);
            e->setStartSize(20.0f);
            e->setStartColor(Color4F(1.0f, 1.0f, 1.0f, particleAlpha));
            e->setEndColor(Color4F(1.0f, 1.0f, 1.0f, particleAlpha));
            e->setEmissionRate(100.0f);
            e->setPositionType(PositionType::GROUPED);
            e->setPosition(128, 128);
            scene->addChild(e);
            frame(0.05f);
            ASSERT_EQ(e->getParticleCount(), 1);
            const bool additive = blend == BlendFunc::ADDITIVE;
            const auto expected = [&](uint8_t c) {
                // For red, 200 * 0.251 = 50.2. Additive blending adds the full ground of 60 and
                // gives 110; the others keep 0.749 of it, 44.9, and give 95. Applying an alpha
                // twice would miss these by far more than the tolerance of 2.
                const float over = c * a + ground * (additive ? 1.0f : 1.0f - a);
                return static_cast<uint8_t>(std::lround(std::min(over, 255.0f)));
            };
            const Pixel seen = pixel(128, 128);
            // The alpha is copied from the pixel that was read, so it always matches and only the
            // three colours are compared.
            const Pixel want{expected(texel.r), expected(texel.g), expected(texel.b), seen.a};  // colours only
            EXPECT_TRUE(gxtest::near(seen, want, 2)) << seen << " instead of " << want;
            // Clears the spot for the next case; a particle left behind would be blended into its
            // pixel.
            e->removeFromParent();
        }
    }
    straight->release();
}

}  // namespace particle_system_test
