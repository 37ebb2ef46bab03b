// Base64 text (embedded images of particle lists and widgets): the input
// decoded as text, and the input as bytes encoded by the tests' encoder and
// decoded back, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Base64.h"
#include "support/Encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char* decoded = nullptr;
    const std::int64_t length = gx::base64Decode(data, static_cast<std::int64_t>(size), &decoded);
    if (length < 0 || static_cast<size_t>(length) > size / 4 * 3 + 2 || (length > 0) != (decoded != nullptr))
        std::abort();
    std::free(decoded);

    const std::string text = gxtest::base64Of(std::vector<uint8_t>(data, data + size));
    unsigned char* back = nullptr;
    const std::int64_t backLength = gx::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                                     static_cast<std::int64_t>(text.size()), &back);
    if (static_cast<size_t>(backLength) != size || (size > 0 && std::memcmp(back, data, size) != 0))
        std::abort();  // the decoder lost or changed bytes
    std::free(back);
    return 0;
}
