// Text and compressed forms of bytes, made for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gxtest {

// Base64 with the standard alphabet and '=' padding.
std::string base64Of(const std::vector<uint8_t>& bytes);
// A gzip stream, and a zlib stream, of the bytes (best compression).
std::vector<uint8_t> gzipOf(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& bytes);

}  // namespace gxtest
