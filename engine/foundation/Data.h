// An owned byte buffer.
#pragma once

#include <cstdint>

namespace gx {

// Owned byte buffer. The bytes are always allocated with malloc and freed
// with free, so buffers from C code can be handed in (fastSet) and out
// (takeBuffer) without copying.
class Data {
public:
    static const Data Null;

    constexpr Data() noexcept = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data&) = delete;
    // Self move-assignment keeps the data.
    Data& operator=(Data&& other) noexcept;

    // Replaces the contents with a copy of size bytes. A size of 0 or less,
    // or a null pointer, leaves the buffer empty. The source may lie inside
    // this buffer.
    void copy(const unsigned char* bytes, std::int64_t size);

    // Takes over a malloc'ed buffer without copying. Does not free a buffer
    // already held: use it on empty objects (or to drop a borrowed buffer
    // with fastSet(nullptr, 0)).
    void fastSet(unsigned char* bytes, std::int64_t size);

    // Hands the buffer to the caller (who frees it with free) and leaves this
    // object empty. The size is written through size when it is not null.
    unsigned char* takeBuffer(std::int64_t* size = nullptr);

    unsigned char* getBytes() const { return _bytes; }
    std::int64_t getSize() const { return _size; }
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    void release();

    unsigned char* _bytes = nullptr;
    std::int64_t _size = 0;
};

}  // namespace gx
