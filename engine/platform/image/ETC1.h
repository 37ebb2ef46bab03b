// ETC1 texture blocks (OES_compressed_ETC1_RGB8_texture) decoded in software,
// and the header of PKM files that carry them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

constexpr size_t kPkmHeaderSize = 16;

// Bytes of ETC1 blocks an image of width x height needs: one 8-byte block per
// 4 x 4 pixels, partial blocks at the right and bottom edges included.
// 0 when the size is negative or above kMaxDecodedImageSize.
size_t etc1EncodedSize(int width, int height);

// Decodes the ETC1 blocks at `encoded` (`encodedLength` bytes) into `output`:
// width x height pixels of `pixelSize` bytes, RGB888 (3) or RGB565 (2, a
// little-endian 16-bit word), rows `stride` bytes apart. Only the pixels inside
// width x height are written. Returns 0 on success and -1, writing nothing,
// when the pixel size is neither 2 nor 3, the stride is shorter than a row,
// the size is out of range or the encoded bytes are fewer than the blocks need.
int decodeEtc1Image(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                    int pixelSize, int stride);

// True when `header` holds at least kPkmHeaderSize bytes forming a PKM 1.0
// header for ETC1 RGB whose encoded size covers the display size by less than
// one block in each direction.
bool isValidPkmHeader(const uint8_t* header, size_t length);

// The display width and height of a valid PKM header.
int pkmWidth(const uint8_t* header);
int pkmHeight(const uint8_t* header);

}  // namespace gx
