// Reading property-list files in the content tools' tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/PropertyList.h"

namespace toolstest {

// Reads a whole property-list file as bytes and parses it; a parse failure is recorded against the
// path without stopping the test, and the root is still returned.
inline host::PlistNode readPlist(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    host::PlistNode root;
    EXPECT_TRUE(host::parsePropertyList(bytes.data(), bytes.size(), &root)) << path;
    return root;
}

}  // namespace toolstest
