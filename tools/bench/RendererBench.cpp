// Draws N textured quads of one texture per frame through the renderer, on
// a headless 1334 x 750 surface, and prints the frame time and the draw
// calls per frame for each N.
//
//   gx_renderer_bench [--frames F] [N ...]
//
// Each quad is its own quad command with its own transform, refilled every
// frame as a sprite refills its command. Quads that share texture, program
// and blend function go out in one draw call per staging-buffer load
// (16,384 quads).
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchSurface.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "host/Memory.h"
#include "host/Surface.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
// The first frames of each size are drawn but left out of every figure, so the averages divide by
// the measured frames alone.
constexpr int kWarmUpFrames = 3;

// One quad with everything its draw needs. The command is given a pointer to the quad, and the
// renderer a pointer to the command, so a Sprite must stay at one address, alive, until render()
// has returned.
struct Sprite {
    gx::V3F_C4B_T2F_Quad quad;
    gx::Mat4 transform;
    gx::QuadCommand command;
};

// Uploads the single texture that all quads share and returns its GL name. It needs a current GL
// context.
GLuint makeTexture()
{
    // 32 x 32 checker of two colours.
    std::vector<uint8_t> texels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* t = &texels[static_cast<size_t>((y * 32 + x) * 4)];
            // Squares are 8 texels wide: at x = 8, y = 0 the sum is 1 + 0, odd, so the second
            // colour is used; at x = 8, y = 8 it is 2, and the first colour returns.
            const bool on = ((x / 8) + (y / 8)) % 2 == 0;
            t[0] = on ? 240 : 40;
            t[1] = on ? 200 : 90;
            t[2] = on ? 60 : 160;
            t[3] = 255;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    gx::GL::bindTexture2D(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
    // line the texture would be incomplete and would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    // A result of zero or more is the exit code to leave with at once; a negative one means the
    // run goes on.
    const int exitCode = bench::parseArgs(argc, argv, "gx_renderer_bench", {1000, 2000, 5000, 10000, 20000, 50000}, args);
    if (exitCode >= 0)
        return exitCode;
    const int frames = args.frames;
    const std::vector<int>& counts = args.counts;

    // Made before any GL call and held until main returns, because everything below draws into its
    // context.
    const std::unique_ptr<host::Surface> surface = bench::headlessSurface(kWidth, kHeight, "gx renderer benchmark");
    if (!surface)
        return 1;

    // The director's main loop is not run here, so the GPU query, the renderer's GL set-up, the
    // viewport and the projection are done by hand.
    gx::Director* director = gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    gx::Renderer* renderer = director->getRenderer();
    renderer->initGLView();
    glViewport(0, 0, kWidth, kHeight);

    // One unit is one pixel with the origin at the bottom left, so the quads' positions below are
    // in pixels.
    gx::Mat4 projection;
    gx::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
    director->loadMatrix(gx::Director::MatrixStackType::Projection, projection);

    gx::GLProgramState* state =
        gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!state) {
        std::fprintf(stderr, "the textured program is missing\n");
        return 1;
    }
    const GLuint texture = makeTexture();

    std::printf("renderer benchmark: %d x %d headless, %s, %d frames per size\n", kWidth, kHeight,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), frames);
    std::printf("%8s %12s %12s %12s %12s\n", "quads", "frame ms", "min ms", "submit ms", "draws/frame");

    // The fixed seed repeats the same positions on each run with the same sizes. The generator is
    // not reseeded between sizes, so a size's positions also depend on those listed before it.
    std::mt19937 random(1234);
    // Stopping 16 short of the edge keeps the whole 16-pixel quad on the surface, so no quad is
    // clipped and the fill work stays proportional to the count.
    std::uniform_real_distribution<float> xs(0.0f, kWidth - 16.0f);
    std::uniform_real_distribution<float> ys(0.0f, kHeight - 16.0f);
    int status = 0;

    for (int count : counts) {
        std::vector<std::unique_ptr<Sprite>> sprites;
        sprites.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto sprite = std::make_unique<Sprite>();
            const gx::Color4B white{255, 255, 255, 255};
            sprite->quad.bl = {gx::Vec3(0, 0, 0), white, gx::Tex2F(0, 0)};
            sprite->quad.br = {gx::Vec3(16, 0, 0), white, gx::Tex2F(1, 0)};
            sprite->quad.tl = {gx::Vec3(0, 16, 0), white, gx::Tex2F(0, 1)};
            sprite->quad.tr = {gx::Vec3(16, 16, 0), white, gx::Tex2F(1, 1)};
            gx::Mat4::createTranslation(xs(random), ys(random), 0, &sprite->transform);
            sprites.push_back(std::move(sprite));
        }

        double total = 0;
        double best = 1e30;
        double submit = 0;
        int64_t draws = 0;
        for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            renderer->clear();
            // The draw count is compared with what a single frame should need, so it starts afresh
            // each frame.
            renderer->clearDrawStats();
            for (auto& sprite : sprites) {
                sprite->command.init(0, texture, state, gx::BlendFunc::ALPHA_PREMULTIPLIED, &sprite->quad, 1,
                                     sprite->transform, 0);
                renderer->addCommand(&sprite->command);
            }
            renderer->render();
            // Taken before glFinish: "submit ms" covers filling the commands and render() itself,
            // while "frame ms" also includes the wait for GL to finish drawing.
            const auto submitted = std::chrono::steady_clock::now();
            glFinish();
            const auto end = std::chrono::steady_clock::now();
            if (frame < kWarmUpFrames)
                continue;
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            total += ms;
            best = std::min(best, ms);
            submit += std::chrono::duration<double, std::milli>(submitted - start).count();
            draws = renderer->getDrawnBatches();
        }
        // Rounds up to whole buffer loads, at four vertices a quad. With 16,384 quads a load,
        // 10,000 quads need 1 draw, 20,000 need 2 and 50,000 need 4.
        const int64_t expected = (count + gx::Renderer::VBO_SIZE / 4 - 1) / (gx::Renderer::VBO_SIZE / 4);
        std::printf("%8d %12.2f %12.2f %12.2f %12lld%s\n", count, total / frames, best, submit / frames,
                    static_cast<long long>(draws), draws == expected ? "" : "  (expected more batching)");
        // More or fewer draws than expected makes the exit code non-zero, but the remaining sizes
        // are still measured.
        if (draws != expected)
            status = 1;
    }

    // GL keeps an error flag until it is read, so one check at the end catches an error from any
    // earlier frame without adding to the timings, though it cannot tell which call raised it.
    if (glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "GL error during the benchmark\n");
        status = 1;
    }
    return status;
}
