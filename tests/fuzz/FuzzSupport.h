// What the fuzz harnesses share: folders of their own for everything the
// engine writes, a headless GL context for those that make textures or
// nodes, and the bytes of an input read as a property list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Value.h"

namespace gxfuzz {

// Points the writable, caches and preferences folders into a new temporary
// folder of this process (unless the environment names them), asks SDL for
// its offscreen driver, and returns the folder (ending with "/").
const std::string& prepareProcess();

// Makes a small headless GL context current; aborts when none can be made.
void makeGLCurrent();

// The input parsed as a property list into a map (empty when it is none).
gx::ValueMap valueMapOf(const uint8_t* data, size_t size);

// Releases what the input autoreleased, as the end of a frame does.
void endFrame();

}  // namespace gxfuzz
