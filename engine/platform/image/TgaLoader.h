// Reading of uncompressed and run-length TGA images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// Status of a TGA read.
enum : int32_t {
    kTgaOk = 0,
    kTgaShortData = 2,      // the data is shorter than the header announces
    kTgaColourMapped = 3,   // a colour-mapped image (type 1)
    kTgaHeaderOrMemory = 4, // a header shorter than 18 bytes, or no memory for the pixels
    kTgaUnsupported = 5,    // another image type, a pixel depth other than 8, 16, 24 or 32,
                            // or a width or height of 0 or above kMaxDecodedImageSize
};

// The result of a TGA read.
struct TgaImage {
    int32_t status;
    uint8_t type;        // TGA image type (byte 2)
    uint8_t pixelDepth;  // bits per pixel (byte 16)
    int16_t width;
    int16_t height;
    // width x height x pixelDepth / 8 bytes, allocated with malloc, rows
    // bottom row first and without padding; null unless the status is
    // kTgaOk. The caller takes it over. Pixels of 24 and 32 bits are in RGB
    // and RGBA order; true-colour pixels of 16 bits are R5G5B5A1 16-bit words
    // in host order (as GL_UNSIGNED_SHORT_5_5_5_1 takes them).
    unsigned char* imageData;
    // Set when the file stores its top row first; cleared once the rows have
    // been reversed.
    int32_t flipped;
};

namespace TgaLoader {

// Fills type, pixel depth, width, height and flipped from the 18-byte header.
// False, with status kTgaHeaderOrMemory, when `length` is below 18.
bool readTgaHeader(const unsigned char* bytes, size_t length, TgaImage* info);

// Copies the pixels of an uncompressed image (types 2 and 3) into
// info->imageData, which holds width x height x pixelDepth / 8 bytes. The
// pixels follow the header, the image ID and any colour map. False, with
// status kTgaShortData, when the buffer holds fewer pixels than announced.
bool readTgaPixels(const unsigned char* bytes, size_t length, TgaImage* info);

// Swaps row i with row height - 1 - i for every i below height / 2 and
// clears the flipped flag. Sets the status to kTgaHeaderOrMemory when the
// row buffer cannot be allocated.
void flipTgaRows(TgaImage* info);

// Reads a TGA image of type 2 (true colour), 3 (grey) or 10 (run-length true
// colour). Returns a record allocated with malloc, to be released with free,
// or null for null bytes or when the record cannot be allocated. Anything but
// kTgaOk in the record's status is a failure, and then it holds no pixels.
TgaImage* loadTgaFromBuffer(const unsigned char* bytes, size_t length);

}  // namespace TgaLoader

}  // namespace gx
