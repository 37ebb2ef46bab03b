// Translucent frames of a lesson's sheet as the kinds that show them draw
// them over a white ground, read back from the headless surface: a fade or
// a reveal with its shadow ("frame" left shown), a ring fading in
// ("fadeIn") and a resumed canvas ("resumeCanvas": its canvas, then its
// frames). Every pixel is the frame's straight colour composited once:
// a x colour + (1 - a) x 255, so that white stays white.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "StepsFixture.h"
#include "platform/FileUtils.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "support/PngEncode.h"

namespace step_translucent_frames_test {

using gxtest::Pixel;
using stepstest::dict;
using stepstest::V;

// The frames: 200 x 150 texels each, centred on the 1334 x 750 screen.
constexpr int kFrameWidth = 200;
constexpr int kFrameHeight = 150;
constexpr int kFrames = 5;
constexpr float kLeft = (1334 - kFrameWidth) / 2.0f;
constexpr float kTop = (750 + kFrameHeight) / 2.0f;
const Pixel kWhite{255, 255, 255, 255};
const Pixel kPhoto{247, 146, 102, 255};
const Pixel kPanel{236, 236, 240, 255};

// A texel of frame `i` (1 to 5) of a series, from the frame's top left.
using Texel = std::function<Pixel(int i, int x, int y)>;

// A photo inside a white border, the whole frame at alpha 51 x i (a fade
// made from a round photo on white).
Pixel photoTexel(int i, int x, int y)
{
    const bool inside = x >= 40 && x < kFrameWidth - 40 && y >= 40 && y < kFrameHeight - 40;
    Pixel p = inside ? kPhoto : kWhite;
    p.a = static_cast<uint8_t>(51 * i);
    return p;
}

// An opaque panel unrolled down to i fifths of the frame, a band of
// translucent (tinted) shadow under it, nothing below.
Pixel revealTexel(int i, int, int y)
{
    const int bottom = kFrameHeight * i / kFrames;
    if (y < bottom)
        return kPanel;
    if (y < bottom + 30)
        return Pixel{40, 48, 64, 90};
    return Pixel{0, 0, 0, 0};
}

class TranslucentFramesTest : public stepstest::StepsTest {
protected:
    void SetUp() override
    {
        StepsTest::SetUp();
        if (HasFatalFailure())
            return;
        addSheet("photo", photoTexel);
        addSheet("reveal", revealTexel);
        // A white ground in place of the fixture's grey screenshot.
        sprite(StepAnimationEngine::kBackgroundTag)->setVisible(false);
        scene->addChild(gx::LayerColor::create(gx::Color4B(255, 255, 255, 255)), -1);
    }

    // Writes the series' five frames as a sheet of the package and loads it.
    void addSheet(const std::string& prefix, const Texel& texel)
    {
        const int width = kFrameWidth * kFrames;
        std::vector<uint8_t> pixels;
        pixels.reserve(static_cast<size_t>(width * kFrameHeight * 4));
        for (int y = 0; y < kFrameHeight; ++y)
            for (int i = 1; i <= kFrames; ++i)
                for (int x = 0; x < kFrameWidth; ++x) {
                    const Pixel p = texel(i, x, y);
                    pixels.insert(pixels.end(), {p.r, p.g, p.b, p.a});
                }
        const std::vector<uint8_t> png = gxtest::encodePng(width, kFrameHeight, PNG_COLOR_TYPE_RGBA, pixels);
        std::ofstream(packageDir + prefix + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        gx::ValueMap frames;
        for (int i = 1; i <= kFrames; ++i)
            frames[prefix + std::to_string(i) + ".png"] = gx::Value(dict({{"x", V((i - 1) * kFrameWidth)},
                                                                          {"y", V(0)},
                                                                          {"width", V(kFrameWidth)},
                                                                          {"height", V(kFrameHeight)},
                                                                          {"offsetX", V(0)},
                                                                          {"offsetY", V(0)},
                                                                          {"originalWidth", V(1334)},
                                                                          {"originalHeight", V(750)}}));
        gx::ValueMap sheet;
        sheet["frames"] = gx::Value(frames);
        sheet["metadata"] = gx::Value(dict({{"format", V(0)}, {"textureFileName", V(prefix + ".png")}}));
        ASSERT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(sheet, packageDir + prefix + ".plist"));
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(prefix + ".plist", prefix + ".png");
        _series.push_back({prefix, texel});
    }

    // The one visible sprite of the layer showing a frame of a series: the
    // texel function, the frame's number and the sprite's opacity. False
    // (with a failure) when none or several do.
    bool shownFrame(Texel* texel, int* number, int* opacity) const
    {
        int found = 0;
        gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
        for (gx::Node* child : layer->getChildren()) {
            auto* s = dynamic_cast<gx::Sprite*>(child);
            if (!s || !s->isVisible())
                continue;
            for (const Series& series : _series)
                for (int i = 1; i <= kFrames; ++i)
                    if (s->isFrameDisplayed(cache->getSpriteFrameByName(series.prefix + std::to_string(i) + ".png"))) {
                        *texel = series.texel;
                        *number = i;
                        *opacity = s->getDisplayedOpacity();
                        ++found;
                    }
        }
        EXPECT_EQ(found, 1) << "sprites showing a frame";
        return found == 1;
    }

    // Compares every pixel of the frame's place whose texels around are all
    // alike (filtering and scaling cannot mix in another colour there) with
    // the frame's texel over white, at the sprite's opacity; returns how many
    // were compared.
    int expectDrawnAsComposited(const std::string& when)
    {
        Texel texel;
        int number = 0;
        int opacity = 0;
        if (!shownFrame(&texel, &number, &opacity))
            return 0;
        constexpr int kWidth = gxtest::GLTestContext::kWidth;
        constexpr int kHeight = gxtest::GLTestContext::kHeight;
        const std::vector<Pixel> surface = gxtest::GLTestContext::readRect(0, 0, kWidth, kHeight);
        const float toX = 1334.0f / kWidth;
        const float toY = 750.0f / kHeight;
        int compared = 0;
        int wrong = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                const int x = static_cast<int>(std::floor((px + 0.5f) * toX - kLeft));
                const int y = static_cast<int>(std::floor(kTop - (py + 0.5f) * toY));
                if (!flatAround(texel, number, x, y))
                    continue;
                const Pixel t = texel(number, x, y);
                const float a = t.a / 255.0f * opacity / 255.0f;
                const auto over = [a](uint8_t c) { return static_cast<uint8_t>(std::lround(a * c + (1 - a) * 255)); };
                const Pixel seen = surface[static_cast<size_t>(py * kWidth + px)];
                const Pixel want{over(t.r), over(t.g), over(t.b), seen.a};  // the colours are what shows
                ++compared;
                if (!gxtest::near(seen, want, 2) && ++wrong <= 3)
                    ADD_FAILURE() << when << ", frame " << number << " at opacity " << opacity << ": pixel (" << px
                                  << ", " << py << ") is " << seen << ", not " << want;
            }
        EXPECT_EQ(wrong, 0) << when << ": pixels drawn otherwise than composited once";
        return compared;
    }

private:
    struct Series {
        std::string prefix;
        Texel texel;
    };

    static bool flatAround(const Texel& texel, int number, int x, int y)
    {
        constexpr int kAround = 7;
        if (x - kAround < 0 || y - kAround < 0 || x + kAround >= kFrameWidth || y + kAround >= kFrameHeight)
            return false;
        const Pixel centre = texel(number, x, y);
        for (int dy = -kAround; dy <= kAround; ++dy)
            for (int dx = -kAround; dx <= kAround; ++dx)
                if (texel(number, x + dx, y + dy) != centre)
                    return false;
        return true;
    }

    std::vector<Series> _series;
};

TEST_F(TranslucentFramesTest, EveryKindDrawsItsFramesCompositedOnce)
{
    const gx::ValueMap fade = dict({{"aniType", V("frame")},
                                    {"count", V(1)},
                                    {"imgPrefix", V("photo")},
                                    {"imgCount", V(kFrames)},
                                    {"duration", V(0.2f)},
                                    {"repeatTime", V(1)},
                                    {"showWhenDone", V(true)}});
    gx::ValueMap reveal = fade;
    reveal["imgPrefix"] = V("reveal");
    gx::ValueMap resumed = fade;
    resumed["aniType"] = V("resumeCanvas");
    resumed["resumingImage"] = V("photo2.png");
    resumed["loadingImagePosX"] = V(600);
    const struct {
        const char* what;
        gx::ValueMap animation;
        std::vector<float> times;
    } cases[] = {
        {"a fade", fade, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 2.0f}},
        {"a reveal with its shadow", reveal, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}},
        {"a ring fading in",
         dict({{"aniType", V("fadeIn")}, {"count", V(1)}, {"image", V("photo3.png")}}),
         {0.1f, 0.25f, 0.4f, 1.0f}},
        {"a resumed canvas", resumed, {1.0f, 2.3f, 2.5f, 2.7f, 2.9f, 3.1f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.animation);
        for (float t : c.times) {
            runUntil(t);
            EXPECT_GT(expectDrawnAsComposited(std::string(c.what) + " at " + std::to_string(t) + " s"), 300);
        }
        engine->clearStepAnimations(layer);
        runUntil(c.times.back() + 0.1f);
    }
}

}  // namespace step_translucent_frames_test
