// TGA files, which images fall back to when nothing else recognises them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image/TgaLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gx::TgaImage* image = gx::TgaLoader::loadTgaFromBuffer(data, size);
    if (image != nullptr) {
        if (image->status != gx::kTgaOk && image->imageData != nullptr)
            std::abort();  // a failed read holds no pixels
        std::free(image->imageData);
        std::free(image);
    }
    return 0;
}
