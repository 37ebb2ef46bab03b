// The application as built, run headless at phone and tablet sizes: its
// screenshot shows the start screen's background and top strip at the
// heights of the design it chose.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Image.h"
#include "support/BlockedWrites.h"
#include "support/Files.h"
#include "support/GLTestContext.h"

extern char** environ;

namespace headless_run_test {

struct Rgb {
    int r, g, b;
};

const Rgb kBackground = {50, 56, 64};
const Rgb kStrip = {82, 86, 91};

// The user the application runs as when it runs as another user than this
// test's: "nobody".
constexpr uid_t kAnotherUser = 65534;

// Why the application cannot be run as another user ("" when it can: this
// test runs as root, and setpriv is there to switch).
std::string whyNotAsAnotherUser()
{
    if (::geteuid() != 0)
        return "another user's terminal not tried: running the application as another user needs root";
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return "another user's terminal not tried: /usr/bin/setpriv, which switches the user, is missing";
    return "";
}

// The variables of this test's environment that the application is given
// (with those spawnApplication sets).
std::vector<std::string> passedOnEnvironment()
{
    std::vector<std::string> passedOn;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        for (const char* keep : {"PATH=", "HOME=", "UBSAN_OPTIONS=", "TSAN_OPTIONS="})
            if (entry.rfind(keep, 0) == 0)
                passedOn.push_back(entry);
    }
    return passedOn;
}

// Copies `from` (a file, or a folder with all it holds) to `to`: as hard
// links where both lie on one file system, else as copies. Throws when it
// cannot.
void linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::error_code notLinked;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, notLinked);
    if (!notLinked)
        return;
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// The sanitizer's options of the environment entry
// ("TSAN_OPTIONS=halt_on_error=1 suppressions=/a/tsan.supp") with each
// suppression file they name copied into `folder` and named there. Throws
// when a file cannot be copied.
std::string withSuppressionsIn(std::string entry, const std::string& folder)
{
    const std::string key = "suppressions=";
    const char* separators = " :,\t\r\n";  // between the options
    const size_t options = entry.find('=') + 1;
    int copies = 0;
    for (size_t at = options; (at = entry.find(key, at)) != std::string::npos;) {
        const size_t begin = at + key.size();
        if (at != options && !std::strchr(separators, entry[at - 1])) {
            at = begin;
            continue;
        }
        const size_t end = std::min(entry.find_first_of(separators, begin), entry.size());
        const std::filesystem::path file = entry.substr(begin, end - begin);
        const std::string copy = folder + "/" + std::to_string(++copies) + "-" + file.filename().string();
        std::filesystem::copy_file(file, copy);
        entry.replace(begin, end - begin, copy);
        at = begin + copy.size();
    }
    return entry;
}

// What the application needs to run as kAnotherUser, where that user can
// reach it whatever folder this build lies in (a clone in root's home, mode
// 700, is closed to every other user): a folder of /tmp open to all with the
// program and its package beside it, the suppression files that the
// sanitizers' options passed on name, the run's folder (kAnotherUser's) and
// a file for what the run writes. Removed with the object.
class AnotherUsersCopy {
public:
    AnotherUsersCopy()
    {
        namespace fs = std::filesystem;
        char root[] = "/tmp/gx-another-user.XXXXXX";
        if (!::mkdtemp(root)) {
            _failure = std::string("cannot make a folder in /tmp: ") + std::strerror(errno);
            return;
        }
        _root = root;
        try {
            fs::permissions(_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
            const fs::path program = fs::canonical(GX_APP_BINARY);
            fs::create_directory(_root + "/app");
            linkOrCopy(program, this->program());
            linkOrCopy(fs::canonical(program.parent_path() / "resources"), _root + "/app/resources");
            for (const std::string& entry : passedOnEnvironment()) {
                const std::string name = entry.substr(0, entry.find('='));
                const bool options = name.size() > 8 && name.compare(name.size() - 8, 8, "_OPTIONS") == 0;
                _environment.push_back(options ? withSuppressionsIn(entry, _root) : entry);
            }
            fs::create_directory(folder());
        } catch (const fs::filesystem_error& e) {
            _failure = e.what();
            return;
        }
        if (::chown(folder().c_str(), kAnotherUser, kAnotherUser) != 0) {
            _failure = "cannot give " + folder() + " to another user: " + std::strerror(errno);
            return;
        }
        _output = ::open((_root + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (_output < 0)
            _failure = "cannot make " + _root + "/output.txt: " + std::strerror(errno);
    }

    ~AnotherUsersCopy()
    {
        if (_output >= 0)
            ::close(_output);
        std::error_code ignored;
        if (!_root.empty())
            std::filesystem::remove_all(_root, ignored);
    }

    AnotherUsersCopy(const AnotherUsersCopy&) = delete;
    AnotherUsersCopy& operator=(const AnotherUsersCopy&) = delete;

    // Why the copy could not be made; "" when it was.
    const std::string& failure() const { return _failure; }
    std::string program() const { return _root + "/app/ios-tutorials"; }
    std::string folder() const { return _root + "/run"; }
    // The environment passed on, naming the copies of the suppression files.
    const std::vector<std::string>& environment() const { return _environment; }
    // Where the run's output and error output go.
    int output() const { return _output; }
    // What the run wrote besides its last line ("ran N frames"): what it
    // could not reach it would say there.
    std::string saidBesidesItsEnd() const
    {
        std::istringstream lines(gxtest::fileText(_root + "/output.txt"));
        std::string said;
        for (std::string line; std::getline(lines, line);)
            if (!std::regex_match(line, std::regex("ran [0-9]+ frames")))
                said += line + "\n";
        return said;
    }

private:
    std::string _root;
    std::string _failure;
    std::vector<std::string> _environment;
    int _output = -1;
};

// While it lives, this process ignores SIGINT, and so does an application
// it starts.
class InterruptIgnored {
public:
    InterruptIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &_before);
        s_active = true;
    }
    ~InterruptIgnored()
    {
        s_active = false;
        ::sigaction(SIGINT, &_before, nullptr);
    }
    // Whether one lives now.
    static bool active() { return s_active; }
    InterruptIgnored(const InterruptIgnored&) = delete;
    InterruptIgnored& operator=(const InterruptIgnored&) = delete;

private:
    static inline bool s_active = false;
    struct sigaction _before {};
};

// Starts the application with the arguments; its process id, or -1. When
// given, `input` becomes its standard input, `errors` its standard error and
// `output` its standard output. `anotherUser`: it runs as kAnotherUser, from
// that copy of the program, in the copy's folder (instead of `folder`), its
// output and error output to the copy's file.
pid_t spawnApplication(const std::vector<std::string>& arguments, const std::string& folder, int input = -1,
                       int errors = -1, const AnotherUsersCopy* anotherUser = nullptr, int output = -1)
{
    const std::string runFolder = anotherUser ? anotherUser->folder() : folder;
    std::vector<std::string> environment = {
        "SDL_VIDEODRIVER=offscreen",
        "GX_PREFERENCES_PATH=" + runFolder + "/preferences",
        "GX_WRITABLE_PATH=" + runFolder + "/documents",
        "GX_CACHE_PATH=" + runFolder + "/caches",
        // What Mesa keeps for the process is reported without a module name
        // once it is unloaded; this test is about the picture.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    const std::vector<std::string> passedOn = anotherUser ? anotherUser->environment() : passedOnEnvironment();
    environment.insert(environment.end(), passedOn.begin(), passedOn.end());
    std::vector<std::string> switchUser;
    std::string program = GX_APP_BINARY;
    if (anotherUser) {
        const std::string id = std::to_string(kAnotherUser);
        switchUser = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
        program = anotherUser->program();
    }
    std::vector<char*> argv;
    for (std::string& word : switchUser)
        argv.push_back(word.data());
    argv.push_back(program.data());
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (errors >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, errors, 2);
    if (anotherUser) {
        ::posix_spawn_file_actions_adddup2(&actions, anotherUser->output(), 1);
        ::posix_spawn_file_actions_adddup2(&actions, anotherUser->output(), 2);
        ::posix_spawn_file_actions_addchdir_np(&actions, runFolder.c_str());
    }
    // The application starts as from a terminal, with SIGINT and SIGTERM
    // as they are by default, also when this test was started to ignore
    // them (a background job of a shell without job control ignores
    // SIGINT); only a case that ignores SIGINT on purpose passes that on.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t byDefault;
    sigemptyset(&byDefault);
    sigaddset(&byDefault, SIGTERM);
    if (!InterruptIgnored::active())
        sigaddset(&byDefault, SIGINT);
    ::posix_spawnattr_setsigdefault(&attributes, &byDefault);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// The exit status of a child that exited, or -1.
int exitStatus(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The exit status of a child that exits within `limit`; else it is killed
// and the answer is -1.
int exitStatusWithin(pid_t child, std::chrono::seconds limit)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd process{pidfd, POLLIN, 0};
    const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
    const bool exited = pidfd >= 0 && ::poll(&process, 1, waitMs) == 1;
    if (pidfd >= 0)
        ::close(pidfd);
    if (!exited)
        ::kill(child, SIGKILL);
    const int status = exitStatus(child);
    return exited ? status : -1;
}

int exitStatusWithinAMinute(pid_t child)
{
    return exitStatusWithin(child, std::chrono::seconds(60));
}

// A pseudo-terminal: its master, and the terminal, raw or as it is by
// default (lines, echo, "\n" out as "\r\n"); false when it cannot be made.
bool openTerminal(bool raw, int* master, int* terminal)
{
    *master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*master < 0 || ::grantpt(*master) != 0 || ::unlockpt(*master) != 0)
        return false;
    *terminal = ::open(::ptsname(*master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (*terminal < 0 || ::tcgetattr(*terminal, &mode) != 0)
        return false;
    if (raw)
        ::cfmakeraw(&mode);
    return ::tcsetattr(*terminal, TCSANOW, &mode) == 0;
}

// Starts the application headless with its console on a new pseudo-terminal
// (see openTerminal) as its standard input; the child, or -1 (and *master
// -1) when either cannot be made. The caller closes *master. The terminal
// is this test's user's, writable by its group only: run as another user,
// the application cannot open it again.
pid_t spawnOnTerminal(bool raw, const std::string& folder, int* master, const AnotherUsersCopy* anotherUser = nullptr)
{
    int terminal = -1;
    if (!openTerminal(raw, master, &terminal)) {
        if (terminal >= 0)
            ::close(terminal);
        if (*master >= 0)
            ::close(*master);
        *master = -1;
        return -1;
    }
    const pid_t child = spawnApplication({"--headless", "--console", "0"}, folder, terminal, -1, anotherUser);
    ::close(terminal);
    return child;
}

// Reads a terminal's master until what came is `enough` (60 s at most, or
// `limit`), or until the terminal is gone; what came.
std::string readTerminal(int master, const std::function<bool(const std::string&)>& enough,
                         std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::string said;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!enough(said) && std::chrono::steady_clock::now() < until) {
        pollfd end{master, POLLIN, 0};
        char buffer[1024];
        if (::poll(&end, 1, 100) != 1)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    return said;
}

// Runs the application with the arguments; its exit status, or -1.
int runApplication(const std::vector<std::string>& arguments, const std::string& folder)
{
    const pid_t child = spawnApplication(arguments, folder);
    return child > 0 ? exitStatus(child) : -1;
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

// The application on the far end of a socket pair, serving its console.
class ConsoleRun {
public:
    explicit ConsoleRun(const std::string& folder)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        ::fcntl(fds[1], F_SETFD, 0);  // the application's end is inherited
        _child = spawnApplication({"--headless", "--size", "1334x750", "--console", std::to_string(fds[1])}, folder);
        ::close(fds[1]);
        _fd = fds[0];
    }

    ~ConsoleRun()
    {
        if (_child > 0) {
            ::kill(_child, SIGKILL);
            ::waitpid(_child, nullptr, 0);
        }
        if (_fd >= 0)
            ::close(_fd);
    }

    bool started() const { return _child > 0 && _fd >= 0; }
    pid_t pid() const { return _child; }
    int fd() const { return _fd; }

    // Sends the lines in one write and reads, from `delay` on, until `count`
    // answers came (60 s at most, or `seconds`); what came.
    std::string ask(const std::string& lines, int count, int seconds = 60,
                    std::chrono::seconds delay = std::chrono::seconds(0))
    {
        if (::write(_fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            return "";
        std::this_thread::sleep_for(delay);
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (answerCount(text) < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd peer{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&peer, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(_fd, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Asks for the nodes until a line starting with `line` is among them (60
    // s at most); the nodes then, from that line on ("" when none came).
    std::string waitForNode(const std::string& line)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const std::string nodes = ask("nodes\n", 1);
            const size_t at = nodes.find("\n" + line);
            if (at != std::string::npos)
                return nodes.substr(at);
        }
        return "";
    }

    // Saves a screenshot to `path` and reads it; false when it failed.
    bool screenshot(const std::string& path, gx::Image* image)
    {
        return ask("screenshot " + path + "\n", 1, 20) == "screenshot saved\n> " && image->initWithImageFile(path);
    }

    // Closes this end of the console.
    void hangUp()
    {
        ::close(_fd);
        _fd = -1;
    }

    // Whether the console's descriptor was closed (within 60 s).
    bool closed()
    {
        pollfd peer{_fd, POLLIN, 0};
        char c;
        return ::poll(&peer, 1, 60000) == 1 && ::read(_fd, &c, 1) == 0;
    }

    // The exit status once the application ended (within 60 s, or
    // `limit`), or -1.
    int exitStatus(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const int status = exitStatusWithin(_child, limit);
        _child = -1;
        return status;
    }

    static int answerCount(const std::string& text)
    {
        int count = 0;
        for (size_t at = text.find("> "); at != std::string::npos; at = text.find("> ", at + 2))
            ++count;
        return count;
    }

private:
    pid_t _child = -1;
    int _fd = -1;
};

// How many pixels of `a` are more than `tolerance` off `b` in a channel.
size_t differentPixels(const gx::Image& a, const gx::Image& b, int tolerance = 8)
{
    size_t count = 0;
    const size_t pixels = static_cast<size_t>(a.getWidth()) * static_cast<size_t>(a.getHeight());
    for (size_t i = 0; i < pixels * 4; i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(a.getData()[i + c] - b.getData()[i + c]) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Over its console: a screenshot of a scene change frozen by a pause is the
// fade's picture, comes within a frame and holds back no later command;
// lines sent in one write are answered in their order; and "director end"
// ends the application as a closed window does.
TEST(HeadlessRunTest, TheConsoleOverAPausedSceneChangeAndTheDirectorsEnd)
{
    const std::string folder = gxtest::tempDir("ios/console-run");
    ConsoleRun run(folder);
    ASSERT_TRUE(run.started());

    // The home screen's first chapter icon, once the screen shows.
    const std::string icon = run.waitForNode("2 gx::Sprite tag=1 ");
    ASSERT_FALSE(icon.empty());
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(icon.c_str(), "\n2 gx::Sprite tag=1 x=%f y=%f", &x, &y), 2) << icon;
    // The screen at rest: its last opening move is the course title's, which
    // drops in and, seconds later, goes half way back up (the icons have faded
    // in and the rings filled by then). Two pictures alike in a row before it
    // would be the pause before the icons fade in, as a slow machine can show.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (float lowest = -1;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the course title never went back up";
        const std::string title = run.waitForNode("1 gx::Label tag=97 ");
        float titleX = 0, titleY = 0;
        ASSERT_EQ(std::sscanf(title.c_str(), "\n1 gx::Label tag=97 x=%f y=%f", &titleX, &titleY), 2) << title;
        if (titleY < lowest)
            break;
        lowest = titleY;
    }
    gx::Image home;
    gx::Image again;
    ASSERT_TRUE(run.screenshot(folder + "/home.png", &home));
    for (;;) {
        ASSERT_TRUE(run.screenshot(folder + "/home.png", &again));
        if (differentPixels(home, again, 0) == 0)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the home screen keeps moving";
        ASSERT_TRUE(run.screenshot(folder + "/home.png", &home));
    }

    const std::string tap = "touch tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
    EXPECT_EQ(run.ask(tap + "director pause\n", 2), "> > ");
    std::string scene;
    while (scene != "transition\n> " && std::chrono::steady_clock::now() < until)
        scene = run.ask("scene\n", 1);
    ASSERT_EQ(scene, "transition\n> ");

    // The fade stays frozen where the pause caught it (no scheduler pass
    // moves it on): the shot is taken in one of the frames a paused director
    // draws, whose scene is the transition. It is no picture of the next
    // screen, which shows once the fade has ended.
    gx::Image fade;
    ASSERT_TRUE(run.screenshot(folder + "/cross-fade.png", &fade));
    EXPECT_EQ(fade.getWidth(), 1334);
    EXPECT_EQ(fade.getHeight(), 750);
    EXPECT_EQ(run.ask("scene\n", 1), "transition\n> ") << "the fade went on";
    EXPECT_EQ(run.ask("director resume\nversion\n", 2, 20), "> gx-3.16\n> ");
    while (scene == "transition\n> " && std::chrono::steady_clock::now() < until)
        scene = run.ask("scene\n", 1);
    ASSERT_NE(scene, "transition\n> ");
    gx::Image next;
    ASSERT_TRUE(run.screenshot(folder + "/next.png", &next));
    // Where the two screens differ, the frozen fade shows the screen it
    // started from.
    const size_t changed = differentPixels(home, next);
    ASSERT_GT(changed, 1334u * 750 / 50) << "the two screens look alike";
    EXPECT_GT(differentPixels(fade, next), changed * 9 / 10) << "the shot shows the next screen";
    EXPECT_LT(differentPixels(fade, home), changed / 10) << "the shot is not the fade's";

    const std::string answers = run.ask("fps\nversion\nprojection\nversion\nresolution\nversion\nscene\n", 7);
    std::vector<std::string> split;
    for (size_t start = 0, end; (end = answers.find("> ", start)) != std::string::npos; start = end + 2)
        split.push_back(answers.substr(start, end - start));
    ASSERT_EQ(split.size(), 7u) << answers;
    EXPECT_EQ(split[0], "FPS is: off\n");
    EXPECT_EQ(split[2].rfind("Current projection: ", 0), 0u) << split[2];
    EXPECT_EQ(split[4].rfind("Window Size:\n", 0), 0u) << split[4];
    for (int i : {1, 3, 5})
        EXPECT_EQ(split[i], "gx-3.16\n") << i;

    EXPECT_EQ(run.ask("director end\n", 1), "> ");
    EXPECT_TRUE(run.closed());
    EXPECT_EQ(run.exitStatus(), 0);
}

// While the director is stopped its console answers every command in
// turn from the main run loop: a screenshot fails at once and is never taken
// later, "director end" ends the run, and so does the peer's leaving.
TEST(HeadlessRunTest, TheConsoleWhileTheDirectorIsStopped)
{
    const std::string folder = gxtest::tempDir("ios/console-stopped");
    {
        ConsoleRun run(folder);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForNode("2 gx::Sprite tag=1 ").empty());
        EXPECT_EQ(run.ask("director stop\n", 1), "> ");
        const std::string shot = folder + "/stopped.png";
        const std::string answers = run.ask("scene\nscreenshot " + shot + "\nversion\n", 3, 20);
        const size_t sceneEnd = answers.find('\n');
        ASSERT_NE(sceneEnd, std::string::npos) << answers;
        EXPECT_EQ(answers.substr(sceneEnd), "\n> screenshot failed\n> gx-3.16\n> ") << answers;
        EXPECT_EQ(run.ask("director start\n", 1), "> ");
        EXPECT_FALSE(run.waitForNode("2 gx::Sprite tag=1 ").empty());
        EXPECT_FALSE(std::filesystem::exists(shot));
        EXPECT_EQ(run.ask("director stop\n", 1), "> ");
        EXPECT_EQ(run.ask("director end\n", 1, 20), "> ");
        EXPECT_TRUE(run.closed());
        EXPECT_EQ(run.exitStatus(), 0);
    }
    {
        ConsoleRun run(folder);
        ASSERT_TRUE(run.started());
        EXPECT_EQ(run.ask("director stop\nfps on\n", 2), "> > ");
        run.hangUp();
        EXPECT_EQ(run.exitStatus(), 0);
    }
}

// A console on standard input: a terminal is answered there; a pipe or a
// regular file, which the console cannot serve, is refused at the start with
// the reason.
TEST(HeadlessRunTest, AConsoleOnStandardInput)
{
    const std::string folder = gxtest::tempDir("ios/console-stdin");
    const std::string filePath = folder + "/commands.txt";
    std::ofstream(filePath) << "version\n";
    const struct {
        const char* kind;
        bool pipe;
    } refused[] = {{"a pipe", true}, {"a regular file", false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.kind);
        int ends[2] = {-1, -1};
        if (c.pipe)
            ASSERT_EQ(::pipe(ends), 0);
        else
            ends[0] = ::open(filePath.c_str(), O_RDWR);
        ASSERT_GE(ends[0], 0);
        const std::string errorsPath = folder + "/errors.txt";
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(errors, 0);
        const pid_t child = spawnApplication({"--headless", "--console", "0"}, folder, ends[0], errors);
        ::close(errors);
        ::close(ends[0]);
        ASSERT_GT(child, 0);
        EXPECT_EQ(exitStatusWithinAMinute(child), 1);
        if (ends[1] >= 0)
            ::close(ends[1]);
        std::ifstream in(errorsPath);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(std::string("--console 0: descriptor 0 is ") + c.kind +
                                  "; the console serves a connected stream socket or a terminal"),
                  std::string::npos)
            << text.str();
    }
    for (bool anotherUser : {false, true}) {
        SCOPED_TRACE(anotherUser ? "another user's terminal" : "the user's own terminal");
        // The last case: the cases before it ran.
        if (anotherUser && !whyNotAsAnotherUser().empty())
            GTEST_SKIP() << whyNotAsAnotherUser();
        const auto copy = anotherUser ? std::make_unique<AnotherUsersCopy>() : nullptr;
        if (copy) {
            ASSERT_EQ(copy->failure(), "");
        }
        int master = -1;
        const pid_t child = spawnOnTerminal(true, folder, &master, copy.get());
        ASSERT_GT(child, 0);
        const std::string lines = "version\nscene\ndirector end\n";
        ASSERT_EQ(::write(master, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        const std::string answers =
            readTerminal(master, [](const std::string& text) { return ConsoleRun::answerCount(text) >= 3; });
        EXPECT_EQ(answers.rfind("gx-3.16\n> ", 0), 0u) << answers;
        EXPECT_EQ(ConsoleRun::answerCount(answers), 3) << answers;
        EXPECT_EQ(exitStatusWithinAMinute(child), 0);
        ::close(master);
        if (copy) {
            EXPECT_EQ(copy->saidBesidesItsEnd(), "");
        }
    }
}

// The answers asked before the director's end all come, also to a peer that
// reads them seconds later, and then the run ends.
TEST(HeadlessRunTest, WhatWasAskedBeforeTheDirectorsEndIsAnswered)
{
    const std::string folder = gxtest::tempDir("ios/console-end");
    ConsoleRun run(folder);
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.waitForNode("2 gx::Sprite tag=1 ").empty());
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "nodes\n";
    // Read three seconds after they were sent.
    const std::string answers = run.ask(lines + "director end\n", 61, 60, std::chrono::seconds(3));
    EXPECT_EQ(ConsoleRun::answerCount(answers), 61);
    size_t whole = 0;
    for (size_t at = answers.find("end of nodes\n> "); at != std::string::npos;
         at = answers.find("end of nodes\n> ", at + 1))
        ++whole;
    EXPECT_EQ(whole, 60u);
    EXPECT_EQ(answers.substr(answers.size() - 2), "> ");
    EXPECT_TRUE(run.closed());
    EXPECT_EQ(run.exitStatus(), 0);
}

// A second copy on the preferences of a running one would write over the
// progress the first saves: it ends at once, before it draws anything, with
// one line that says why, and the first goes on. A copy on preferences of
// its own runs beside it, and once the first has ended the next copy runs.
// Where no lock can be taken, the run says so and goes on.
TEST(HeadlessRunTest, ASecondCopyOnTheSamePreferencesIsRefused)
{
    namespace fs = std::filesystem;
    const std::string folder = gxtest::tempDir("ios/second-copy");
    ConsoleRun first(folder);
    ASSERT_TRUE(first.started());
    // Answering, it holds its preferences.
    ASSERT_EQ(first.ask("version\n", 1), "gx-3.16\n> ");

    const std::string shot = folder + "/second.png";
    const std::string errorsPath = folder + "/errors.txt";
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errors, 0);
    const pid_t second = spawnApplication({"--headless", "--frames", "2", "--screenshot", shot}, folder, -1, errors);
    ::close(errors);
    ASSERT_GT(second, 0);
    EXPECT_EQ(exitStatusWithinAMinute(second), 1);
    EXPECT_EQ(gxtest::fileText(errorsPath),
              "another copy of the application already runs on the preferences in " + folder + "/preferences/\n");
    EXPECT_FALSE(fs::exists(shot));

    EXPECT_EQ(runApplication({"--headless", "--frames", "2"}, gxtest::tempDir("ios/second-copy-elsewhere")), 0);

    EXPECT_EQ(ConsoleRun::answerCount(first.ask("version\ndirector end\n", 2)), 2);
    EXPECT_TRUE(first.closed());
    EXPECT_EQ(first.exitStatus(), 0);
    EXPECT_EQ(runApplication({"--headless", "--frames", "2"}, folder), 0);

    // A lock that cannot be taken at all (a folder in the lock file's place)
    // is said, and the run goes on as it did before there was a lock.
    const std::string unlockable = gxtest::tempDir("ios/second-copy-unlockable");
    fs::create_directories(unlockable + "/preferences/UserDefaults.plist.lock");
    const int said = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(said, 0);
    const pid_t run = spawnApplication({"--headless", "--frames", "2"}, unlockable, -1, said);
    ::close(said);
    ASSERT_GT(run, 0);
    EXPECT_EQ(exitStatusWithinAMinute(run), 0);
    EXPECT_EQ(gxtest::fileText(errorsPath), "cannot open " + unlockable +
                                                "/preferences/UserDefaults.plist.lock: Is a directory; a second "
                                                "copy on these preferences would not be noticed\n");
}

// A terminal that is never read holds no frame back and keeps no signal from
// ending the run: SIGTERM ends it within seconds. Also a terminal that the
// application cannot open again (another user's), which it writes as it was
// handed over.
TEST(HeadlessRunTest, AnUnreadTerminalKeepsNoSignalFromEndingTheRun)
{
    for (bool anotherUser : {false, true}) {
        SCOPED_TRACE(anotherUser ? "another user's terminal" : "the user's own terminal");
        // The last case: the cases before it ran.
        if (anotherUser && !whyNotAsAnotherUser().empty())
            GTEST_SKIP() << whyNotAsAnotherUser();
        const std::string folder = gxtest::tempDir("ios/console-unread");
        const auto copy = anotherUser ? std::make_unique<AnotherUsersCopy>() : nullptr;
        if (copy) {
            ASSERT_EQ(copy->failure(), "");
        }
        int master = -1;
        const pid_t child = spawnOnTerminal(false, folder, &master, copy.get());
        ASSERT_GT(child, 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "help\n";
        // Written as far as the terminal takes them (it holds a few lines).
        size_t written = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int unread = 0;
        while (std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::write(master, lines.data() + written, lines.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            // The application answers (and echoes) into the terminal, unread.
            if (::ioctl(master, FIONREAD, &unread) == 0 && unread >= 4000 && written == lines.size())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(unread, 4000);
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(child, SIGTERM);
        EXPECT_EQ(exitStatusWithinAMinute(child), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(30));
        ::close(master);
        if (copy) {
            EXPECT_EQ(copy->saidBesidesItsEnd(), "");
        }
    }
}

// Whether `signal`, sent to `process`, waits to be delivered to it.
bool isPending(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("ShdPnd:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// Whether an end cut short by a second signal, `cut` after the first, came
// nearer to that signal, `second` after the first, than to where an end
// that nothing cut came (`uncut` after its signal, in a control run): a
// busy machine stretches both runs, not the bound.
bool nearerTheSecondSignal(std::chrono::milliseconds second, std::chrono::milliseconds cut,
                           std::chrono::milliseconds uncut)
{
    return cut - second < uncut - cut;
}

// Standard output and error on a terminal whose output the user stopped
// (Ctrl-S): with the console on it too, its answers waiting there, or
// without a console, the main thread waiting in a write there (it reports
// its first frame). The first signal ends the run, what the terminal does
// not take being dropped: within the end's bound, without the console at
// once. A second, sent as soon as the first came, cuts the end's wait
// short: the run ends nearer to it than to where the run with the first
// alone ended, which waited the bound. The console's runs are timed to
// their last line ("ran N frames"), written to standard output, a terminal
// of its own that goes on, not to their exit, which a busy machine
// stretches to seconds. (SIGTERM both times: SIGINT may have been ignored
// when this test started, and the run then ignores it too.)
TEST(HeadlessRunTest, AStoppedTerminalKeepsNoSignalFromEndingTheRun)
{
    using std::chrono::milliseconds;
    // The end waits for the console's peer this long when nothing cuts it
    // short.
    const auto bound = std::chrono::seconds(5);
    const struct {
        const char* run;
        bool console;
        int signals;
    } cases[] = {
        {"the console on it, one SIGTERM", true, 1},
        {"the console on it, two", true, 2},
        {"no console, one SIGTERM", false, 1},
        {"no console, two", false, 2},
    };
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a signal's handler only once the system call the thread it came to is in "
                    "returns: here a write to the stopped terminal, which never does";
#endif
    // How long the console's run with one signal took, for the run with two.
    milliseconds uncut(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const std::string folder = gxtest::tempDir("ios/stopped-terminal");
        int master = -1;
        int terminal = -1;
        ASSERT_TRUE(openTerminal(true, &master, &terminal));
        int lastMaster = -1;
        int output = -1;
        if (c.console) {
            ASSERT_TRUE(openTerminal(true, &lastMaster, &output));
        }
        std::vector<std::string> arguments = {"--headless", "--seconds", "100", "--report-first-frame"};
        if (c.console)
            arguments = {"--headless", "--console", "0"};
        else
            ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
        const pid_t child =
            spawnApplication(arguments, folder, terminal, terminal, nullptr, c.console ? output : terminal);
        if (output >= 0)
            ::close(output);
        ASSERT_GT(child, 0);
        if (c.console) {
            // No frame from here on: the main loop takes a signal in its
            // next pass, not after a frame that a busy machine stretches to
            // seconds. Then the terminal's output stops, an answer on its way.
            ASSERT_EQ(::write(master, "director stop\n", 14), 14);
            const std::string said =
                readTerminal(master, [](const std::string& text) { return ConsoleRun::answerCount(text) > 0; });
            if (said != "> ") {
                exitStatusWithin(child, std::chrono::seconds(0));
                FAIL() << "the run did not answer; it wrote:\n" << said;
            }
            ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
            ASSERT_EQ(::write(master, "version\n", 8), 8);
        }
        // The console's writer, or the main thread.
        if (!gxtest::waitUntilWritingTo(child, {c.console ? 0 : 1}, std::chrono::seconds(60))) {
            // What it wrote there instead, once the terminal goes on.
            ::tcflow(terminal, TCOON);
            const std::string wrote = readTerminal(
                master, [](const std::string&) { return false; }, std::chrono::seconds(5));
            ADD_FAILURE() << "the run never waited for the terminal; it wrote:\n" << wrote;
        }
        const auto first = std::chrono::steady_clock::now();
        for (int i = 0; i < c.signals; ++i) {
            // One sent while another waits to be delivered is the same.
            while (isPending(child, SIGTERM) && std::chrono::steady_clock::now() - first < bound)
                std::this_thread::sleep_for(milliseconds(1));
            ::kill(child, SIGTERM);
        }
        const auto second = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - first);
        // The console's runs until their last line, the others until they
        // exit.
        const std::regex lastLine("ran [0-9]+ frames\r?\n");
        const std::string last =
            c.console
                ? readTerminal(lastMaster, [&](const std::string& text) { return std::regex_search(text, lastLine); })
                : "";
        const int exited = c.console ? -1 : exitStatusWithin(child, std::chrono::seconds(60));
        const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - first);
        const int status = c.console ? exitStatusWithin(child, std::chrono::seconds(60)) : exited;
        EXPECT_EQ(status, 0);
        EXPECT_LT(took, bound + std::chrono::seconds(25)) << took.count() << " ms";
        if (c.console) {
            EXPECT_TRUE(std::regex_search(last, lastLine)) << last;
        }
        if (c.console && c.signals == 1) {
            uncut = took;
            // Uncut, the wait alone takes the bound.
            EXPECT_GE(took, bound) << took.count() << " ms: the end did not wait for the console";
        }
        if (c.console && c.signals == 2) {
            EXPECT_TRUE(nearerTheSecondSignal(second, took, uncut))
                << took.count() << " ms, against " << uncut.count() << " ms with one";
        }
        for (int fd : {master, terminal, lastMaster})
            if (fd >= 0)
                ::close(fd);
    }
}

// Whether the console's peer was hung up (its end closed, whatever it did
// not read yet) within `limit`.
bool hungUpWithin(int fd, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd peer{fd, POLLRDHUP, 0};
        if (::poll(&peer, 1, static_cast<int>(left.count())) == 1 && (peer.revents & (POLLRDHUP | POLLHUP)))
            return true;
    }
}

// SIGTERM while answers wait for a peer that does not read them, or reads
// 32 KB every half second (its socket takes more every few seconds): the
// console's end waits for it its five seconds, then hangs it up and the run
// ends. A second signal, SIGINT or SIGTERM, whenever it follows the first,
// cuts that wait short: the peer is hung up nearer to the second signal than
// to the end of the first case's wait, which nothing cut. A SIGINT that the
// run was started to ignore stays ignored: it neither ends the run nor cuts
// the end's wait.
TEST(HeadlessRunTest, APeerHoldsTheRunsEndUntilItsBoundOrASecondSignal)
{
    using std::chrono::milliseconds;
    // The end waits for the peer this long (from its start, after the first
    // signal) when nothing cuts it short.
    const auto bound = std::chrono::seconds(5);
    const struct {
        const char* signals;
        bool slowReader;
        bool interruptIgnored;
        int second;          // 0: none
        milliseconds after;  // the first
        bool cuts;           // the second cuts the end's wait short
    } cases[] = {
        // The first is the control: its end waits the whole bound. A second
        // signal that comes before the end gets to its wait is taken there.
        // (A signal sent while one of its kind still waits to be delivered
        // is the same signal: the one sent at once is of the other kind.)
        {"one SIGTERM", false, false, 0, milliseconds(0), false},
        {"one SIGTERM, a slow reader", true, false, 0, milliseconds(0), false},
        {"SIGINT at once after SIGTERM", false, false, SIGINT, milliseconds(0), true},
        {"SIGINT 0.15 s after SIGTERM", false, false, SIGINT, milliseconds(150), true},
        {"a second SIGTERM after 0.5 s", false, false, SIGTERM, milliseconds(500), true},
        {"a second SIGTERM after 3 s", false, false, SIGTERM, milliseconds(3000), true},
        {"an ignored SIGINT 0.5 s after SIGTERM", false, true, SIGINT, milliseconds(500), false},
    };
    // How long after its signal the control's peer was hung up.
    milliseconds uncut(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signals);
        const std::string folder = gxtest::tempDir("ios/console-slow");
        std::optional<InterruptIgnored> ignored;
        if (c.interruptIgnored)
            ignored.emplace();
        ConsoleRun run(folder);
        ignored.reset();
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForNode("2 gx::Sprite tag=1 ").empty());
        // Signalled through its own descriptor: never another process that
        // took its number once it has gone.
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, run.pid(), 0));
        ASSERT_GE(process, 0);
        auto send = [process](int signal) { ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0); };
        if (c.interruptIgnored) {
            // The signal is gone once it is sent; a frame drawn after it
            // shows that the run goes on.
            send(SIGINT);
            gx::Image frame;
            EXPECT_TRUE(run.screenshot(folder + "/after-sigint.png", &frame)) << "SIGINT ended the run";
        }
        // No frame from here on: the main loop takes a signal in its next
        // pass, not after a frame that a busy machine stretches to seconds.
        ASSERT_EQ(run.ask("director stop\n", 1), "> ");
        // Answers wait, more than the socket holds (some 1.3 KB each), and
        // none of them is work left for the main thread: "help" is answered
        // on the reading thread, before it reads the next line. For the slow
        // reader, more than it takes in the bound.
        std::string lines;
        for (int i = 0; i < (c.slowReader ? 700 : 400); ++i)
            lines += "help\n";
        ASSERT_EQ(::write(run.fd(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        // Every line read (none left for the application to take), and the
        // socket filled.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int untaken = -1;
        int unread = 0;
        while ((::ioctl(run.fd(), SIOCOUTQ, &untaken) != 0 || untaken > 0 ||
                ::ioctl(run.fd(), FIONREAD, &unread) != 0 || unread < 100000) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_EQ(untaken, 0);
        ASSERT_GE(unread, 100000);
        std::atomic<bool> ended{false};
        std::thread peer([&run, &ended, &c] {
            const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(40);
            while (c.slowReader && !ended && std::chrono::steady_clock::now() < readUntil) {
                std::this_thread::sleep_for(milliseconds(500));
                char buffer[32768];
                if (::read(run.fd(), buffer, sizeof(buffer)) <= 0)
                    return;
            }
        });
        const auto first = std::chrono::steady_clock::now();
        send(SIGTERM);
        std::atomic<std::chrono::steady_clock::rep> secondAt{0};
        std::thread signaller([&] {
            if (c.second == 0)
                return;
            std::this_thread::sleep_until(first + c.after);
            send(c.second);
            secondAt = std::chrono::steady_clock::now().time_since_epoch().count();
        });
        const bool hungUp = hungUpWithin(run.fd(), std::chrono::seconds(30));
        const auto hangUp = std::chrono::steady_clock::now();
        signaller.join();
        const int status = run.exitStatus(std::chrono::seconds(30));
        ended = true;
        peer.join();
        ::close(process);
        ASSERT_TRUE(hungUp) << "the peer was never hung up";
        EXPECT_EQ(status, 0);
        const auto fromFirst = std::chrono::duration_cast<milliseconds>(hangUp - first);
        if (!c.cuts) {
            EXPECT_GE(fromFirst, bound) << fromFirst.count() << " ms after the signal: the wait was cut short";
        }
        if (&c == cases) {
            uncut = fromFirst;
        } else if (c.cuts) {
            const std::chrono::steady_clock::time_point second{std::chrono::steady_clock::duration(secondAt.load())};
            const auto secondFromFirst = std::chrono::duration_cast<milliseconds>(second - first);
            EXPECT_TRUE(nearerTheSecondSignal(secondFromFirst, fromFirst, uncut))
                << fromFirst.count() << " ms after the first signal, " << (fromFirst - secondFromFirst).count()
                << " ms after the second; uncut, " << uncut.count() << " ms after the first";
        } else {
            // The bound counts from the end's start, whatever the peer takes.
            EXPECT_LT(fromFirst, uncut + bound)
                << fromFirst.count() << " ms, against " << uncut.count() << " ms for a peer that reads nothing";
        }
        EXPECT_LT(fromFirst, std::chrono::seconds(20)) << fromFirst.count() << " ms";
    }
}

// Whether `process` has a handler of its own for `signal`.
bool catches(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// Standard output a pipe that is full and that nobody reads: the first
// SIGTERM ends the run, which then waits in its write of the last line for
// good, and nothing takes the second. The third ends the process at once,
// as SIGTERM does by default.
TEST(HeadlessRunTest, TheThirdSignalEndsARunStuckInAWrite)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a signal's handler only once the system call the thread it came to is in "
                    "returns: here a write to a full pipe, which never does";
#endif
    const std::string folder = gxtest::tempDir("ios/full-pipe");
    int output[2] = {-1, -1};
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const pid_t child = spawnApplication({"--headless", "--seconds", "600", "--report-first-frame"}, folder, -1, -1,
                                         nullptr, output[1]);
    ASSERT_GT(child, 0);
    // Read until the run draws (its end signals caught long before), then
    // filled through an opening of the pipe's own, which waits for nothing:
    // the run's still does.
    std::string said;
    char buffer[4096];
    pollfd readable{output[0], POLLIN, 0};
    for (ssize_t n; said.find("first frame drawn\n") == std::string::npos && ::poll(&readable, 1, 60000) == 1 &&
                    (n = ::read(output[0], buffer, sizeof(buffer))) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ASSERT_NE(said.find("first frame drawn\n"), std::string::npos) << said;
    ASSERT_TRUE(catches(child, SIGTERM));
    const int filler = ::open(("/proc/self/fd/" + std::to_string(output[1])).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string bytes(4096, 'x');
    while (::write(filler, bytes.data(), bytes.size()) > 0 || errno == EINTR) {
    }
    EXPECT_EQ(errno, EAGAIN);
    ::close(filler);
    ::close(output[1]);
    EXPECT_FALSE(gxtest::isWritingTo(child, 1)) << "the run waits in a write before the first signal";

    const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(process, 0);
    ::kill(child, SIGTERM);
    EXPECT_TRUE(gxtest::waitUntilWritingTo(child, {1}, std::chrono::seconds(60))) << "the run never wrote its end";
    std::chrono::steady_clock::time_point third;
    for (int i = 0; i < 2; ++i) {
        // One sent while another waits to be delivered is the same.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (isPending(child, SIGTERM) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        third = std::chrono::steady_clock::now();
        ::kill(child, SIGTERM);
    }
    pollfd ended{process, POLLIN, 0};
    const bool endedInTime = ::poll(&ended, 1, 60000) == 1;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - third);
    ::close(process);
    if (!endedInTime)
        ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(output[0]);
    EXPECT_TRUE(endedInTime) << "still running a minute after the third signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << ", " << took.count() << " ms after the third signal";
}

}  // namespace headless_run_test
