// Whole files read back by the tests, as bytes or as text; empty when the
// file cannot be read.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gxtest {

inline std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gxtest
