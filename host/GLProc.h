// Run-time lookup of OpenGL ES entry points that the GL library does not
// export (the OES and EXT extension functions).
#pragma once

namespace host {

// The address of the GL function `name` for the current context's driver,
// or null when the driver has none. Needs a current context to be reliable.
void* getGLProcAddress(const char* name);

}  // namespace host
