#include "host/Surface.h"

#include "host/EndSignals.h"
#include "host/Input.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace host {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL's video subsystem is process-wide; surfaces share one reference.
int g_videoUsers = 0;
bool g_forceHeadless = false;

Key translateKey(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_MENU:
    case SDLK_APPLICATION: return Key::Menu;
    case SDLK_AC_BACK: return Key::Back;
    default: return Key::Unknown;
    }
}

bool acquireVideo(bool headless, std::string* error) {
    if (g_videoUsers == 0) {
        if (headless) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        }
        // The click that gives the window the focus acts where it is made,
        // as on the rest of the desktop (SDL's X11 code drops a press that
        // comes with the focus unless told otherwise).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            setError(error, std::string("SDL video init failed: ") + SDL_GetError());
            return false;
        }
    }
    ++g_videoUsers;
    return true;
}

// Whether SDL holds the left mouse button down (it has not seen it released
// since it saw it pressed).
bool libraryHoldsButton() {
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

// The pointer as the window system shows it now: whether its left button is
// down, whether it is over `window` (ww x wh), and where, from the window's
// top-left corner through the scales to view points. Only where the system
// has a pointer of its own: the offscreen driver answers with SDL's state.
struct PointerNow {
    bool down = false;
    bool over = false;
    float x = 0.0f;
    float y = 0.0f;
};

PointerNow pointerNow(SDL_Window* window, int ww, int wh, float toPointsX, float toPointsY) {
    int x = 0, y = 0, left = 0, top = 0;
    PointerNow now;
    now.down = (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
    SDL_GetWindowPosition(window, &left, &top);
    const PointerPlace place = pointerInWindow(x, y, left, top, ww, wh, toPointsX, toPointsY);
    now.over = SDL_GetMouseFocus() == window && place.within;
    now.x = place.x;
    now.y = place.y;
    return now;
}

void releaseVideo() {
    if (g_videoUsers > 0 && --g_videoUsers == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

}  // namespace

PointerPlace pointerInWindow(int screenX, int screenY, int left, int top, int width, int height, float toPointsX,
                             float toPointsY) {
    const int x = screenX - left;
    const int y = screenY - top;
    PointerPlace place;
    place.within = x >= 0 && y >= 0 && x < width && y < height;
    place.x = x * toPointsX;
    place.y = y * toPointsY;
    return place;
}

void setForceHeadless(bool headless) { g_forceHeadless = headless; }

bool forceHeadless() { return g_forceHeadless; }

namespace {
std::string& windowTitle() {
    static std::string title = "gx";
    return title;
}
}  // namespace

void setDefaultWindowTitle(const std::string& title) { windowTitle() = title; }

std::string defaultWindowTitle() { return windowTitle(); }

bool displayUnavailable() {
    const char* forced = std::getenv("GX_HEADLESS");
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

namespace {

// Keeps the GL driver's module (Mesa's "*_dri.so", or the gallium library
// behind it) loaded until the process ends. The driver keeps some memory for
// the process, reachable only from its own variables; unloaded when the last
// surface goes (SDL ends EGL with its video subsystem), that memory would
// look leaked at exit, in a module whose name is gone.
int pinDriverModule(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

struct Surface::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

std::unique_ptr<Surface> Surface::create(const SurfaceConfig& config, std::string* error) {
    if (config.width <= 0 || config.height <= 0 || config.width > 16384 || config.height > 16384) {
        setError(error, "surface size out of range");
        return nullptr;
    }
    const bool headless = config.headless || g_forceHeadless || displayUnavailable();
    if (!acquireVideo(headless, error)) return nullptr;

    std::unique_ptr<Surface> surface(new Surface());
    surface->_impl = std::make_unique<Impl>();
    surface->_headless = headless;

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, config.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, config.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, config.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, config.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, config.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (config.multisamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.multisamples);
    }

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!headless) flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    surface->_impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!surface->_impl->window) {
        setError(error, std::string("window creation failed: ") + SDL_GetError());
        return nullptr;  // the destructor releases the video subsystem
    }
    surface->_impl->context = SDL_GL_CreateContext(surface->_impl->window);
    if (!surface->_impl->context) {
        setError(error, std::string("OpenGL ES 2.0 context creation failed: ") + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(surface->_impl->window, surface->_impl->context);
    dl_iterate_phdr(pinDriverModule, nullptr);
    if (!headless) SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
    // Text arrives only while something asks for it.
    SDL_StopTextInput();
    return surface;
}

Surface::~Surface() {
    if (!_impl) return;
    if (_impl->context) SDL_GL_DeleteContext(_impl->context);
    if (_impl->window) SDL_DestroyWindow(_impl->window);
    releaseVideo();
}

bool Surface::makeCurrent() {
    return SDL_GL_MakeCurrent(_impl->window, _impl->context) == 0;
}

void Surface::present() {
    SDL_GL_SwapWindow(_impl->window);
}

bool Surface::pumpEvents(Input* input, const std::function<void(WindowEvent)>& onWindowEvent) {
    SDL_Event event;
    // A signal that asks the run to end closes it as the window's close does.
    bool open = !takeEndSignal();
    const Uint32 ownId = SDL_GetWindowID(_impl->window);
    // Window coordinates to drawable pixels, then to view points.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(_impl->window, &ww, &wh);
    SDL_GL_GetDrawableSize(_impl->window, &dw, &dh);
    const float contentScale = input ? input->contentScale() : 1.0f;
    const float toPointsX = (ww > 0 ? static_cast<float>(dw) / ww : 1.0f) / contentScale;
    const float toPointsY = (wh > 0 ? static_cast<float>(dh) / wh : 1.0f) / contentScale;
    const float fingerX = static_cast<float>(dw) / contentScale;
    const float fingerY = static_cast<float>(dh) / contentScale;

    // SDL's place of a press or release may be stale after the window went
    // away: the input then takes the pointer's own place (headless, SDL's
    // pointer is the only one).
    Input::PointerReader pointer;
    if (!_headless)
        pointer = [&](float* x, float* y) {
            const PointerNow now = pointerNow(_impl->window, ww, wh, toPointsX, toPointsY);
            *x = now.x;
            *y = now.y;
        };

    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != ownId) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                open = false;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (input) input->windowWentAway(libraryHoldsButton());
                if (onWindowEvent) onWindowEvent(WindowEvent::Minimized);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (onWindowEvent) onWindowEvent(WindowEvent::Restored);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (onWindowEvent) onWindowEvent(WindowEvent::Resized);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_HIDDEN:
                if (input) input->windowWentAway(libraryHoldsButton());
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also send mouse events of their own; the fingers
            // are handled below.
            if (!input || event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            if (event.type == SDL_MOUSEBUTTONDOWN)
                input->mouseDown(event.button.x * toPointsX, event.button.y * toPointsY, pointer);
            else
                input->mouseUp(event.button.x * toPointsX, event.button.y * toPointsY, pointer);
            break;
        case SDL_MOUSEMOTION:
            if (!input || event.motion.which == SDL_TOUCH_MOUSEID) break;
            input->mouseMove(event.motion.x * toPointsX, event.motion.y * toPointsY);
            break;
        case SDL_FINGERDOWN:
            if (input)
                input->fingerDown(event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x * fingerX,
                                  event.tfinger.y * fingerY, event.tfinger.pressure);
            break;
        case SDL_FINGERMOTION:
            if (input)
                input->fingerMove(event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x * fingerX,
                                  event.tfinger.y * fingerY, event.tfinger.pressure);
            break;
        case SDL_FINGERUP:
            if (input)
                input->fingerUp(event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x * fingerX,
                                event.tfinger.y * fingerY);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (input) input->key(translateKey(event.key.keysym.sym), event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            if (input) input->text(event.text.text);
            break;
        case SDL_TEXTEDITING:
            if (input) input->textEditing(event.edit.text);
            break;
        default:
            break;
        }
    }
    // SDL drops every press while it holds the button from a press made
    // before the window went away: the pointer's own state shows it.
    if (input && input->followsMouseButton()) {
        const PointerNow now = pointerNow(_impl->window, ww, wh, toPointsX, toPointsY);
        input->mouseButtonNow(now.down, now.over, now.x, now.y);
    }
    return open;
}

bool Surface::isCurrent() const {
    return _impl && _impl->context && SDL_GL_GetCurrentContext() == _impl->context;
}

void Surface::setTextInputActive(bool active) {
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

int Surface::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return w;
}

int Surface::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return h;
}

bool Surface::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    SDL_SetWindowSize(_impl->window, width, height);
    return true;
}

std::vector<uint8_t> Surface::readPixels() const {
    const int w = width();
    const int h = height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    if (pixels.empty()) return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; flip them.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = pixels.data() + row * y;
        uint8_t* b = pixels.data() + row * (h - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return pixels;
}

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
    if (!rgba || width <= 0 || height <= 0) {
        setError(error, "no image to write");
        return false;
    }
    const std::string tmpPath = path + ".tmp";
    FILE* fp = std::fopen(tmpPath.c_str(), "wb");
    if (!fp) {
        setError(error, "cannot open " + tmpPath + " for writing");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(fp);
        std::remove(tmpPath.c_str());
        setError(error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        std::remove(tmpPath.c_str());
        setError(error, "PNG encoding failed");
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgba + row * y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fflush(fp) == 0;
    ok = (fsync(fileno(fp)) == 0) && ok;
    ok = (std::fclose(fp) == 0) && ok;
    if (!ok || std::rename(tmpPath.c_str(), path.c_str()) != 0) {
        std::remove(tmpPath.c_str());
        setError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace host
