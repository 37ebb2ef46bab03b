/*
 * Checks the headless drawing surface, the way from SDL's event queue to touches, the mapping of a
 * screen position to view points, and the writing of PNG files. The fixture's tests draw with
 * plain GL calls and read the pixels back, or push SDL events that the surface pumps into an
 * Input, which passes them to a recording handler. The pointer and PNG tests need no fixture: they
 * call single functions and compare the numbers, or read the written file back with libpng.
 */
#include "support/GLTestContext.h"

#include "host/Input.h"
#include "host/Surface.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace surface_test {

using gxtest::GLTestContext;
using gxtest::Pixel;

class SurfaceTest : public gxtest::GLTest {};

TEST_F(SurfaceTest, IsAnEs2ContextWithDepthAndStencil) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString gives null when no context is current, and building a string from null would
    // crash, so this check stops the test.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // The depths are lower bounds because a driver may give more bits than were asked for.
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_TRUE(surface->isHeadless());
    EXPECT_EQ(surface->width(), GLTestContext::kWidth);
    EXPECT_EQ(surface->height(), GLTestContext::kHeight);
}

TEST_F(SurfaceTest, ClearedColourReadsBack) {
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A channel of 0.5 is 127.5 out of 255 and may be stored as 127 or 128, hence the tolerance of
    // 1.
    EXPECT_TRUE(gxtest::near(GLTestContext::readPixel(0, 0), Pixel{255, 128, 0, 255}, 1));
    EXPECT_TRUE(gxtest::near(GLTestContext::readPixel(255, 255), Pixel{255, 128, 0, 255}, 1));
}

TEST_F(SurfaceTest, ReadPixelsIsTopDown) {
    // Lower half green, upper half blue (GL's y runs upwards).
    glEnable(GL_SCISSOR_TEST);
    // glClear is limited by the scissor box, so two clears with two boxes paint the halves without
    // any shader.
    glScissor(0, 0, surface->width(), surface->height() / 2);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, surface->height() / 2, surface->width(), surface->height() / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is context state; left on, it would go on limiting later clears.
    glDisable(GL_SCISSOR_TEST);

    auto rows = surface->readPixels();
    ASSERT_EQ(rows.size(), size_t(surface->width()) * surface->height() * 4);
    const uint8_t* top = rows.data();
    // The first byte of the last pixel, four bytes before the end, so index 1 is its green
    // channel.
    const uint8_t* bottom = rows.data() + (rows.size() - 4);
    EXPECT_EQ(top[2], 255);     // first row: blue
    EXPECT_EQ(bottom[1], 255);  // last row: green
}

// Keeps the phase and the first point of each touch call and ignores all other input, so a
// sequence of events can be compared as two plain lists.
class TouchRecorder : public host::InputHandler {
public:
    void onTouches(host::TouchPhase phase, const host::TouchPoint* points, int) override
    {
        phases.push_back(phase);
        // Packs both coordinates into one number: the point (10, 20) becomes 20010.
        places.push_back(points[0].x + points[0].y * 1000.0f);
    }
    void onKey(host::Key, bool) override {}
    void onText(const std::string&) override {}
    void onTextEditing(const std::string&) override {}
    void onKeyboardNotification(const host::KeyboardNotification&) override {}
    std::vector<host::TouchPhase> phases;
    std::vector<float> places;  // x + 1000 y
};

// Every way the window goes away (the focus lost, minimised, hidden) with the
// mouse button held cancels the mouse's finger, and the next press is a
// touch of its own, where SDL puts it: headless, SDL's pointer is the only
// one.
TEST_F(SurfaceTest, TheWindowGoingAwayCancelsTheMousesFingerAndTheNextPressActs) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    // SDL_Event is a union, so only the part that belongs to the type is filled: window fields for
    // a window event, button fields for the mouse. Both carry the window's id.
    auto push = [window](Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_WINDOWEVENT) {
            event.window.windowID = SDL_GetWindowID(window);
            event.window.event = windowEvent;
        } else {
            event.button.windowID = SDL_GetWindowID(window);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = 10;
            event.button.y = 20;
        }
        // SDL_PushEvent returns 1 when the event was queued, and 0 when a filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    for (Uint8 away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN}) {
        SCOPED_TRACE(static_cast<int>(away));
        host::Input input;
        TouchRecorder recorder;
        input.setHandler(&recorder);
        // Takes whatever is already waiting in the queue before the test's own events go in.
        surface->pumpEvents(&input);
        push(SDL_MOUSEBUTTONDOWN);
        push(SDL_WINDOWEVENT, away);
        // The second press comes without a release of the first, as when the button was let go
        // while the window was away. All four events are handled by the single pump below, in the
        // order they were pushed.
        push(SDL_MOUSEBUTTONDOWN);
        push(SDL_MOUSEBUTTONUP);
        surface->pumpEvents(&input);
        EXPECT_EQ(recorder.phases, (std::vector<host::TouchPhase>{host::TouchPhase::Began, host::TouchPhase::Cancelled,
                                                                   host::TouchPhase::Began, host::TouchPhase::Ended}));
        // The cancel and the end carry a place too, so all four entries are 10 + 20 * 1000.
        EXPECT_EQ(recorder.places, std::vector<float>(4, 20010.0f));
    }
}

// In a window, the pointer's own place (taken where SDL's may be stale) is
// the screen's, from the window's corner and through the scales to view
// points.
TEST(PointerInWindow, IsTheScreensPlaceFromTheWindowsCornerInViewPoints) {
    const struct {
        const char* where;
        int screenX, screenY;
        bool within;
        float x, y;
    } cases[] = {
        // A window at (200, 100), 400 x 300, two pixels a point across and
        // half a point down.
        {"inside", 300, 250, true, 200.0f, 75.0f},
        {"its top-left corner", 200, 100, true, 0.0f, 0.0f},
        {"its last pixel", 599, 399, true, 798.0f, 149.5f},
        {"just right of it", 600, 250, false, 800.0f, 75.0f},
        {"just below it", 300, 400, false, 200.0f, 150.0f},
        {"left of it, where it would be inside a window at the corner", 150, 50, false, -100.0f, -25.0f},
    };
    // Inside, (300 - 200) * 2 = 200 across and (250 - 100) * 0.5 = 75 down. The window covers x
    // from 200 up to but not including 600, so 599 is within and 600 is not. Outside, the place is
    // still worked out and not clamped, so it can be negative.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const host::PointerPlace place = host::pointerInWindow(c.screenX, c.screenY, 200, 100, 400, 300, 2.0f, 0.5f);
        EXPECT_EQ(place.within, c.within);
        EXPECT_FLOAT_EQ(place.x, c.x);
        EXPECT_FLOAT_EQ(place.y, c.y);
    }
}

// Reads a file into 8-bit RGBA rows. A failure gives an empty vector; if even the header can't be
// read, the width and height are left as they were.
std::vector<uint8_t> readPngFile(const std::string& path, int& w, int& h) {
    png_image image{};
    // libpng's simplified reader needs the struct zeroed and its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    // The size macro works from the format as well as the dimensions, so the format has to be set
    // first.
    out.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) out.clear();
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return out;
}

TEST(WritePng, RoundTripsPixels) {
    const std::string dir = gxtest::tempDir("write-png");
    // Four pixels with alphas 255, 128, 0 and 40. The third is blue at alpha 0 and must keep its
    // colour, which shows that the file holds colours not multiplied by alpha.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    const std::string path = dir + "/out.png";
    std::string error;
    ASSERT_TRUE(host::writePng(path, rgba.data(), 2, 2, &error)) << error;
    int w = 0, h = 0;
    EXPECT_EQ(readPngFile(path, w, h), rgba);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(WritePng, FailureKeepsTheOldFile) {
    const std::string dir = gxtest::tempDir("write-png-fail");
    const std::string path = dir + "/keep.png";
    { std::ofstream(path) << "old"; }
    std::string error;
    const uint8_t px[4] = {1, 2, 3, 4};
    // A width of 0 is refused with a message, and the file already at that path has to survive the
    // attempt.
    EXPECT_FALSE(host::writePng(path, px, 0, 1, &error));
    EXPECT_FALSE(error.empty());
    // The parent folder does not exist, and the writer is expected to fail and not create it.
    EXPECT_FALSE(host::writePng(dir + "/missing/dir/x.png", px, 1, 1, &error));
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

}  // namespace surface_test
