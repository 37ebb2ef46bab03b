// TLS checks against a real TLS server on this machine, whose certificate
// authority the test makes and hands to the session: the trust anchors,
// the host names, and where redirects from an https address may lead.
#include "host/HttpSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/TestHttpServer.h"
#include "support/TestTlsServer.h"

namespace http_session_tls_test {

using gxtest::TestHttpServer;
using gxtest::TestTlsServer;
using host::HttpSession;

class HttpSessionTls : public ::testing::Test {
protected:
    // The body of `url` in memory, trusting `anchor` only, with the names of
    // `resolve` answered by this machine.
    HttpSession::Result fetch(const std::string& url, const std::vector<unsigned char>& anchor,
                              std::vector<unsigned char>* body = nullptr)
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        HttpSession::Result result;
        std::vector<unsigned char> received;
        {
            HttpSession session;
            HttpSession::Request request;
            request.url = url;
            request.pinnedCertificate = anchor;
            request.idleTimeoutMs = 5000;
            request.resolve = resolve;
            HttpSession::Callbacks callbacks;
            callbacks.data = [&](const unsigned char* bytes, size_t size, int64_t) {
                std::lock_guard<std::mutex> lock(mutex);
                received.insert(received.end(), bytes, bytes + size);
            };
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
        if (body != nullptr)
            *body = received;
        return result;
    }

    // The paths the http server was asked for since `before` requests.
    std::vector<std::string> seenSince(size_t before)
    {
        const std::vector<TestHttpServer::Seen> all = server.requests();
        std::vector<std::string> seen;
        for (size_t i = before; i < all.size(); ++i)
            seen.push_back(all[i].path);
        return seen;
    }

    TestHttpServer server;
    // "lessons.example" is this machine, on both servers' ports.
    TestTlsServer tls{server.port(), {"localhost", "lessons.example"}};
    std::vector<std::string> resolve = {"lessons.example:" + std::to_string(server.port()) + ":127.0.0.1",
                                        "lessons.example:" + std::to_string(tls.port()) + ":127.0.0.1"};
};

TEST_F(HttpSessionTls, TheHandedAuthorityIsTheOnlyAnchorAndHostNamesAreChecked)
{
    TestTlsServer other(server.port(), {"localhost"});
    std::vector<unsigned char> body;
    const HttpSession::Result trusted = fetch(tls.url("localhost", "/body/10"), tls.authorityDer(), &body);
    EXPECT_EQ(trusted.error, 0) << trusted.errorText;
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(body, TestHttpServer::body(10));

    // A server of a test authority is not trusted by the system's anchors...
    EXPECT_EQ(fetch(tls.url("localhost", "/body/10"), {}).error, HttpSession::kErrorUntrusted);
    // ...nor by another authority...
    EXPECT_EQ(fetch(tls.url("localhost", "/body/10"), other.authorityDer()).error, HttpSession::kErrorUntrusted);
    // ...and the certificate names "localhost", not the address.
    EXPECT_EQ(fetch(tls.url("127.0.0.1", "/body/10"), tls.authorityDer()).error, HttpSession::kErrorUntrusted);
}

TEST_F(HttpSessionTls, ARedirectFromHttpsObeysTheAddressRule)
{
    const std::string elsewhere = "http://lessons.example:" + std::to_string(server.port()) + "/body/10";
    const std::string secureElsewhere = tls.url("lessons.example", "/body/10");
    const std::string atHome = server.url("/body/10");
    const struct Case {
        const char* what;
        std::string target;
        int error;
    } cases[] = {
        {"to plain http elsewhere", elsewhere, HttpSession::kErrorRefused},
        {"to https elsewhere", secureElsewhere, 0},
        {"to plain http on this machine", atHome, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.requests().size();
        std::vector<unsigned char> body;
        const HttpSession::Result result = fetch(tls.url("localhost", "/goto?" + c.target), tls.authorityDer(), &body);
        EXPECT_EQ(result.error, c.error) << result.errorText;
        std::vector<std::string> expected = {"/goto?" + c.target};
        if (c.error == 0) {
            EXPECT_EQ(body, TestHttpServer::body(10));
            expected.push_back("/body/10");
        }
        // A refused target is never asked for, though it would answer.
        EXPECT_EQ(seenSince(before), expected);
    }
}

}  // namespace http_session_tls_test
