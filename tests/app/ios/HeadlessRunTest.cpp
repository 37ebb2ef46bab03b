// The application as built, run headless at phone and tablet sizes: its
// screenshot shows the start screen's background and top strip at the
// heights of the design it chose.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "support/GLTestContext.h"

extern char** environ;

namespace headless_run_test {

struct Rgb {
    int r, g, b;
};

const Rgb kBackground = {50, 56, 64};
const Rgb kStrip = {82, 86, 91};

// Runs the application with the arguments; its exit status, or -1.
int runApplication(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<std::string> environment = {
        "SDL_VIDEODRIVER=offscreen",
        "GX_PREFERENCES_PATH=" + folder + "/preferences",
        "GX_WRITABLE_PATH=" + folder + "/documents",
        "GX_CACHE_PATH=" + folder + "/caches",
        // What Mesa keeps for the process is reported without a module name
        // once it is unloaded; this test is about the picture.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        for (const char* keep : {"PATH=", "HOME=", "UBSAN_OPTIONS=", "TSAN_OPTIONS="})
            if (entry.rfind(keep, 0) == 0)
                environment.push_back(entry);
    }
    std::vector<char*> argv = {const_cast<char*>(GX_APP_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, GX_APP_BINARY, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool near(const unsigned char* pixel, const Rgb& colour)
{
    return std::abs(pixel[0] - colour.r) <= 1 && std::abs(pixel[1] - colour.g) <= 1 && std::abs(pixel[2] - colour.b) <= 1;
}

TEST(HeadlessRunTest, TheStartScreenAtPhoneAndTabletSizes)
{
    const struct {
        int width;
        int height;
        float stripPixels;  // the strip's height in the screenshot
    } cases[] = {
        {1334, 750, 130},
        {2436, 1125, 200},
        {1792, 828, 160},
        {2732, 2048, 230 * 2048.0f / 1536},  // a 2048 x 1536 design shown whole
    };
    const std::string folder = gxtest::tempDir("ios/headless");
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string shot = folder + "/" + size + ".png";
        ASSERT_EQ(runApplication({"--headless", "--frames", "2", "--size", size, "--screenshot", shot}, folder), 0)
            << size;
        gx::Image image;
        ASSERT_TRUE(image.initWithImageFile(shot)) << size;
        ASSERT_EQ(image.getWidth(), c.width);
        ASSERT_EQ(image.getHeight(), c.height);
        const unsigned char* pixels = image.getData();
        auto at = [&](int x, int yFromTop) { return pixels + (static_cast<size_t>(yFromTop) * c.width + x) * 4; };
        const int edge = static_cast<int>(c.stripPixels);
        for (int x : {2, c.width / 2, c.width - 3}) {
            EXPECT_TRUE(near(at(x, 1), kStrip)) << size << " x " << x;
            EXPECT_TRUE(near(at(x, edge - 2), kStrip)) << size << " x " << x;
            EXPECT_TRUE(near(at(x, edge + 2), kBackground)) << size << " x " << x;
            EXPECT_TRUE(near(at(x, c.height - 2), kBackground)) << size << " x " << x;
        }
    }
}

TEST(HeadlessRunTest, RunsThatEndBeforeTheirFirstFrameOrAreRefusedEndCleanly)
{
    // Nothing drawn yet when the run ends: what the launch made must still
    // go while the engine is there (no memory error at exit). A console
    // descriptor that is not a number stops the option parsing (2); one that
    // is not open ends the run at once as a failure (1).
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--seconds", "0"}, 0},
        {{"--console", "three"}, 2},
        {{"--console", "-1"}, 2},
        {{"--console", "250"}, 1},
    };
    const std::string folder = gxtest::tempDir("ios/early-end");
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(runApplication(arguments, folder), c.status) << c.arguments[0] << " " << c.arguments[1];
    }
}

TEST(HeadlessRunTest, AStartRemovesThePartialFilesOfDownloadsAKilledRunLeft)
{
    namespace fs = std::filesystem;
    const std::string folder = gxtest::tempDir("ios/partial-downloads");
    for (const char* in : {"/documents/", "/caches/"}) {
        fs::create_directories(folder + in);
        std::ofstream(folder + in + ".gxdownload-k1lLed") << "half a package";
        std::ofstream(folder + in + "notes.gxdownload") << "mine";
    }
    fs::create_directories(folder + "/documents/swiftui_m1_l1_14");
    ASSERT_EQ(runApplication({"--headless", "--seconds", "0"}, folder), 0);
    for (const char* in : {"/documents/", "/caches/"}) {
        EXPECT_FALSE(fs::exists(folder + in + ".gxdownload-k1lLed")) << in;
        EXPECT_TRUE(fs::exists(folder + in + "notes.gxdownload")) << in;
    }
    EXPECT_TRUE(fs::is_directory(folder + "/documents/swiftui_m1_l1_14"));
}

}  // namespace headless_run_test
