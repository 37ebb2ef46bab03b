/*
 * Keeps one malloc'ed block together with its length. Copying allocates a second block, while
 * moving, fastSet and takeBuffer only pass the pointer on, so the bytes stay where they are.
 */
#include "foundation/Data.h"

#include <cstdlib>
#include <cstring>

namespace gx {

const Data Data::Null;

Data::Data(const Data& other)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    release();
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this == &other) return *this;
    release();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
    return *this;
}

void Data::copy(const unsigned char* bytes, std::int64_t size)
{
    // Copy before freeing: the source may be this object's own buffer.
    unsigned char* fresh = nullptr;
    if (bytes != nullptr && size > 0) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (fresh != nullptr) std::memcpy(fresh, bytes, static_cast<size_t>(size));
    }
    // Reached after a failed malloc too: the old bytes are then gone and the object is empty, not
    // left with stale contents.
    release();
    if (fresh != nullptr) {
        _bytes = fresh;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, std::int64_t size)
{
    _bytes = bytes;
    _size = size;
}

unsigned char* Data::takeBuffer(std::int64_t* size)
{
    unsigned char* bytes = _bytes;
    if (size != nullptr) *size = _size;
    // The object forgets the block, or its destructor would free what the caller now owns.
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

void Data::release()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace gx
