#include "foundation/BigBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace gx {

namespace {

// Each block starts with this header: where its mapping starts and how long
// it is, or a null start for a block from the heap. It keeps the bytes after
// it aligned as malloc's are.
struct alignas(std::max_align_t) BigBufferHeader {
    void* mapping;
    std::size_t mappedBytes;
};

constexpr std::size_t kAlign = alignof(std::max_align_t);

std::size_t pageSize()
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// A mapping of whole pages for the header and `size` bytes, followed by one
// page that may not be touched: the block ends where that page starts (to
// the alignment), so that writing past its end faults at once instead of
// going unnoticed.
void* mapBlock(std::size_t size)
{
    const std::size_t page = pageSize();
    const std::size_t used = sizeof(BigBufferHeader) + (size + kAlign - 1) / kAlign * kAlign;
    const std::size_t usable = (used + page - 1) / page * page;
    const std::size_t mappedBytes = usable + page;
    void* mapping = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<unsigned char*>(mapping);
    if (::mprotect(start + usable, page, PROT_NONE) != 0) {
        ::munmap(mapping, mappedBytes);
        return nullptr;
    }
    auto* header = reinterpret_cast<BigBufferHeader*>(start + usable - used);
    header->mapping = mapping;
    header->mappedBytes = mappedBytes;
    return header + 1;
}

}  // namespace

void* allocateBigBuffer(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (size > SIZE_MAX / 2)
        return nullptr;
    if (size >= kBigBufferBytes)
        return mapBlock(size);
    auto* header = static_cast<BigBufferHeader*>(std::calloc(1, sizeof(BigBufferHeader) + size));
    if (!header)
        return nullptr;
    header->mapping = nullptr;
    return header + 1;
}

void freeBigBuffer(void* block)
{
    if (!block)
        return;
    BigBufferHeader* header = static_cast<BigBufferHeader*>(block) - 1;
    if (header->mapping)
        ::munmap(header->mapping, header->mappedBytes);
    else
        std::free(header);
}

}  // namespace gx
