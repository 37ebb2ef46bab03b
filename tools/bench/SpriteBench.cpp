// N moving sprites from one sprite sheet on a headless 1334 x 750 surface,
// drawn by gx in whole director frames (positions set, scene visited,
// commands rendered) and, in the same run, the same scene drawn with SDL2's
// own 2D renderer as the reference.
//
//   gx_sprite_bench [--frames F] [N ...]
//
// For each N it prints the median and best frame time of
//  - gx with the sprites in sprite batch nodes (one atlas per 16,384
//    sprites, one draw call each),
//  - gx with plain sprites (the renderer batches their quads, one draw call
//    per 16,384),
//  - SDL2's renderer (one SDL_RenderCopyF per sprite, batching on),
// each frame measured up to glFinish, and gx's draw calls per frame. gx and
// SDL2 draw alternate frames, so that both meet the same load on the
// machine. The program exits non-zero when, at N >= 20,000, gx's better
// median is slower than SDL2's, or when gx needs more draw calls than one
// per 16,384 sprites.
#include "BenchArgs.h"
#include "BenchGLView.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "foundation/StringUtils.h"
#include "foundation/Vector.h"
#include "host/Surface.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr int kWarmUpFrames = 3;
constexpr int kTarget = 20000;

// The sheet: 8 x 4 frames of 16 x 16 pixels, each a ring of its own colour.
constexpr int kFrameSize = 16;
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr int kSheetWidth = kFrameSize * kColumns;
constexpr int kSheetHeight = kFrameSize * kRows;

std::vector<uint8_t> makeSheetPixels()
{
    std::vector<uint8_t> pixels(size_t(kSheetWidth * kSheetHeight * 4));
    for (int y = 0; y < kSheetHeight; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) {
            const int frame = (y / kFrameSize) * kColumns + x / kFrameSize;
            const float dx = float(x % kFrameSize) - 7.5f;
            const float dy = float(y % kFrameSize) - 7.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &pixels[size_t((y * kSheetWidth + x) * 4)];
            p[0] = uint8_t(60 + (frame * 37) % 196);
            p[1] = uint8_t(60 + (frame * 71) % 196);
            p[2] = uint8_t(60 + (frame * 113) % 196);
            p[3] = r < 7.5f ? (r > 4.0f ? 255 : 160) : 0;
        }
    }
    return pixels;
}

// Where frame `index` lies in the sheet (rows of pixels from the top).
void frameRect(int index, int* x, int* y)
{
    *x = (index % (kColumns * kRows)) % kColumns * kFrameSize;
    *y = (index % (kColumns * kRows)) / kColumns * kFrameSize;
}

// Sprites bouncing in the window; the same for every renderer.
struct Mover {
    float x, y, vx, vy;
    int frame;
};

std::vector<Mover> makeMovers(int count)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> xs(8.0f, kWidth - 8.0f);
    std::uniform_real_distribution<float> ys(8.0f, kHeight - 8.0f);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    std::vector<Mover> movers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        movers[size_t(i)] = {xs(random), ys(random), speed(random), speed(random), i};
    return movers;
}

void move(std::vector<Mover>& movers)
{
    for (Mover& m : movers) {
        m.x += m.vx;
        m.y += m.vy;
        if (m.x < 8.0f || m.x > kWidth - 8.0f)
            m.vx = -m.vx;
        if (m.y < 8.0f || m.y > kHeight - 8.0f)
            m.vy = -m.vy;
    }
}

struct Timing {
    double median = 0;
    double best = 0;
    long long draws = -1;
};

// One thing drawn per frame: `prepare` (not timed) makes its GL context
// current, `draw` draws one frame.
struct Runner {
    std::function<void()> prepare;
    std::function<void()> draw;
};

// Runs warm-up plus `frames` rounds; each round draws one frame of every
// runner in turn, so that all of them meet the same load on the machine.
// Returns each runner's median and best frame time in milliseconds, the
// frame measured up to glFinish.
std::vector<Timing> measure(int frames, const std::vector<Runner>& runners)
{
    std::vector<std::vector<double>> times(runners.size());
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        for (size_t r = 0; r < runners.size(); ++r) {
            runners[r].prepare();
            const auto start = std::chrono::steady_clock::now();
            runners[r].draw();
            glFinish();
            const auto end = std::chrono::steady_clock::now();
            if (frame >= kWarmUpFrames)
                times[r].push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    std::vector<Timing> timings(runners.size());
    for (size_t r = 0; r < runners.size(); ++r) {
        std::sort(times[r].begin(), times[r].end());
        timings[r].median = times[r][times[r].size() / 2];
        timings[r].best = times[r].front();
    }
    return timings;
}

// gx: the director draws a scene of N sprites of the sheet, either in batch
// nodes or as plain sprites.
struct GxScene {
    std::vector<Mover> movers;
    std::vector<gx::Sprite*> sprites;

    GxScene(gx::Texture2D* sheet, int count, bool batched) : movers(makeMovers(count))
    {
        gx::Director* director = gx::Director::getInstance();
        gx::Scene* scene = gx::Scene::create();
        sprites.reserve(size_t(count));
        gx::SpriteBatchNode* batch = nullptr;
        for (int i = 0; i < count; ++i) {
            int x = 0;
            int y = 0;
            frameRect(movers[size_t(i)].frame, &x, &y);
            gx::SpriteFrame* frame = gx::SpriteFrame::createWithTexture(
                sheet, gx::Rect(float(x), float(y), float(kFrameSize), float(kFrameSize)));
            gx::Sprite* sprite = gx::Sprite::createWithSpriteFrame(frame);
            sprite->setPosition(movers[size_t(i)].x, movers[size_t(i)].y);
            if (batched) {
                // One atlas holds at most 16,384 quads.
                if (!batch || batch->getDescendants().size() >= size_t(gx::TextureAtlas::MAX_CAPACITY)) {
                    const int capacity = std::min<int>(count - i, int(gx::TextureAtlas::MAX_CAPACITY));
                    batch = gx::SpriteBatchNode::createWithTexture(sheet, capacity);
                    scene->addChild(batch);
                }
                batch->addChild(sprite);
            } else {
                scene->addChild(sprite);
            }
            sprites.push_back(sprite);
        }
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }

    void drawFrame()
    {
        move(movers);
        for (size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->setPosition(movers[i].x, movers[i].y);
        gx::Director::getInstance()->mainLoop(1.0f / 60.0f);
    }
};

// SDL2's 2D renderer on an offscreen window of its own.
struct SdlReference {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* sheet = nullptr;
    std::string name;

    bool init(const std::vector<uint8_t>& pixels, std::string* error)
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("SDL2 reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            *error = SDL_GetError();
            return false;
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) {
            *error = SDL_GetError();
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0)
            name = info.name;
        sheet = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSheetWidth,
                                  kSheetHeight);
        if (!sheet || SDL_UpdateTexture(sheet, nullptr, pixels.data(), kSheetWidth * 4) != 0) {
            *error = SDL_GetError();
            return false;
        }
        SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);
        return true;
    }

    ~SdlReference()
    {
        if (sheet)
            SDL_DestroyTexture(sheet);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }

    std::vector<Mover> movers;

    void drawFrame()
    {
        move(movers);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Mover& m : movers) {
            int x = 0;
            int y = 0;
            frameRect(m.frame, &x, &y);
            const SDL_Rect source{x, y, kFrameSize, kFrameSize};
            // SDL counts y downwards, gx upwards: the same place on screen.
            const SDL_FRect target{m.x - kFrameSize / 2.0f, float(kHeight) - m.y - kFrameSize / 2.0f,
                                   float(kFrameSize), float(kFrameSize)};
            SDL_RenderCopyF(renderer, sheet, &source, &target);
        }
        // Leaves SDL's context current for the glFinish that follows.
        SDL_RenderFlush(renderer);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bench::Args args;
    const int exitCode = bench::parseArgs(argc, argv, "gx_sprite_bench", {1000, 5000, 10000, 20000, 50000}, args);
    if (exitCode >= 0)
        return exitCode;
    const int frames = args.frames;
    const std::vector<int>& counts = args.counts;

    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx sprite benchmark");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    std::string error;

    // Both renderers take the first row of the sheet as its top.
    const std::vector<uint8_t> pixels = makeSheetPixels();
    auto* sheet = new gx::Texture2D();
    if (!sheet->initWithData(pixels.data(), int64_t(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888, kSheetWidth,
                             kSheetHeight, gx::Size(kSheetWidth, kSheetHeight))) {
        std::fprintf(stderr, "cannot make the sheet texture\n");
        return 1;
    }
    const std::string glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

    SdlReference sdl;
    if (!sdl.init(pixels, &error)) {
        std::fprintf(stderr, "no SDL2 renderer: %s\n", error.c_str());
        return 1;
    }

    std::printf("sprite benchmark: %d x %d headless, %s, %d frames per size, %d x %d sprites from one sheet\n",
                kWidth, kHeight, glRenderer.c_str(), frames, kFrameSize, kFrameSize);
    std::printf("reference: SDL2 %s renderer\n", sdl.name.c_str());
    std::printf("%8s | %10s %8s %6s | %10s %8s %6s | %10s %8s | %s\n", "sprites", "batch ms", "best", "draws",
                "sprites ms", "best", "draws", "SDL2 ms", "best", "gx vs SDL2");

    int status = 0;
    gx::Renderer* renderer = director->getRenderer();
    for (int count : counts) {
        // Each gx variant in turn, frame by frame against SDL2.
        Timing gxTimings[2];
        std::vector<double> sdlMedians;
        std::vector<double> sdlBests;
        sdl.movers = makeMovers(count);
        const Runner sdlRunner{[] {}, [&sdl] { sdl.drawFrame(); }};
        for (int variant = 0; variant < 2; ++variant) {
            surface->makeCurrent();
            GxScene scene(sheet, count, variant == 0);
            const Runner gxRunner{[&surface] { surface->makeCurrent(); }, [&scene] { scene.drawFrame(); }};
            const std::vector<Timing> timings = measure(frames, {gxRunner, sdlRunner});
            gxTimings[variant] = timings[0];
            gxTimings[variant].draws = renderer->getDrawnBatches();
            sdlMedians.push_back(timings[1].median);
            sdlBests.push_back(timings[1].best);
        }
        Timing reference;
        reference.median = (sdlMedians[0] + sdlMedians[1]) / 2.0;
        reference.best = std::min(sdlBests[0], sdlBests[1]);
        const Timing& batched = gxTimings[0];
        const Timing& plain = gxTimings[1];

        const long long perCall = gx::TextureAtlas::MAX_CAPACITY;
        const long long expectedDraws = (count + perCall - 1) / perCall;
        const double gxBest = std::min(batched.median, plain.median);
        std::string verdict = gx::StringUtils::format("%.2fx", reference.median / gxBest);
        if (count >= kTarget && gxBest > reference.median) {
            verdict += "  (target missed)";
            status = 1;
        }
        if (batched.draws != expectedDraws || plain.draws != expectedDraws) {
            verdict += "  (expected more batching)";
            status = 1;
        }
        std::printf("%8d | %10.2f %8.2f %6lld | %10.2f %8.2f %6lld | %10.2f %8.2f | %s\n", count, batched.median,
                    batched.best, batched.draws, plain.median, plain.best, plain.draws, reference.median,
                    reference.best, verdict.c_str());
        std::fflush(stdout);
    }

    surface->makeCurrent();
    sheet->release();
    director->end();
    director->mainLoop();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return status;
}
