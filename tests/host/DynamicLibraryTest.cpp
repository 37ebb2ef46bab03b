// Libraries opened on first use: a missing library or symbol is a clear
// error naming it, and a present one is called through its pointer.
#include "host/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace dynamic_library_test {

const char* placeholder()
{
    return "";
}

TEST(DynamicLibraryTest, AMissingLibraryOrSymbolIsNamedInTheError)
{
    std::string error;
    EXPECT_EQ(host::openLibrary("libgx-no-such-library.so.1", &error), nullptr);
    EXPECT_NE(error.find("cannot load libgx-no-such-library.so.1: "), std::string::npos) << error;

    error.clear();
    void* zlib = host::openLibrary("libz.so.1", &error);
    ASSERT_NE(zlib, nullptr) << error;
    using Version = const char* (*)();
    Version missing = &placeholder;
    EXPECT_FALSE(host::resolveFunction(zlib, "libz.so.1", "gx_no_such_function", &missing, &error));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(error, "libz.so.1 lacks gx_no_such_function");
}

TEST(DynamicLibraryTest, AResolvedFunctionIsTheLibrarysOwn)
{
    std::string error;
    void* zlib = host::openLibrary("libz.so.1", &error);
    ASSERT_NE(zlib, nullptr) << error;
    using Version = const char* (*)();
    Version version = nullptr;
    ASSERT_TRUE(host::resolveFunction(zlib, "libz.so.1", "zlibVersion", &version, &error)) << error;
    ASSERT_NE(version, nullptr);
    // zlib's version string starts with its major number.
    EXPECT_EQ(version()[0], '1');
}

}  // namespace dynamic_library_test
