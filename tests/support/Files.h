// Whole files read back by the tests, as bytes or as text; empty when the
// file cannot be read.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace gxtest {

// The file's bytes into a byte buffer (a string or a vector of bytes), read
// in large blocks: some tests read tens of megabytes, which character by
// character costs seconds under the sanitizers.
template <class Buffer>
Buffer wholeFile(const std::string& path)
{
    constexpr std::size_t kBlock = 1 << 20;
    Buffer buffer;
    std::ifstream in(path, std::ios::binary);
    while (in) {
        const std::size_t at = buffer.size();
        buffer.resize(at + kBlock);
        in.read(reinterpret_cast<char*>(&buffer[at]), static_cast<std::streamsize>(kBlock));
        buffer.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    return buffer;
}

inline std::vector<unsigned char> fileBytes(const std::string& path)
{
    return wholeFile<std::vector<unsigned char>>(path);
}

inline std::string fileText(const std::string& path)
{
    return wholeFile<std::string>(path);
}

}  // namespace gxtest
