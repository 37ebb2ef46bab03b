/*
 * Keeps one headless surface in a file-wide pointer shared by the static functions: get() makes or
 * replaces it and makes its context current, and the pixel reads then take whatever frame buffer
 * is bound. A call to get() must therefore come before any read. The fixture does this for its
 * tests and resets the GL state they could inherit from one another.
 */
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

namespace gxtest {

namespace {
std::unique_ptr<host::Surface> g_surface;
std::string g_error;
}  // namespace

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

bool near(const Pixel& a, const Pixel& b, int tolerance) {
    // Works on ints, so 3 against 250 gives 247 and cannot wrap as bytes would.
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance &&
           d(a.a, b.a) <= tolerance;
}

host::Surface* GLTestContext::get(int width, int height) {
    if (!g_surface) {
        host::SurfaceConfig config;
        config.width = width;
        config.height = height;
        config.headless = true;
        config.title = "gx tests";
        g_surface = host::Surface::create(config, &g_error);
        if (!g_surface) return nullptr;
    } else if (g_surface->width() != width || g_surface->height() != height) {
        // A new surface of the wanted size; the old context goes away.
        g_surface.reset();
        // The pointer is empty now, so this second call takes the creating branch and goes no
        // deeper.
        return get(width, height);
    }
    g_surface->makeCurrent();
    return g_surface.get();
}

const std::string& GLTestContext::lastError() { return g_error; }

void GLTestContext::shutdown() { g_surface.reset(); }

Pixel GLTestContext::readPixel(int x, int y) {
    uint8_t px[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return Pixel{px[0], px[1], px[2], px[3]};
}

std::vector<Pixel> GLTestContext::readRect(int x, int y, int width, int height) {
    std::vector<Pixel> out(static_cast<size_t>(width) * height);
    // An empty rectangle ends here, before GL is given a vector's data() that may be null.
    if (out.empty()) return out;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::vector<Pixel> GLTestContext::readTexture(unsigned texture, int width, int height) {
    GLint previous = 0;
    // readRect reads the bound frame buffer, so the texture is attached to a temporary one; the
    // caller's binding is remembered here and restored before the temporary one is deleted.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<Pixel> texels = readRect(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &fbo);
    return texels;
}

bool GLTestContext::savePng(const std::string& path) {
    if (!g_surface) return false;
    auto pixels = g_surface->readPixels();
    return host::writePng(path, pixels.data(), g_surface->width(), g_surface->height());
}

void GLTest::SetUp() {
    surface = GLTestContext::get();
    ASSERT_NE(surface, nullptr) << "no headless GL context: " << GLTestContext::lastError();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, surface->width(), surface->height());
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // The scissor box also limits glClear, so this must come before the clear below.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Drains errors left from before, so that the check in TearDown reports those raised from here
    // on.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown() {
    if (surface) {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

std::string tempDir(const std::string& name) {
    const char* root = std::getenv("GX_TEST_TMP");
    std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path() / "gx-tests";
    std::filesystem::path dir = base / name;
    // With an error code these calls do not throw; a folder that could not be made shows when the
    // test uses it. Asking twice for one name deletes what the first caller put there.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

}  // namespace gxtest
