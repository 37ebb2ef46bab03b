// N moving sprites from one sprite sheet on a headless 1334 x 750 surface,
// drawn by gx in whole director frames (positions set, scene visited,
// commands rendered) and, in the same run, the same scene drawn by two
// references: SDL2's own 2D renderer, and a hand-written OpenGL ES 2.0 path
// (the practical limit: the quads' vertices written straight into one
// buffer, one draw call per 10,922 quads over a fixed index pattern).
//
//   gx_sprite_bench [--frames F] [N ...]
//   gx_sprite_bench --profile batch|plain [--frames F] [N ...]
//
// --profile draws only gx's frames of one form, no references, and prints
// its median main-thread CPU time: a run to record with a profiler.
//
// The sprites are 32 x 32; one in four is turned, one in three is
// translucent. For each N it prints the median frame time (up to glFinish)
// and the median main-thread CPU time per frame of
//  - gx with the sprites in sprite batch nodes (one atlas per 16,384
//    sprites, one draw call each),
//  - gx with plain sprites (the renderer batches their quads, one draw call
//    per 16,384),
//  - SDL2's renderer (one SDL_RenderCopyExF per sprite, batching on,
//    bilinear sampling as gx's),
//  - the hand-written path,
// gx's draw calls per frame, and the ratios of gx to the hand-written path
// and to SDL2. Each gx form is measured in a pass of its own, frame by frame
// alternating with both references, so that all three meet the same load
// on the machine, and each form's ratios divide by the references of its own
// pass. The benchmark runs with the application's memory set-up, so that
// gx and the references (each run alone with --profile too) meet the same
// allocator. The program exits non-zero when gx needs more
// draw calls than one per 16,384 sprites, or when a target is missed: gx's
// better frame above 1.05 times the hand-written path's or not below SDL2's,
// or gx's main-thread CPU above 1.15 (batch nodes) or 1.3 (plain sprites)
// times the hand-written path's.
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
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
#include "host/Memory.h"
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

// The targets, against the hand-written path.
constexpr double kFrameTarget = 1.05;
constexpr double kBatchCpuTarget = 1.15;
constexpr double kPlainCpuTarget = 1.3;

// The sheet: 8 x 4 frames of 32 x 32 pixels, each a ring of its own colour.
constexpr int kFrameSize = 32;
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr int kSheetWidth = kFrameSize * kColumns;
constexpr int kSheetHeight = kFrameSize * kRows;
constexpr float kHalf = kFrameSize / 2.0f;

// One in kTurnedEvery sprites is turned, one in kTranslucentEvery drawn at
// half opacity.
constexpr int kTurnedEvery = 4;
constexpr int kTranslucentEvery = 3;
constexpr uint8_t kTranslucentAlpha = 128;

// Quads per draw call of the hand-written path: 6 indices each, below
// 65,536 vertices of 16-bit indices.
constexpr int kQuadsPerDraw = 10922;

std::vector<uint8_t> makeSheetPixels()
{
    std::vector<uint8_t> pixels(size_t(kSheetWidth * kSheetHeight * 4));
    for (int y = 0; y < kSheetHeight; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) {
            const int frame = (y / kFrameSize) * kColumns + x / kFrameSize;
            const float dx = float(x % kFrameSize) - (kHalf - 0.5f);
            const float dy = float(y % kFrameSize) - (kHalf - 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &pixels[size_t((y * kSheetWidth + x) * 4)];
            p[0] = uint8_t(60 + (frame * 37) % 196);
            p[1] = uint8_t(60 + (frame * 71) % 196);
            p[2] = uint8_t(60 + (frame * 113) % 196);
            p[3] = r < kHalf - 0.5f ? (r > kHalf / 2.0f ? 255 : 160) : 0;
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

// Sprites bouncing in the window; the same for every renderer. `angle` is
// clockwise in degrees, as gx and SDL2 both count it.
struct Mover {
    float x, y, vx, vy;
    int frame;
    float angle;
    uint8_t alpha;
};

std::vector<Mover> makeMovers(int count)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> xs(kHalf, kWidth - kHalf);
    std::uniform_real_distribution<float> ys(kHalf, kHeight - kHalf);
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    std::uniform_real_distribution<float> angles(5.0f, 355.0f);
    std::vector<Mover> movers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Mover& m = movers[size_t(i)];
        m = {xs(random), ys(random), speed(random), speed(random), i, 0.0f, 255};
        if (i % kTurnedEvery == 1)
            m.angle = angles(random);
        if (i % kTranslucentEvery == 2)
            m.alpha = kTranslucentAlpha;
    }
    return movers;
}

void move(std::vector<Mover>& movers)
{
    for (Mover& m : movers) {
        m.x += m.vx;
        m.y += m.vy;
        if (m.x < kHalf || m.x > kWidth - kHalf)
            m.vx = -m.vx;
        if (m.y < kHalf || m.y > kHeight - kHalf)
            m.vy = -m.vy;
    }
}

struct Timing {
    double frame = 0;  // median ms per frame, up to glFinish
    double cpu = 0;    // median main-thread CPU ms per frame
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
// Returns each runner's median frame time and main-thread CPU time.
std::vector<Timing> measure(int frames, const std::vector<Runner>& runners)
{
    std::vector<std::vector<double>> times(runners.size());
    std::vector<std::vector<double>> cpu(runners.size());
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        for (size_t r = 0; r < runners.size(); ++r) {
            runners[r].prepare();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = bench::threadCpuMilliseconds();
            runners[r].draw();
            glFinish();
            const double cpuEnd = bench::threadCpuMilliseconds();
            const auto end = std::chrono::steady_clock::now();
            if (frame >= kWarmUpFrames) {
                times[r].push_back(std::chrono::duration<double, std::milli>(end - start).count());
                cpu[r].push_back(cpuEnd - cpuStart);
            }
        }
    }
    std::vector<Timing> timings(runners.size());
    for (size_t r = 0; r < runners.size(); ++r) {
        timings[r].frame = bench::median(times[r]);
        timings[r].cpu = bench::median(cpu[r]);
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
            const Mover& m = movers[size_t(i)];
            int x = 0;
            int y = 0;
            frameRect(m.frame, &x, &y);
            gx::SpriteFrame* frame = gx::SpriteFrame::createWithTexture(
                sheet, gx::Rect(float(x), float(y), float(kFrameSize), float(kFrameSize)));
            gx::Sprite* sprite = gx::Sprite::createWithSpriteFrame(frame);
            sprite->setPosition(m.x, m.y);
            if (m.angle != 0.0f)
                sprite->setRotation(m.angle);
            if (m.alpha != 255)
                sprite->setOpacity(m.alpha);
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
        // Bilinear sampling, as gx's sprites and the hand-written path
        // sample: SDL2's default, nearest, fills for less.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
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
        sheet =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSheetWidth, kSheetHeight);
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
        uint8_t alpha = 255;
        SDL_SetTextureAlphaMod(sheet, alpha);
        for (const Mover& m : movers) {
            int x = 0;
            int y = 0;
            frameRect(m.frame, &x, &y);
            if (m.alpha != alpha) {
                alpha = m.alpha;
                SDL_SetTextureAlphaMod(sheet, alpha);
            }
            const SDL_Rect source{x, y, kFrameSize, kFrameSize};
            // SDL counts y downwards, gx upwards: the same place on screen.
            const SDL_FRect target{m.x - kHalf, float(kHeight) - m.y - kHalf, float(kFrameSize), float(kFrameSize)};
            SDL_RenderCopyExF(renderer, sheet, &source, &target, double(m.angle), nullptr, SDL_FLIP_NONE);
        }
        // Leaves SDL's context current for the glFinish that follows.
        SDL_RenderFlush(renderer);
    }
};

// The practical limit: OpenGL ES 2.0 used directly on a surface of its own.
// Each frame writes every quad's four vertices (position, texture
// coordinates, colour) into one array, uploads it into one buffer and draws
// it with one call per kQuadsPerDraw quads over an index pattern made once.
struct HandWrittenReference {
    struct Vertex {
        float x, y;
        float u, v;
        uint8_t r, g, b, a;
    };

    std::unique_ptr<host::Surface> surface;
    GLuint program = 0;
    GLuint texture = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLint positionAttrib = -1;
    GLint texCoordAttrib = -1;
    GLint colourAttrib = -1;
    std::vector<Mover> movers;
    // Per sprite: the corners' offsets from its centre (turned ones turned)
    // and its texture rectangle, worked out once.
    struct Shape {
        float dx[4], dy[4];
        float u0, v0, u1, v1;
    };
    std::vector<Shape> shapes;
    std::vector<Vertex> vertices;

    static GLuint compile(GLenum type, const char* source, std::string* error)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[512] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            *error = log;
        }
        return shader;
    }

    bool init(const std::vector<uint8_t>& pixels, std::string* error)
    {
        surface = bench::headlessSurface(kWidth, kHeight, "hand-written reference");
        if (!surface || !surface->makeCurrent()) {
            *error = "no GL surface of its own";
            return false;
        }

        const char* vertexSource = "attribute vec2 a_position; attribute vec2 a_texCoord; attribute vec4 a_colour;\n"
                                   "uniform vec2 u_scale;\n"
                                   "varying vec2 v_texCoord; varying vec4 v_colour;\n"
                                   "void main() { v_texCoord = a_texCoord; v_colour = a_colour;\n"
                                   "  gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0); }\n";
        const char* fragmentSource =
            "precision mediump float; varying vec2 v_texCoord; varying vec4 v_colour; uniform sampler2D u_sheet;\n"
            "void main() { gl_FragColor = texture2D(u_sheet, v_texCoord) * v_colour; }\n";
        const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            if (error->empty())
                *error = "the program does not link";
            return false;
        }
        positionAttrib = glGetAttribLocation(program, "a_position");
        texCoordAttrib = glGetAttribLocation(program, "a_texCoord");
        colourAttrib = glGetAttribLocation(program, "a_colour");
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kWidth, 2.0f / kHeight);
        glUniform1i(glGetUniformLocation(program, "u_sheet"), 0);

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSheetWidth, kSheetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        std::vector<GLushort> indices(size_t(kQuadsPerDraw) * 6);
        for (int q = 0; q < kQuadsPerDraw; ++q) {
            const GLushort base = GLushort(q * 4);
            const GLushort quad[6] = {base,
                                      GLushort(base + 1),
                                      GLushort(base + 2),
                                      GLushort(base + 3),
                                      GLushort(base + 2),
                                      GLushort(base + 1)};
            std::copy(quad, quad + 6, indices.begin() + q * 6);
        }
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glEnableVertexAttribArray(GLuint(positionAttrib));
        glEnableVertexAttribArray(GLuint(texCoordAttrib));
        glEnableVertexAttribArray(GLuint(colourAttrib));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        return glGetError() == GL_NO_ERROR;
    }

    void setMovers(int count)
    {
        movers = makeMovers(count);
        shapes.resize(movers.size());
        vertices.resize(movers.size() * 4);
        for (size_t i = 0; i < movers.size(); ++i) {
            const Mover& m = movers[i];
            Shape& s = shapes[i];
            // Corners from the bottom left, anticlockwise in y-up space:
            // bottom left, bottom right, top left, top right.
            const float cx[4] = {-kHalf, kHalf, -kHalf, kHalf};
            const float cy[4] = {-kHalf, -kHalf, kHalf, kHalf};
            const float radians = -m.angle * 3.14159265358979f / 180.0f;
            const float c = std::cos(radians);
            const float sn = std::sin(radians);
            for (int k = 0; k < 4; ++k) {
                s.dx[k] = cx[k] * c - cy[k] * sn;
                s.dy[k] = cx[k] * sn + cy[k] * c;
            }
            int x = 0;
            int y = 0;
            frameRect(m.frame, &x, &y);
            s.u0 = float(x) / kSheetWidth;
            s.u1 = float(x + kFrameSize) / kSheetWidth;
            s.v0 = float(y + kFrameSize) / kSheetHeight;  // the bottom row of the frame
            s.v1 = float(y) / kSheetHeight;
        }
    }

    void drawFrame()
    {
        move(movers);
        Vertex* out = vertices.data();
        for (size_t i = 0; i < movers.size(); ++i) {
            const Mover& m = movers[i];
            const Shape& s = shapes[i];
            const float us[4] = {s.u0, s.u1, s.u0, s.u1};
            const float vs[4] = {s.v0, s.v0, s.v1, s.v1};
            for (int k = 0; k < 4; ++k)
                *out++ = Vertex{m.x + s.dx[k], m.y + s.dy[k], us[k], vs[k], 255, 255, 255, m.alpha};
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
        const int quads = int(movers.size());
        for (int first = 0; first < quads; first += kQuadsPerDraw) {
            const size_t base = size_t(first) * 4 * sizeof(Vertex);
            glVertexAttribPointer(GLuint(positionAttrib), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, x)));
            glVertexAttribPointer(GLuint(texCoordAttrib), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, u)));
            glVertexAttribPointer(GLuint(colourAttrib), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, r)));
            const int n = std::min(kQuadsPerDraw, quads - first);
            glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
        }
    }

    ~HandWrittenReference()
    {
        if (surface && surface->makeCurrent()) {
            glDeleteBuffers(1, &vertexBuffer);
            glDeleteBuffers(1, &indexBuffer);
            glDeleteTextures(1, &texture);
            glDeleteProgram(program);
        }
    }
};

// One form alone for `frames` frames, for a profiler: prints the median
// main-thread CPU time per frame.
void profile(const char* form, int count, int frames, const Runner& runner)
{
    std::vector<double> cpu;
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        runner.prepare();
        const double start = bench::threadCpuMilliseconds();
        runner.draw();
        glFinish();
        if (frame >= kWarmUpFrames)
            cpu.push_back(bench::threadCpuMilliseconds() - start);
    }
    std::printf("%7d sprites, %s: %.2f ms main-thread CPU per frame (median of %d)\n", count, form, bench::median(cpu),
                frames);
}

}  // namespace

int main(int argc, char** argv)
{
    // --profile FORM is taken out before the shared arguments are read.
    std::string profileForm;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--profile" && i + 1 < argc)
            profileForm = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!profileForm.empty() && profileForm != "batch" && profileForm != "plain" && profileForm != "hand") {
        std::fprintf(stderr, "gx_sprite_bench: --profile takes batch, plain or hand\n");
        return 2;
    }
    argc = int(rest.size());
    argv = rest.data();
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    const int exitCode = bench::parseArgs(argc, argv, "gx_sprite_bench", {1000, 5000, 10000, 20000, 50000}, args);
    if (exitCode >= 0)
        return exitCode;
    const int frames = args.frames;
    std::vector<int> counts = args.counts;

    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx sprite benchmark");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    std::string error;

    // Every renderer takes the first row of the sheet as its top.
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
    HandWrittenReference hand;
    if (!hand.init(pixels, &error)) {
        std::fprintf(stderr, "no hand-written reference: %s\n", error.c_str());
        return 1;
    }

    int status = 0;
    gx::Renderer* renderer = director->getRenderer();
    if (profileForm == "hand") {
        for (int count : counts) {
            hand.setMovers(count);
            profile("hand-written", count, frames,
                    Runner{[&hand] { hand.surface->makeCurrent(); }, [&hand] { hand.drawFrame(); }});
        }
        counts.clear();
    } else if (!profileForm.empty()) {
        for (int count : counts) {
            const bool batched = profileForm == "batch";
            surface->makeCurrent();
            GxScene scene(sheet, count, batched);
            profile(batched ? "batch nodes" : "plain sprites", count, frames,
                    Runner{[&surface] { surface->makeCurrent(); }, [&scene] { scene.drawFrame(); }});
        }
        counts.clear();
    } else {
        std::printf("sprite benchmark: %d x %d headless, %s, %d frames per size, %d x %d sprites from one sheet,\n"
                    "1 in %d turned, 1 in %d translucent; medians in ms per frame (frame up to glFinish, cpu: main "
                    "thread)\n",
                    kWidth, kHeight, glRenderer.c_str(), frames, kFrameSize, kFrameSize, kTurnedEvery,
                    kTranslucentEvery);
        std::printf("references: SDL2 %s renderer; hand-written OpenGL ES 2.0 (one buffer, one draw per %d quads)\n",
                    sdl.name.c_str(), kQuadsPerDraw);
        std::printf("each gx form in a pass of its own beside both references; its ratios are to the references of "
                    "its pass\n");
        std::printf("%7s %-6s | %6s %6s %5s | %6s %6s | %6s %6s | %10s | %7s | %8s\n", "sprites", "form", "gx", "cpu",
                    "draws", "SDL2", "cpu", "hand", "cpu", "frame/hand", "gx/SDL2", "cpu/hand");
    }

    for (int count : counts) {
        // Each gx form in a pass of its own, frame by frame against both
        // references; the form's ratios are to the references beside it.
        struct Pass {
            Timing gx, sdl, hand;
            double frameVsHand() const { return gx.frame / hand.frame; }
            double frameVsSdl() const { return gx.frame / sdl.frame; }
            double cpuVsHand() const { return gx.cpu / hand.cpu; }
        };
        Pass passes[2];
        sdl.movers = makeMovers(count);
        hand.setMovers(count);
        const Runner sdlRunner{[] {}, [&sdl] { sdl.drawFrame(); }};
        const Runner handRunner{[&hand] { hand.surface->makeCurrent(); }, [&hand] { hand.drawFrame(); }};
        for (int variant = 0; variant < 2; ++variant) {
            surface->makeCurrent();
            GxScene scene(sheet, count, variant == 0);
            const Runner gxRunner{[&surface] { surface->makeCurrent(); }, [&scene] { scene.drawFrame(); }};
            const std::vector<Timing> timings = measure(frames, {gxRunner, sdlRunner, handRunner});
            passes[variant] = {timings[0], timings[1], timings[2]};
            passes[variant].gx.draws = renderer->getDrawnBatches();
        }
        const Pass& batched = passes[0];
        const Pass& plain = passes[1];
        // gx's better form by its frame against the hand-written path.
        const Pass& best = batched.frameVsHand() <= plain.frameVsHand() ? batched : plain;

        std::string missed;
        if (best.frameVsHand() > kFrameTarget)
            missed += " frame>1.05x";
        if (best.frameVsSdl() >= 1.0)
            missed += " frame>=SDL2";
        if (batched.cpuVsHand() > kBatchCpuTarget)
            missed += " batch-cpu>1.15x";
        if (plain.cpuVsHand() > kPlainCpuTarget)
            missed += " plain-cpu>1.3x";
        const long long perCall = gx::TextureAtlas::MAX_CAPACITY;
        const long long expectedDraws = (count + perCall - 1) / perCall;
        if (batched.gx.draws != expectedDraws || plain.gx.draws != expectedDraws)
            missed += " (expected more batching)";
        if (!missed.empty())
            status = 1;
        for (int variant = 0; variant < 2; ++variant) {
            const Pass& p = passes[variant];
            std::printf("%7d %-6s | %6.2f %6.2f %5lld | %6.2f %6.2f | %6.2f %6.2f | %9.2fx | %6.2fx | %7.2fx", count,
                        variant == 0 ? "batch" : "plain", p.gx.frame, p.gx.cpu, p.gx.draws, p.sdl.frame, p.sdl.cpu,
                        p.hand.frame, p.hand.cpu, p.frameVsHand(), p.frameVsSdl(), p.cpuVsHand());
            if (variant == 1 && !missed.empty())
                std::printf("  missed:%s", missed.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    surface->makeCurrent();
    sheet->release();
    director->end();
    director->mainLoop();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return status;
}
