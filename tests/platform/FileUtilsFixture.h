// A fresh file-utilities singleton over a package folder and a writable
// folder of the test's own.
#pragma once

#include "platform/FileUtils.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace gxtest {

// Gives each test two empty-handed starting points on disk, a package folder and a writable
// folder, and a file singleton created after the environment variables name them. The static
// helpers use plain system and stream calls, so a test can check the disk without the code under
// test.
class FileUtilsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = tempDir(std::string("fileutils/") + info->test_suite_name() + "." + info->name());
        package = root + "/package/";
        writable = root + "/writable/";
        ::mkdir(package.c_str(), 0755);
        ::mkdir(writable.c_str(), 0755);
        ::setenv("GX_RESOURCE_PATH", package.c_str(), 1);
        ::setenv("GX_WRITABLE_PATH", writable.c_str(), 1);
        // An instance left from earlier could hold other paths, so it is dropped once the
        // variables are set and before the new one is made.
        gx::FileUtils::destroyInstance();
        fu = gx::FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }

    void TearDown() override
    {
        gx::FileUtils::destroyInstance();
        ::unsetenv("GX_RESOURCE_PATH");
        ::unsetenv("GX_WRITABLE_PATH");
    }

    // Writes a file, making its folders.
    static void put(const std::string& path, const std::string& content)
    {
        // Starts at 1 to skip the root slash: "/t/a/b.txt" makes "/t", then "/t/a". Failures for
        // folders that exist are ignored.
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            ::mkdir(path.substr(0, slash).c_str(), 0755);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    static std::string read(const std::string& path)
    {
        // A missing file reads as empty text, just like an empty one; exists() tells them apart.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static bool exists(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    std::string root;
    std::string package;   // the application package, ends with "/"
    std::string writable;  // the writable folder, ends with "/"
    gx::FileUtils* fu = nullptr;
};

}  // namespace gxtest
