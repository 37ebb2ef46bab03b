// The nine-patch marks of an image: five bytes give the frame (x, y, width
// and height in pixels, and whether it is stored rotated); the rest is the
// image file.
#include <cstddef>
#include <cstdint>

#include "platform/image/Image.h"
#include "renderer/NinePatchImageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    auto* image = new gx::Image();
    if (image->initWithImageData(data + 5, static_cast<std::int64_t>(size - 5))) {
        const gx::Rect frame(data[0], data[1], data[2], data[3]);
        gx::NinePatchImageParser parser(image, frame, (data[4] & 1) != 0);
        parser.parseCapInset();
        // The whole image as the frame, as the texture cache asks.
        gx::NinePatchImageParser whole(image, gx::Rect(0, 0, image->getWidth(), image->getHeight()), false);
        whole.parseCapInset();
    }
    image->release();
    return 0;
}
