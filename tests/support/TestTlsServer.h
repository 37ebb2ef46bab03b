// A TLS server on 127.0.0.1 for the network tests: it takes TLS connections
// and passes what they carry to a plain HTTP server on this machine (a
// TestHttpServer) and its answers back, so that every path of that server is
// also served over https.
//
// Its certificate is made at run time, for the host names it is given, and
// signed by a certificate authority made with it. No system anchor trusts
// that authority: a client trusts the server only when it is handed the
// authority, as a certificate (DER) or as a CA file (PEM).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackListener.h"

namespace gxtest {

class TestTlsServer {
public:
    // Serves TLS for `names` (the certificate's DNS names; the first is also
    // its common name) in front of the HTTP server on 127.0.0.1:`backendPort`.
    // Throws std::runtime_error when it cannot.
    TestTlsServer(uint16_t backendPort, const std::vector<std::string>& names);
    ~TestTlsServer();

    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    uint16_t port() const { return _listener->port(); }
    // "https://<name>:<port>" followed by the path.
    std::string url(const std::string& name, const std::string& path) const;

    // The certificate authority that signed the server's certificate, as
    // DER and as PEM.
    const std::vector<unsigned char>& authorityDer() const { return _authorityDer; }
    const std::string& authorityPem() const { return _authorityPem; }
    // Writes the PEM to `path`, a CA file for a client; false when it cannot.
    bool writeAuthorityFile(const std::string& path) const;

    struct Keys;

private:
    void relay(int client);

    std::unique_ptr<Keys> _keys;
    std::vector<unsigned char> _authorityDer;
    std::string _authorityPem;
    uint16_t _backendPort = 0;
    std::atomic<bool> _stop{false};
    // Made last: its threads use all of the above.
    std::unique_ptr<LoopbackListener> _listener;
};

}  // namespace gxtest
