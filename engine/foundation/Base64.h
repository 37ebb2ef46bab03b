// Base64 text to bytes.
#pragma once

#include <cstdint>

namespace gx {

// Decodes base64 text (the standard alphabet, '=' padding) into a new
// malloc'ed buffer stored in *out, which the caller frees. Reads up to length
// bytes and stops at the first '='; characters outside the alphabet (white
// space, line breaks, NUL) are skipped, and one to three characters left over
// at the end without padding are dropped. Returns the number of bytes
// decoded. Returns 0 with a null output when the text is malformed (a single
// character before the padding) or decodes to nothing.
std::int64_t base64Decode(const unsigned char* in, std::int64_t length, unsigned char** out);

}  // namespace gx
