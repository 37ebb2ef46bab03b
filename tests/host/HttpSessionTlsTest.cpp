// TLS checks against a real TLS server: `openssl s_server` as a child, with a
// self-signed certificate for "localhost" made for the test.
#include "host/HttpSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace http_session_tls_test {

namespace fs = std::filesystem;
using host::HttpSession;

// Runs a program to its end; true when it exits with 0.
bool run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<unsigned char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool makeCertificate(const fs::path& folder, const std::string& name)
{
    const std::string key = (folder / (name + ".key")).string(), pem = (folder / (name + ".pem")).string();
    return run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", key, "-out", pem, "-days", "2", "-subj", "/CN=localhost", "-addext",
                "subjectAltName=DNS:localhost"}) &&
           run({"openssl", "x509", "-in", pem, "-outform", "DER", "-out", (folder / (name + ".der")).string()});
}

class HttpSessionTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("GX_TEST_TMP");
        folder = fs::path(tmp != nullptr ? tmp : "/tmp") / "tls";
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (!makeCertificate(folder, "server") || !makeCertificate(folder, "other"))
            GTEST_SKIP() << "openssl cannot make test certificates here";

        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string cert = (folder / "server.pem").string(), key = (folder / "server.key").string();
        std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert,
                                         "-key",    key,        "-www",    "-naccept",    "20"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&server, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            server = 0;
            GTEST_SKIP() << "openssl s_server cannot be started";
        }
        // "ACCEPT 127.0.0.1:<port>"
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto accepted = [&] {
            const size_t at = line.find("ACCEPT ");
            return at != std::string::npos && line.find('\n', at) != std::string::npos;
        };
        while (!accepted() && std::chrono::steady_clock::now() < until) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        ASSERT_TRUE(accepted()) << line;
        line = line.substr(line.find("ACCEPT "));
        line = line.substr(0, line.find('\n'));
        const size_t colon = line.rfind(':');
        ASSERT_NE(colon, std::string::npos) << line;
        port = std::atoi(line.c_str() + colon + 1);
        ASSERT_GT(port, 0) << line;
    }

    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        fs::remove_all(folder);
    }

    HttpSession::Result fetch(const std::string& hostName, const std::vector<unsigned char>& pin)
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        HttpSession::Result result;
        {
            HttpSession session;
            HttpSession::Request request;
            request.url = "https://" + hostName + ":" + std::to_string(port) + "/";
            request.pinnedCertificate = pin;
            request.idleTimeoutMs = 5000;
            HttpSession::Callbacks callbacks;
            callbacks.complete = [&](const HttpSession::Result& r) {
                std::lock_guard<std::mutex> lock(mutex);
                result = r;
                done = true;
                cv.notify_all();
            };
            session.resume(session.create(request, callbacks));
            std::unique_lock<std::mutex> lock(mutex);
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
        }
        return result;
    }

    fs::path folder;
    pid_t server = 0;
    int port = 0;
};

TEST_F(HttpSessionTls, APinnedCertificateIsTheOnlyAnchorAndHostNamesAreChecked)
{
    const std::vector<unsigned char> pin = readFile(folder / "server.der");
    const std::vector<unsigned char> other = readFile(folder / "other.der");

    HttpSession::Result pinned = fetch("localhost", pin);
    EXPECT_EQ(pinned.error, 0) << pinned.errorText;
    EXPECT_EQ(pinned.status, 200);

    // A self-signed server is not trusted by the system's anchors...
    EXPECT_EQ(fetch("localhost", {}).error, HttpSession::kErrorUntrusted);
    // ...nor by a pin of another certificate...
    EXPECT_EQ(fetch("localhost", other).error, HttpSession::kErrorUntrusted);
    // ...and the pinned certificate is for "localhost", not for the address.
    EXPECT_EQ(fetch("127.0.0.1", pin).error, HttpSession::kErrorUntrusted);
}

}  // namespace http_session_tls_test
