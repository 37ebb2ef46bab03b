// Limits shared by the software texture decoders and the TGA loader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// The largest width or height, in pixels, that the decoders accept. Image
// files come from outside (downloaded lessons), so a header that claims more
// is refused before anything is allocated or read.
constexpr int kMaxDecodedImageSize = 16384;

// True when 0 <= width, height <= kMaxDecodedImageSize.
inline bool isDecodableImageSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxDecodedImageSize && height <= kMaxDecodedImageSize;
}

}  // namespace gx
