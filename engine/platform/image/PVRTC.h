// PVRTC version 1 texture data (4 and 2 bits per pixel) decoded in software.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// Bytes of PVRTC data an image of width x height needs: 8 bytes per block of
// 4 x 4 pixels (8 x 4 in 2-bit mode), at least 2 blocks across and 2 down.
// 0 when the size is not a power of two or is out of range.
size_t pvrtcEncodedSize(int width, int height, bool twoBitMode);

// Decodes the PVRTC data at `encoded` (`encodedLength` bytes) into `output`:
// width x height RGBA8888 pixels, width pixels per row. Width and height must
// be powers of two (the format's blocks wrap around the image); the blocks are
// in twiddled order. Returns the number of pixels divided by 2, or -1,
// writing nothing, when the size is not a power of two or is out of range or
// the encoded bytes are fewer than the blocks need. A 0 x 0 image gives 0.
int decodePvrtcImage(const uint8_t* encoded, size_t encodedLength, int width, int height, uint8_t* output,
                     bool twoBitMode);

}  // namespace gx
