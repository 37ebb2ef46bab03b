// Limits shared by the software texture decoders and the TGA loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/ZipUtils.h"

namespace gx {

// The largest width or height, in pixels, that the decoders accept. Image
// files come from outside (downloaded lessons), so a header that claims more
// is refused before anything is allocated or read.
constexpr int kMaxDecodedImageSize = 16384;

// The most pixels a decoded image may have, whatever its shape.
constexpr std::int64_t kMaxDecodedPixels = std::int64_t(8192) * 8192;

// True when width x height stays within kMaxDecodedPixels (for sizes that
// are not negative).
inline bool isDecodablePixelCount(std::int64_t width, std::int64_t height) {
    return height == 0 || width <= kMaxDecodedPixels / height;
}

// True when 0 < width, height <= kMaxDecodedImageSize, within
// kMaxDecodedPixels.
inline bool isPositiveDecodableSize(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxDecodedImageSize && height <= kMaxDecodedImageSize &&
           isDecodablePixelCount(width, height);
}

// True when 0 <= width, height <= kMaxDecodedImageSize, within
// kMaxDecodedPixels.
inline bool isDecodableImageSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxDecodedImageSize && height <= kMaxDecodedImageSize &&
           isDecodablePixelCount(width, height);
}

// How many bytes one input byte can become at most. Deflate (PNG) has a hard
// limit, kDeflateMaxRatio. JPEG, WebP and TIFF have none (runs of empty
// blocks, colour-cache hits and fax codes cost next to nothing), so they get
// a bound that only blank pictures come near: a file that claims more is
// refused before its pixels are allocated.
constexpr std::int64_t kMaxCompressionRatio = 4096;

// True when `expandedBytes` (what an image's data decompresses to) could
// come from `inputBytes` of input at `ratio`.
inline bool fitsCompressionRatio(std::int64_t expandedBytes, std::int64_t inputBytes, std::int64_t ratio) {
    return inputBytes > 0 && expandedBytes / ratio <= inputBytes;
}

}  // namespace gx
