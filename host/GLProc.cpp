#include "host/GLProc.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

namespace host {

void* getGLProcAddress(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // SDL knows which GL library it loaded for its windows; outside SDL (or
    // when it has no GL library loaded) EGL answers for every Mesa context.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (void* address = SDL_GL_GetProcAddress(name))
            return address;
    }
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace host
