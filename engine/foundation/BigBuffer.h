// Memory for big short-lived buffers (decoded pictures, converted pixels,
// zeroed texture storage) kept apart from the process's heap.
#pragma once

#include <cstddef>

namespace gx {

// Blocks of this many bytes and more get a mapping of their own.
constexpr std::size_t kBigBufferBytes = 128 * 1024;

// Zero-filled memory for `size` bytes (at least one), or null when there is
// none. A block of kBigBufferBytes or more is an anonymous mapping of its
// own, given back to the system when freed: it never lies in the heap, so
// the small long-lived blocks made while it is alive cannot fill its place
// and keep it after it is gone, and freeing it does not make the allocator
// take later big blocks of that size from the heap (which glibc does with
// the blocks it maps itself). Such a block ends against a page that may not
// be touched, so writing past its end faults at once. Smaller blocks come
// from the heap. Free with freeBigBuffer, never with free.
void* allocateBigBuffer(std::size_t size);
// Frees a block of allocateBigBuffer; null is ignored.
void freeBigBuffer(void* block);

// An owned block of allocateBigBuffer's, freed with it.
class BigBuffer {
public:
    explicit BigBuffer(std::size_t size) : _bytes(static_cast<unsigned char*>(allocateBigBuffer(size))) {}
    ~BigBuffer() { freeBigBuffer(_bytes); }
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    // Null when the memory could not be had.
    unsigned char* data() const { return _bytes; }

private:
    unsigned char* _bytes;
};

}  // namespace gx
