// Glyph labels on a headless 1334 x 750 surface: N labels of 20 glyphs from
// one atlas page (a character map), every label given a new text every
// frame, against the same number of quads drawn as sprites of the same page,
// each shown a new cell every frame, in the same run.
//
//   gx_glyph_bench [--frames F] [N ...]
//
// This benchmark compares gx with gx: the reference is gx's own sprites,
// not another system. What it shows is what a glyph label costs on top of
// the cheapest gx draw of the same quads (laying out its letters and
// rebuilding its quads for each new text), and that its quads batch as well.
//
// For each N it prints the median frame time (whole director frames, up to
// glFinish) and the draw calls per frame of both, and the ratio. The labels
// and the sprites draw alternate frames, so that both meet the same load.
// The program exits non-zero when the labels take more than one draw call
// for their page and program, or a frame takes more than 1.2 times the
// sprites'.
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/Memory.h"
#include "host/Surface.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr int kGlyphs = 20;
constexpr int kCell = 16;
constexpr int kColumns = 16;
constexpr int kRows = 6;
constexpr int kFirstChar = ' ';
constexpr double kTarget = 1.2;
constexpr int kWarmUpFrames = 3;

// The page: 16 x 6 cells of 16 x 16 pixels from the space on, each a block
// of its own shade with a transparent border.
gx::Texture2D* makePage()
{
    const int w = kColumns * kCell;
    const int h = kRows * kCell;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cell = (y / kCell) * kColumns + x / kCell;
            const bool ink = x % kCell > 1 && x % kCell < kCell - 2 && y % kCell > 1 && y % kCell < kCell - 2;
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            if (ink && cell > 0) {
                p[0] = uint8_t(80 + cell * 7 % 176);
                p[1] = uint8_t(80 + cell * 13 % 176);
                p[2] = 255;
                p[3] = 255;
            }
        }
    auto* page = new gx::Texture2D();
    page->initWithData(pixels.data(), int64_t(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888, w, h,
                       gx::Size(float(w), float(h)));
    return page;
}

// Text number n of 20 printable characters.
std::string textFor(long n)
{
    std::string text(kGlyphs, ' ');
    for (int i = 0; i < kGlyphs; ++i)
        text[size_t(i)] = char('!' + (n * 7 + i * 13) % (kColumns * kRows - 1));
    return text;
}

using Clock = std::chrono::steady_clock;

struct Timing {
    double median = 0.0;
    int64_t draws = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    const int exitCode = bench::parseArgs(argc, argv, "gx_glyph_bench", {1000}, args);
    if (exitCode >= 0)
        return exitCode;

    const std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx glyph benchmark");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    gx::Renderer* renderer = director->getRenderer();
    gx::Texture2D* page = makePage();

    std::printf("glyph benchmark: %d x %d headless, %s, labels of %d glyphs from one page, %d frames\n", kWidth,
                kHeight, reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kGlyphs, args.frames);
    std::printf("gx against gx: the reference is the same quads drawn as gx sprites; the ratio is what the labels' "
                "layout adds\n");
    std::printf("%7s | %10s %6s | %10s %6s | %s\n", "labels", "labels ms", "draws", "sprites ms", "draws",
                "labels vs sprites");

    int status = 0;
    long nextText = 0;
    for (int count : args.counts) {
        // One scene holds both; each frame shows one of them.
        gx::Scene* scene = gx::Scene::create();
        gx::Node* labelScene = gx::Node::create();
        gx::Node* spriteScene = gx::Node::create();
        scene->addChild(labelScene);
        scene->addChild(spriteScene);
        std::vector<gx::Label*> labels;
        for (int i = 0; i < count; ++i) {
            gx::Label* label = gx::Label::create();
            label->setCharMap(page, kCell, kCell, kFirstChar);
            label->setString(textFor(nextText++));
            label->setAnchorPoint(gx::Vec2::ZERO);
            label->setPosition(gx::Vec2(float(i % 4) * 330.0f, float(i / 4 % 46) * 16.0f));
            labelScene->addChild(label);
            labels.push_back(label);
        }
        std::vector<gx::Sprite*> sprites;
        for (int i = 0; i < count * kGlyphs; ++i) {
            gx::Sprite* sprite = gx::Sprite::createWithTexture(page, gx::Rect(0, 0, kCell, kCell));
            sprite->setAnchorPoint(gx::Vec2::ZERO);
            const int label = i / kGlyphs;
            sprite->setPosition(gx::Vec2(float(label % 4) * 330.0f + float(i % kGlyphs) * kCell,
                                         float(label / 4 % 46) * 16.0f));
            spriteScene->addChild(sprite);
            sprites.push_back(sprite);
        }

        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        director->mainLoop(1.0f / 60.0f);

        std::vector<double> labelTimes;
        std::vector<double> spriteTimes;
        Timing labelTiming;
        Timing spriteTiming;
        for (int frame = 0; frame < kWarmUpFrames + args.frames; ++frame) {
            labelScene->setVisible(true);
            spriteScene->setVisible(false);
            auto start = Clock::now();
            for (gx::Label* label : labels)
                label->setString(textFor(nextText++));
            director->mainLoop(1.0f / 60.0f);
            glFinish();
            if (frame >= kWarmUpFrames)
                labelTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            labelTiming.draws = renderer->getDrawnBatches();

            labelScene->setVisible(false);
            spriteScene->setVisible(true);
            start = Clock::now();
            for (size_t i = 0; i < sprites.size(); ++i) {
                const int cell = int((nextText + long(i)) % (kColumns * kRows - 1)) + 1;
                sprites[i]->setTextureRect(
                    gx::Rect(float(cell % kColumns * kCell), float(cell / kColumns * kCell), kCell, kCell));
            }
            ++nextText;
            director->mainLoop(1.0f / 60.0f);
            glFinish();
            if (frame >= kWarmUpFrames)
                spriteTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            spriteTiming.draws = renderer->getDrawnBatches();
        }
        labelTiming.median = bench::median(labelTimes);
        spriteTiming.median = bench::median(spriteTimes);
        const double ratio = labelTiming.median / spriteTiming.median;
        std::printf("%7d | %10.3f %6lld | %10.3f %6lld | %.2f\n", count, labelTiming.median,
                    static_cast<long long>(labelTiming.draws), spriteTiming.median,
                    static_cast<long long>(spriteTiming.draws), ratio);
        // One draw call per page and program (the renderer's staging buffer
        // holds 16,384 quads, so larger runs split as the sprites' do).
        if (labelTiming.draws > spriteTiming.draws || ratio > kTarget)
            status = 1;

        director->replaceScene(gx::Scene::create());
        director->mainLoop(1.0f / 60.0f);
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    if (status != 0)
        std::printf("FAILED: more draw calls than the sprites, or frames slower than %.1f times theirs\n", kTarget);

    gx::FontAtlasCache::purgeCachedData();
    page->release();
    director->end();
    director->mainLoop();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return status;
}
