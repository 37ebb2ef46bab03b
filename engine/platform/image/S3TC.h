// S3TC texture blocks (EXT_texture_compression_s3tc: DXT1, DXT3, DXT5)
// decoded in software.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// Block variants shared with the ATC decoder.
enum : int {
    kBlockVariantColour = 1,            // DXT1; ATC RGB
    kBlockVariantExplicitAlpha = 3,     // DXT3; ATC explicit alpha
    kBlockVariantInterpolatedAlpha = 5  // DXT5; ATC interpolated alpha
};

// Bytes of blocks an image of width x height needs in the variant: 8 (DXT1)
// or 16 bytes per 4 x 4 pixels, partial blocks at the edges included. 0 for
// an unknown variant or a size out of range.
size_t s3tcEncodedSize(int width, int height, int variant);

// Decodes the blocks at `encoded` (`encodedLength` bytes) into `output`:
// width x height RGBA8888 pixels, width pixels per row. Blocks are stored row
// after row of blocks; the blocks at the right and bottom edges of a size that
// is not a multiple of 4 are decoded and cut to the image. Returns false and
// writes nothing for an unknown variant, a size out of range or fewer bytes
// than the blocks need.
bool decodeS3tcImage(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                     int variant);

}  // namespace gx
