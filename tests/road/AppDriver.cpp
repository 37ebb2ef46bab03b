/*
 * Starts the application as a child process that holds one end of a Unix socket pair, and talks to
 * it in lines of text. command() writes one line and collects the answer up to the prompt;
 * scene(), nodes(), taps, swipes and screenshots are all built on it. The waiting methods repeat
 * such a command through eventually() until the answer fits or time runs out. nodes() has
 * parseNode read each line of a dump and links the records to their parents by index, so that
 * Nodes can search them. Commands get answers only between a successful start() and quit(), which
 * the destructor also calls.
 */
#include "road/AppDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/image/Image.h"
#include "support/Spawn.h"

extern char** environ;

namespace roadtest {

namespace app_driver_test {

using Clock = std::chrono::steady_clock;

// The descriptor the application is given its end of the console on.
constexpr int kConsoleFd = 3;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool parseNode(const std::string& line, NodeInfo* node)
{
    char type[256] = {};
    int consumed = 0;
    // %n is not counted by sscanf, so a full match returns 8. For "1 gx::Label tag=5 x=10 y=20
    // w=30 h=40 opacity=255 text=Hi", `consumed` ends up just before " text=Hi".
    if (std::sscanf(line.c_str(), "%d %255s tag=%d x=%f y=%f w=%f h=%f opacity=%d%n", &node->depth, type, &node->tag,
                    &node->x, &node->y, &node->w, &node->h, &node->opacity, &consumed) < 8)
        return false;
    node->type = type;
    std::string rest = line.substr(static_cast<size_t>(consumed));
    // Fields after a tab: where a label's text was laid out, where a
    // sprite's picture is drawn, or what a scroll view shows.
    const size_t tab = rest.rfind('\t');
    if (tab != std::string::npos) {
        const char* fields = rest.c_str() + tab + 1;
        char scrolls[16] = {};
        // The three forms differ in their first letter, so one that does not apply fails before it
        // stores anything, and the next is tried.
        if (std::sscanf(fields, "textx=%f texty=%f textw=%f texth=%f", &node->textX, &node->textY, &node->textW,
                        &node->textH) != 4 &&
            std::sscanf(fields, "drawnx=%f drawny=%f drawnw=%f drawnh=%f", &node->drawnX, &node->drawnY, &node->drawnW,
                        &node->drawnH) != 4 &&
            std::sscanf(fields, "viewx=%f viewy=%f vieww=%f viewh=%f scrolls=%15s", &node->viewX, &node->viewY,
                        &node->viewW, &node->viewH, scrolls) == 5) {
            const std::string direction = scrolls;
            node->scrollsX = direction == "horizontal" || direction == "both";
            node->scrollsY = direction == "vertical" || direction == "both";
        }
        // Cut off the fields, or they would end up in the label's text below.
        rest.resize(tab);
    }
    if (rest.rfind(" text=", 0) == 0)
        node->text = rest.substr(6);
    return true;
}

}  // namespace app_driver_test

using app_driver_test::Clock;
using app_driver_test::kConsoleFd;
using app_driver_test::parseNode;
using app_driver_test::secondsSince;

bool eventually(const std::function<bool()>& condition, double seconds)
{
    // The condition is tried before the clock is read, so it runs at least once even with
    // `seconds` at 0. The limit is checked only between tries: a condition that blocks, such as
    // one that calls command(), can overrun it.
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (condition())
            return true;
        if (secondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---- Nodes ------------------------------------------------------------------------

const NodeInfo* Nodes::find(const std::function<bool(const NodeInfo&)>& match) const
{
    // The pointer returned leads into _list: copy the node if it must outlive this object.
    for (const NodeInfo& node : _list)
        if (match(node))
            return &node;
    return nullptr;
}

const NodeInfo* Nodes::onScreen(int tag, float width, float height, const std::string& type) const
{
    return find([&](const NodeInfo& n) {
        return n.tag == tag && (type.empty() || n.type == type) && n.x >= 0 && n.x < width && n.y >= 0 && n.y < height;
    });
}

const NodeInfo* Nodes::label(const std::string& text, bool part) const
{
    return find([&](const NodeInfo& n) {
        return n.type == "gx::Label" && (part ? n.text.find(text) != std::string::npos : n.text == text);
    });
}

std::string Nodes::texts() const
{
    std::string out;
    for (const NodeInfo& node : _list)
        if (!node.text.empty())
            out += node.text + "\n";
    return out;
}

const NodeInfo* Nodes::parent(const NodeInfo& node) const
{
    // The index counts in this object's own list, so `node` must come from the same read.
    return node.parent >= 0 ? &_list[static_cast<size_t>(node.parent)] : nullptr;
}

std::string Nodes::scene() const
{
    return !_list.empty() && _list.front().depth == 0 ? _list.front().type : std::string();
}

// ---- AppDriver --------------------------------------------------------------------

AppDriver::~AppDriver()
{
    // quit() leaves _pid set when the process has not ended in time; only then is it killed, and
    // reaped so that no zombie stays. The checks on _pid matter: kill() with -1 would signal every
    // process it may.
    if (_pid > 0 && quit() < 0 && _pid > 0) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
}

bool AppDriver::start(const Launch& launch)
{
    _launch = launch;
    int ends[2];
    // Close-on-exec keeps the child from inheriting the parent's end. If it held a copy, closing
    // ours in quit() would not give it an end of stream.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    std::vector<std::string> environment = {
        "SDL_VIDEODRIVER=offscreen",
        "ALSOFT_DRIVERS=null",
        "LANG=" + launch.language,
        "GX_PREFERENCES_PATH=" + launch.folder + "/preferences",
        "GX_WRITABLE_PATH=" + launch.folder + "/documents",
        "GX_CACHE_PATH=" + launch.folder + "/caches",
        // What the GL driver keeps for the process is reported without a
        // module name once it is unloaded; this test is about the road.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    if (!launch.hostSettings.empty())
        environment.push_back("GX_HOST_SETTINGS=" + launch.hostSettings);
    // The child gets just this list, not the whole environment. The "=" in each prefix makes the
    // name match in full.
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        for (const char* keep : {"PATH=", "HOME=", "UBSAN_OPTIONS=", "TSAN_OPTIONS=", "XDG_RUNTIME_DIR="})
            if (entry.rfind(keep, 0) == 0)
                environment.push_back(entry);
    }
    const std::string size = std::to_string(launch.width) + "x" + std::to_string(launch.height);
    std::vector<std::string> arguments = {GX_APP_BINARY, "--headless", "--size",
                                          size,          "--console",  std::to_string(kConsoleFd)};
    std::vector<char*> argv = gxtest::nullTerminated(arguments);
    std::vector<char*> envp = gxtest::nullTerminated(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy the child keeps.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kConsoleFd);
    pid_t child = -1;
    const int error = ::posix_spawn(&child, GX_APP_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // posix_spawn returns the error number itself instead of setting errno.
    if (error != 0) {
        ::close(ends[0]);
        return false;
    }
    _pid = child;
    _socket = ends[0];
    // Bytes and counts left from an earlier run would put answers out of step with commands.
    _pending.clear();
    _asked = 0;
    _answered = 0;
    return true;
}

int AppDriver::quit()
{
    if (_pid <= 0)
        return -1;
    if (_socket >= 0) {
        ::close(_socket);
        _socket = -1;
    }
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs; the child's pid or an error (-1)
    // ends the wait.
    eventually([&] { return (done = ::waitpid(_pid, &status, WNOHANG)) != 0; }, 120);
    if (done != _pid)
        return -1;
    _pid = -1;
    // Death by a signal is reported the way shells do: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string AppDriver::command(const std::string& line, double seconds)
{
    if (_socket < 0)
        return std::string();
    const std::string sent = line + "\n";
    // Without MSG_NOSIGNAL, a write after the application has gone would raise SIGPIPE and end the
    // test process.
    if (::send(_socket, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size()))
        return std::string();
    ++_asked;
    // Every answer ends with the prompt, and they come in the order asked:
    // the answers to earlier commands that came after their wait had ended
    // are passed over.
    const Clock::time_point start = Clock::now();
    for (;;) {
        const size_t prompt = _pending.find("> ");
        if (prompt != std::string::npos && (prompt == 0 || _pending[prompt - 1] == '\n')) {
            std::string answer = _pending.substr(0, prompt);
            _pending.erase(0, prompt + 2);
            // With 3 asked and 1 answered, the late answer to the second command raises the count
            // to 2 and is dropped; the next makes it 3 and is returned.
            if (++_answered == _asked)
                return answer;
            continue;
        }
        const double left = seconds - secondsSince(start);
        if (left <= 0)
            return std::string();
        pollfd in = {_socket, POLLIN, 0};
        // The added millisecond keeps a remainder below 1 ms from becoming a timeout of 0 and a
        // busy loop. A timeout or an interrupted poll goes back to the check of the time left.
        if (::poll(&in, 1, static_cast<int>(left * 1000) + 1) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(_socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return std::string();
        _pending.append(buffer, static_cast<size_t>(got));
    }
}

std::string AppDriver::scene()
{
    std::string answer = command("scene");
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

bool AppDriver::waitForScene(const std::string& name, double seconds)
{
    return eventually([&] { return scene() == name; }, seconds);
}

Nodes AppDriver::nodes()
{
    std::istringstream in(command("nodes"));
    std::vector<NodeInfo> list;
    std::vector<int> ancestors;  // index of the last node at each depth
    std::string line;
    while (std::getline(in, line)) {
        NodeInfo node;
        if (!parseNode(line, &node))
            continue;
        // Cutting to the node's depth leaves just its ancestors. For depths 0, 1, 2, 1 the fourth
        // node cuts {0, 1, 2} to {0}: its parent is node 0, and the list becomes {0, 3}.
        ancestors.resize(static_cast<size_t>(node.depth));
        node.parent = ancestors.empty() ? -1 : ancestors.back();
        ancestors.push_back(static_cast<int>(list.size()));
        list.push_back(node);
    }
    return Nodes(std::move(list));
}

bool AppDriver::waitForNodes(const std::function<bool(const Nodes&)>& ready, double seconds, Nodes* last)
{
    Nodes seen;
    const bool ok = eventually(
        [&] {
            // No node at all is no read (no scene runs yet): not a screen
            // without the nodes looked for.
            seen = nodes();
            return !seen.all().empty() && ready(seen);
        },
        seconds);
    // Filled in on failure too, so that the caller can report what was there; on success it is the
    // very read that `ready` accepted.
    if (last)
        *last = seen;
    return ok;
}

bool AppDriver::waitForRest(double seconds, std::string* last)
{
    std::string answer;
    const bool still = eventually(
        [&] {
            answer = command("animations");
            // The space after the 0 makes sure the whole number was read.
            return answer.rfind("ending 0 ", 0) == 0;
        },
        seconds);
    if (last)
        *last = answer;
    return still;
}

void AppDriver::tap(float x, float y)
{
    char line[96];
    std::snprintf(line, sizeof line, "touch tap %.1f %.1f", x, y);
    command(line);
}

void AppDriver::swipe(float x1, float y1, float x2, float y2)
{
    char line[128];
    std::snprintf(line, sizeof line, "touch swipe %.1f %.1f %.1f %.1f", x1, y1, x2, y2);
    command(line);
}

bool AppDriver::screenshot(const std::string& path, gx::Image* image)
{
    // The application waits a minute for the next frame and then answers
    // that the screenshot failed; on a busy machine, a step that loads its
    // pictures can hold the frame up longer: it is asked again.
    const Clock::time_point start = Clock::now();
    for (;;) {
        const std::string answer = command("screenshot " + path);
        if (answer.find("screenshot saved") != std::string::npos)
            return image->initWithImageFile(path);
        // Only an explicit failure is asked again; an empty or other answer gives up at once.
        if (answer.find("screenshot failed") == std::string::npos || secondsSince(start) > kAnswerWait)
            return false;
    }
}

}  // namespace roadtest
