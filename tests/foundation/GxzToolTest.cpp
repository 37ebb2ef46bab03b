// Runs the gxz tool as built and reads its containers back.
#include "foundation/ZipUtils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/GLTestContext.h"

namespace gxz_tool_test {

using Bytes = std::vector<unsigned char>;

// Runs the tool with the arguments (no shell) and returns its exit status.
int runTool(const std::vector<std::string>& args)
{
    // execv wants a null-terminated array of writable char pointers. The array owns no text, so
    // tool and copies must stay alive until the call.
    std::vector<char*> argv;
    std::string tool = GX_GXZ_TOOL;
    argv.push_back(tool.data());
    // All strings are copied before any pointer is taken; growing the vector afterwards could move
    // them and leave argv dangling.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Keep the tool's messages out of the test log.
        const int devnull = open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened the tool still runs, only with its messages visible.
        if (devnull >= 0) dup2(devnull, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process, and 127 differs from the statuses the tests expect.
        _exit(127);
    }
    int status = 0;
    // A failed fork is caught first, because waitpid(-1) would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A tool ended by a signal gives -1, so a crash never passes for an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    // A file that cannot be opened reads as empty, so a missing output fails the comparisons.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class GxzTool : public ::testing::Test {
protected:
    void SetUp() override { dir = gxtest::tempDir("gxz_tool"); }
    std::string path(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

TEST_F(GxzTool, WritesAContainerTheEngineReads)
{
    Bytes content(70000);
    // 7 and 251 share no factor, so the pattern repeats only after 251 bytes and a block displaced
    // by a power of two would not match.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 7 % 251);
    writeFile(path("sheet.pvr"), content);

    ASSERT_EQ(runTool({path("sheet.pvr"), path("sheet.pvr.gxz")}), 0);
    const Bytes container = readFile(path("sheet.pvr.gxz"));
    ASSERT_TRUE(gx::ZipUtils::isGXZBuffer(container.data(), std::int64_t(container.size())));
    unsigned char* out = nullptr;
    ASSERT_EQ(gx::ZipUtils::inflateGXZBuffer(container.data(), std::int64_t(container.size()), &out), 70000);
    EXPECT_EQ(std::memcmp(out, content.data(), content.size()), 0);
    // The inflated buffer belongs to the caller and is released with free.
    std::free(out);
    EXPECT_FALSE(std::filesystem::exists(path("sheet.pvr.gxz.tmp")));
}

TEST_F(GxzTool, FailureKeepsAnOlderOutput)
{
    const Bytes older = {'o', 'l', 'd'};
    writeFile(path("out.gxz"), older);
    writeFile(path("empty"), {});

    // An unreadable or empty input gives 1, a missing output argument gives 2. The old output is
    // checked after all three runs, so none of them may have touched it.
    EXPECT_EQ(runTool({path("missing"), path("out.gxz")}), 1);
    EXPECT_EQ(runTool({path("empty"), path("out.gxz")}), 1);
    EXPECT_EQ(runTool({path("empty")}), 2);
    EXPECT_EQ(readFile(path("out.gxz")), older);
    EXPECT_FALSE(std::filesystem::exists(path("out.gxz.tmp")));
}

}  // namespace gxz_tool_test
