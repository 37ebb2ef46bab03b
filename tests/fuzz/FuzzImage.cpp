// Image files by content: PNG, JPEG, TIFF, WebP, PowerVR 2 and 3, PKM, DDS,
// KTX and TGA, also inside GXZ or gzip. The first byte chooses what the GPU
// is taken to support, so that compressed levels are both kept as they are
// and decoded in software; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    gx::Image::DeviceTextureSupport support;
    const bool gpu = (data[0] & 1) != 0;
    support.npot = (data[0] & 2) != 0;
    support.pvrtc = support.etc = support.s3tc = support.atitc = support.bgra8888 = gpu;
    gx::Image::overrideDeviceTextureSupport(&support);

    auto* image = new gx::Image();
    if (image->initWithImageData(data + 1, static_cast<std::int64_t>(size - 1))) {
        // Every level's bytes can be read: they lie in the file's data, or
        // in a buffer of their own when the level was decoded in software
        // (the sanitizers see a level that reaches past its buffer).
        unsigned sum = 0;
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const gx::ImageMipLevel& level = image->getMipmaps()[i];
            if (level.address == nullptr || level.len <= 0)
                std::abort();
            for (int b = 0; b < level.len; ++b)
                sum += level.address[b];
        }
        volatile unsigned kept = sum;
        (void)kept;
    }
    image->release();
    gx::Image::overrideDeviceTextureSupport(nullptr);
    return 0;
}
