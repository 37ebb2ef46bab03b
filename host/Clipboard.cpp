/*
 * Passes text to and from SDL's clipboard, but only once SDL's video subsystem is initialised.
 */
#include "host/Clipboard.h"

#include <SDL2/SDL.h>

namespace host {

bool setClipboardText(const std::string& text, std::string* error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (error)
            *error = "no window system is running";
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    return true;
}

std::string clipboardText()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return std::string();
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    // SDL allocated this text, so it is released with SDL_free after the copy; null is accepted.
    SDL_free(text);
    return result;
}

}  // namespace host
