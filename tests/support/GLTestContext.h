// A headless OpenGL ES 2.0 context shared by the tests of one process, and
// pixel read-back helpers.
#pragma once

#include "host/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gxtest {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p);

// True when every channel differs by at most `tolerance`.
bool near(const Pixel& a, const Pixel& b, int tolerance);

class GLTestContext {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 256;

    // The process's headless surface, created on first use with the given
    // size (later calls resize it when the size differs). Returns null when
    // no context can be made; the error is in lastError().
    static host::Surface* get(int width = kWidth, int height = kHeight);
    static const std::string& lastError();
    // Destroys the context (called once when the test program ends).
    static void shutdown();

    // Reads one pixel of the bound framebuffer; (x, y) from the bottom-left
    // corner as GL counts.
    static Pixel readPixel(int x, int y);
    // Reads a rectangle of the bound framebuffer, rows bottom-up.
    static std::vector<Pixel> readRect(int x, int y, int width, int height);
    // Reads the width x height texels of a GL texture (rows bottom-up)
    // through a frame buffer of its own; the bound frame buffer is put back.
    static std::vector<Pixel> readTexture(unsigned texture, int width, int height);
    // Saves the bound framebuffer as a PNG (for looking at a failing test).
    static bool savePng(const std::string& path);
};

// Fixture for tests that render: a current context, a viewport over the
// whole surface, a cleared frame and no pending GL error at the end.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    host::Surface* surface = nullptr;
};

// A writable folder for one test, emptied first (under GX_TEST_TMP).
std::string tempDir(const std::string& name);

}  // namespace gxtest

#define GX_REQUIRE_GL()                                                                   \
    do {                                                                                  \
        if (!::gxtest::GLTestContext::get()) {                                            \
            FAIL() << "no headless GL context: " << ::gxtest::GLTestContext::lastError(); \
        }                                                                                 \
    } while (0)
