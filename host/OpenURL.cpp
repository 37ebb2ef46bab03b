/*
 * Checks a web or mail address and starts the opener program on it with posix_spawnp, without a
 * shell. openURL returns once the child is started; a detached thread then waits for the child and
 * reports its exit through the callback. The opener's name is shared state behind a mutex, read
 * afresh for each call.
 */
#include "host/OpenURL.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace host {

namespace {

constexpr const char* kDefaultOpener = "xdg-open";

std::mutex& openerMutex()
{
    // Made on first use, so it is ready even for calls during static initialisation.
    static std::mutex mutex;
    return mutex;
}

std::string& openerProgram()
{
    static std::string program = kDefaultOpener;
    return program;
}

// Only the text is lower-cased, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isOpenableURL(const std::string& url)
{
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    for (const char* prefix : {"http://", "https://"}) {
        if (startsWithNoCase(url, prefix)) {
            const size_t hostStart = std::char_traits<char>::length(prefix);
            return url.size() > hostStart && url[hostStart] != '/';
        }
    }
    return startsWithNoCase(url, "mailto:") && url.size() > 7;
}

std::vector<std::string> openURLArguments(const std::string& program, const std::string& url)
{
    return {program, url};
}

bool openURL(const std::string& url, std::function<void(bool opened)> finished)
{
    if (!isOpenableURL(url)) return false;
    // argv points into these strings, so they must live until posix_spawnp has returned.
    const std::vector<std::string> arguments = openURLArguments(getURLOpener(), url);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child starts with no blocked signals and default handlers,
    // whatever this process has set up.
    sigset_t none;
    sigemptyset(&none);
    sigset_t reset;
    sigemptyset(&reset);
    for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&reset, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself rather than setting errno.
    if (result != 0) return false;

    // Without this wait the ended child would stay a zombie. The thread owns copies of all it
    // uses, since openURL has returned by then.
    std::thread([pid, finished = std::move(finished)] {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // A child ended by a signal, or a wait that failed, counts as not opened.
        if (finished)
            finished(reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}

void setURLOpener(const std::string& program)
{
    std::lock_guard<std::mutex> lock(openerMutex());
    openerProgram() = program.empty() ? kDefaultOpener : program;
}

std::string getURLOpener()
{
    // The name is returned as a copy, so the caller needs no lock.
    std::lock_guard<std::mutex> lock(openerMutex());
    return openerProgram();
}

}  // namespace host
