// The walk over 4 x 4 blocks shared by the S3TC and ATC decoders: block
// order, alpha blocks and the RGBA8888 output. Used by S3TC.cpp and ATITC.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {
namespace blockimage {

// Fills the four colour entries (R, G, B, A) of one 8-byte colour block for
// the given variant (1, 3 or 5).
using ColourBlockDecoder = void (*)(const uint8_t* block, int variant, uint8_t entries[4][4]);

// Bytes of one block of the variant (8 for 1, 16 for 3 and 5), 0 otherwise.
size_t blockSize(int variant);

// Bytes an image of width x height needs: one block per 4 x 4 pixels, partial
// blocks at the right and bottom edges included. 0 for an unknown variant or
// a size out of range.
size_t encodedSize(int width, int height, int variant);

// Decodes width x height pixels into `output` (RGBA8888, width pixels per
// row). False, writing nothing, for an unknown variant, a size out of range
// or fewer encoded bytes than the blocks need.
bool decode(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height, int variant,
            ColourBlockDecoder decodeColours);

}  // namespace blockimage
}  // namespace gx
