// Compressed buffers: GXZ containers, and zlib and gzip streams (plain, and
// with small output limits and hints).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using gx::ZipUtils;
    const auto length = static_cast<std::int64_t>(size);
    unsigned char* out = nullptr;
    if (ZipUtils::isGXZBuffer(data, length)) {
        ZipUtils::inflateGXZBuffer(data, length, &out);
        std::free(out);
        out = nullptr;
    }
    ZipUtils::isGZipBuffer(data, length);
    ZipUtils::inflateMemory(data, length, &out);
    std::free(out);
    out = nullptr;
    ZipUtils::inflateMemorySized(data, length, &out, 1, 4096);
    std::free(out);
    return 0;
}
