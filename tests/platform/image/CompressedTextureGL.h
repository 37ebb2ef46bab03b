// Draws compressed texture data through the GL driver, which decodes it
// itself, and reads the texels back: an independent reference for the
// software decoders.
#pragma once

#include "support/GLTestContext.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gxtest {

bool hasGLExtension(const char* name);

// Uploads `data` as a width x height texture of the compressed `format`,
// draws it texel for pixel into the bound framebuffer and returns the pixels,
// rows from texture row 0 up. Empty, with `error` set, when GL refuses.
std::vector<Pixel> drawCompressedTexture(GLenum format, const std::vector<uint8_t>& data, int width, int height,
                                         std::string* error);

}  // namespace gxtest
