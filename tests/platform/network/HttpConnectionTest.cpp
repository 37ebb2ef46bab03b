/*
 * Drives an asynchronous HTTP connection against a local test server and checks the status,
 * headers, body and errors it ends up with. A request is started, then the test thread pumps the
 * director's scheduler, which is where the connection's events are handled, until the finish flag
 * is set. Results are read after that point. Transport failures and bad HTTP statuses are kept
 * apart as two separate errors. One test skips the network and calls the receive callbacks
 * directly, in the order a real transfer would.
 */
#include "platform/network/HttpConnection.h"

#include "foundation/Director.h"
#include "foundation/Scheduler.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace http_connection_test {

namespace fs = std::filesystem;
using gx::network::HttpAsynConnection;
using gx::network::NetworkError;
using gxtest::TestHttpServer;

// The owner's loop: runs the main thread's queue until the connection ends.
bool runUntilFinished(const HttpAsynConnection& connection)
{
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!connection.getFinish()) {
        // Gives up after 60 seconds, so a request that hangs fails the caller's ASSERT instead of
        // blocking the test run.
        if (std::chrono::steady_clock::now() > until) return false;
        // Queued events are handled inside this call. Without it the finish flag would stay false
        // however long the loop slept. The zero step passes no elapsed time to timers.
        scheduler->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One request and its expected result. For code 200 the body is compared with the server's
// generated body of size bytes; for other codes it is compared with body, and size stays 0.
struct ConnectionCase {
    const char* path;
    int64_t code;
    const char* statusString;
    std::string body;  // "" for body(size)
    size_t size;
};

class HttpConnectionResponse : public ::testing::TestWithParam<ConnectionCase> {
protected:
    TestHttpServer server;
};

TEST_P(HttpConnectionResponse, CollectsStatusHeadersAndBody)
{
    const ConnectionCase& c = GetParam();
    HttpAsynConnection connection;
    connection.startRequest(server.url(c.path));
    // Holds however fast the server answers, because the scheduler has not run since the request
    // started.
    EXPECT_FALSE(connection.getFinish());
    ASSERT_TRUE(runUntilFinished(connection));
    // An error status such as 404 is still a completed exchange, so it leaves the connection error
    // null and shows up in the response error instead.
    EXPECT_EQ(connection.getConnError(), nullptr);
    EXPECT_EQ(connection.getResponseCode(), c.code);
    EXPECT_EQ(connection.getStatusString(), c.statusString);
    if (c.code == 200) {
        EXPECT_EQ(connection.getResponseError(), nullptr);
        EXPECT_EQ(connection.getResponseData(), TestHttpServer::body(c.size));
        // In the redirect case this must be the final response's length, \"10\", not a header left
        // over from the redirect.
        EXPECT_EQ(connection.getResponseHeader().at("Content-Length"), std::to_string(c.size));
    } else {
        ASSERT_NE(connection.getResponseError(), nullptr);
        EXPECT_EQ(connection.getResponseError()->domain, "GXBackendDomain");
        EXPECT_EQ(connection.getResponseError()->code, c.code);
        EXPECT_EQ(connection.getResponseError()->localizedDescription, "Bad HTTP Response Code");
        // The body is still collected.
        EXPECT_EQ(std::string(connection.getResponseData().begin(), connection.getResponseData().end()), c.body);
    }
    // A lower bound, since how many chunks a body arrives in depends on the transport: 70000 bytes
    // may come in several pieces, but a non-empty body needs at least one.
    EXPECT_GE(connection.getGetDataTime(), c.size > 0 || !c.body.empty() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpConnectionResponse,
                         ::testing::Values(ConnectionCase{"/body/70000", 200, "OK", "", 70000},
                                           ConnectionCase{"/redirect/body/10", 200, "OK", "", 10},
                                           ConnectionCase{"/status/404", 404, "not found", "error 404", 0},
                                           ConnectionCase{"/status/500", 500, "internal server error",
                                                          "error 500", 0}));

TEST(HttpConnection, FailedConnectionsSetConnError)
{
    TestHttpServer server;
    // The first URL is fetched over HTTP and carries a file: address in its query; the second uses
    // the ftp scheme on the server's own port. Both must end in a connection error with no body.
    for (const std::string& url : {server.url("/goto?file:///etc/hostname"),
                                   std::string("ftp://127.0.0.1:") + std::to_string(server.port()) + "/"}) {
        HttpAsynConnection connection;
        connection.startRequest(url);
        ASSERT_TRUE(runUntilFinished(connection)) << url;
        ASSERT_NE(connection.getConnError(), nullptr) << url;
        EXPECT_NE(connection.getConnError()->code, 0) << url;
        EXPECT_FALSE(connection.getConnError()->localizedDescription.empty()) << url;
        EXPECT_TRUE(connection.getResponseData().empty()) << url;
    }
}

TEST(HttpConnection, APinnedCertificateThatCannotBeReadFailsClosed)
{
    const char* tmp = std::getenv("GX_TEST_TMP");
    const fs::path package = fs::path(tmp != nullptr ? tmp : "/tmp") / "http-package";
    fs::create_directories(package);
    // Leaves a zero-byte file for the pin \"empty\", while nothing is created for \"missing\", so
    // an absent file and one without content are both covered.
    std::ofstream(package / "empty.der").close();
    ::setenv("GX_RESOURCE_PATH", package.c_str(), 1);

    TestHttpServer server;
    for (const char* pin : {"missing", "empty"}) {
        HttpAsynConnection connection;
        connection.setSslFile(pin);
        std::vector<unsigned char> anchor;
        // Asked before the request starts, so the refusal comes from reading the pin and not from
        // anything the server sent.
        EXPECT_FALSE(connection.shouldTrustProtectionSpace(&anchor)) << pin;
        connection.startRequest(server.url("/body/10"));
        ASSERT_TRUE(runUntilFinished(connection)) << pin;
        ASSERT_NE(connection.getConnError(), nullptr) << pin;
        EXPECT_TRUE(connection.getResponseData().empty()) << pin;
    }
    EXPECT_EQ(server.connectionCount(), 0);  // never asked the server
    ::unsetenv("GX_RESOURCE_PATH");
    fs::remove_all(package);
}

TEST(HttpConnection, ChunksCountAndANewResponseStartsTheBodyAgain)
{
    HttpAsynConnection connection;
    const unsigned char a[] = {'a', 'b'}, b[] = {'c'}, c[] = {'d', 'e'};
    connection.connectionDidReceiveResponse(302, {});
    connection.connectionDidReceiveData(a, sizeof(a));
    // The second response discards the two bytes received after the 302 but keeps the chunk count:
    // one chunk before it and three after give 4, while the body holds just \"abcde\".
    connection.connectionDidReceiveResponse(200, {{"Content-Type", "text/plain"}});
    for (const auto& chunk : {std::vector<unsigned char>(a, a + 2), std::vector<unsigned char>(b, b + 1),
                              std::vector<unsigned char>(c, c + 2)})
        connection.connectionDidReceiveData(chunk.data(), chunk.size());
    EXPECT_EQ(std::string(connection.getResponseData().begin(), connection.getResponseData().end()), "abcde");
    EXPECT_EQ(connection.getGetDataTime(), 4);  // counted since the request started, not the response
    EXPECT_EQ(connection.getResponseCode(), 200);
    EXPECT_EQ(connection.getResponseHeader().at("Content-Type"), "text/plain");
    EXPECT_FALSE(connection.getFinish());
    connection.connectionDidFinishLoading();
    EXPECT_TRUE(connection.getFinish());
}

TEST(HttpConnection, AnAbandonedRequestReportsNothing)
{
    TestHttpServer server;
    auto connection = std::make_unique<HttpAsynConnection>();
    connection->startRequest(server.url("/hold/1000/10"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the first request has reached the server, so that the restart below replaces a
    // request already under way.
    while (server.connectionCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A new request on the same connection drops the first one's events.
    connection->startRequest(server.url("/body/5"));
    ASSERT_TRUE(runUntilFinished(*connection));
    EXPECT_EQ(connection->getResponseData(), TestHttpServer::body(5));
    connection->startRequest(server.url("/hold/1000/10"));
    // Destroys the connection with its request outstanding. There is no assertion after this; the
    // update that follows has to return without touching the freed object.
    connection.reset();
    gx::Director::getInstance()->getScheduler()->update(0.0f);  // queued events find nobody
}

}  // namespace http_connection_test
