// The software decoders of compressed texture blocks: ETC1, S3TC, ATC and
// PVRTC. Four bytes choose the decoder, its variant and the size (up to
// 255 x 255); the rest is the encoded data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/ATITC.h"
#include "platform/image/ETC1.h"
#include "platform/image/PVRTC.h"
#include "platform/image/S3TC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int kind = data[0] % 4;
    const int option = data[1];
    const int width = data[2];
    const int height = data[3];
    const uint8_t* encoded = data + 4;
    const size_t length = size - 4;
    static const int kVariants[] = {gx::kBlockVariantColour, gx::kBlockVariantExplicitAlpha,
                                    gx::kBlockVariantInterpolatedAlpha};
    std::vector<uint8_t> output(size_t(width) * size_t(height) * 4);
    switch (kind) {
    case 0: {
        const int pixelSize = option % 2 == 0 ? 2 : 3;
        gx::decodeEtc1Image(encoded, length, output.data(), width, height, pixelSize, width * pixelSize);
        break;
    }
    case 1:
        gx::decodeS3tcImage(encoded, length, output.data(), width, height, kVariants[option % 3]);
        break;
    case 2:
        gx::decodeAtitcImage(encoded, length, output.data(), width, height, kVariants[option % 3]);
        break;
    default:
        gx::decodePvrtcImage(encoded, length, width, height, output.data(), option % 2 == 0);
        break;
    }
    return 0;
}
