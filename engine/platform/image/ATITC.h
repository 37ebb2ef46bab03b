// ATC texture blocks (AMD_compressed_ATC_texture: RGB, explicit alpha,
// interpolated alpha) decoded in software.
#pragma once

#include "platform/image/S3TC.h"

#include <cstddef>
#include <cstdint>

namespace gx {

// Bytes of blocks an image of width x height needs; the same as for S3TC.
size_t atitcEncodedSize(int width, int height, int variant);

// Decodes ATC blocks like decodeS3tcImage: the same block order, sizes,
// variants (kBlockVariantColour, kBlockVariantExplicitAlpha,
// kBlockVariantInterpolatedAlpha), alpha blocks, output and failures; only
// the colour block differs.
bool decodeAtitcImage(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                      int variant);

}  // namespace gx
