#include "host/Memory.h"

#include <malloc.h>

#include <cstdlib>

namespace host {

void setMemoryPolicy()
{
    if (std::getenv("MALLOC_MMAP_THRESHOLD_"))
        return;
    // Fixing the threshold also turns off its raising on free. An allocator
    // put in glibc's place (a sanitizer's) ignores it, and that is fine.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingThreshold));
}

}  // namespace host
