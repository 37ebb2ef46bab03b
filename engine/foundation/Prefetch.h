// Asking the processor for memory ahead of its use, so that the cache misses
// on objects scattered in memory overlap instead of following each other.
#pragma once

namespace gx {

// Asks for the cache lines that hold the bytes [begin, end) of `object`,
// wherever the object starts within a line; `forWrite` when they are about
// to be written. Only a hint: nothing is read, and the bytes may lie beyond
// the object (a smaller neighbour's). `object` must not be null.
template <bool forWrite = false>
inline void prefetchBytes(const void* object, int begin, int end)
{
    const char* bytes = static_cast<const char*>(object);
    for (int offset = begin; offset < end; offset += 64)
        __builtin_prefetch(bytes + offset, forWrite ? 1 : 0);
    __builtin_prefetch(bytes + end - 1, forWrite ? 1 : 0);
}

}  // namespace gx
