#include "host/Memory.h"

#include <malloc.h>

#include <cstdlib>

namespace host {

void setMemoryPolicy()
{
    // Fixing a threshold also turns off glibc's raising of both on free. An
    // allocator put in glibc's place (a sanitizer's) ignores them, and that
    // is fine.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingThreshold));
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_"))
        ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptTopOfHeap));
}

void releaseFreeMemory()
{
    ::malloc_trim(0);
}

}  // namespace host
