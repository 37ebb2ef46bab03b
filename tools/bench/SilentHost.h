// A host bridge that shows and says nothing: the programs that run the
// application's scenes headless (the benchmarks, the preview films) measure
// or film the engine and the players, not the host's services.
#pragma once

#include <string>

#include "core/HostBridge.h"

namespace bench {

class SilentHost : public HostBridge {
public:
    void say(const std::string&) override {}
    void shutUp() override {}
    void showInfo(const std::string&, const std::string&) override {}
    void askForReview() override {}
    void askForReviewWhenEndC3() override {}
    void showReview() override {}
    void sendMail(int, int) override {}
    void showRemoteImage(const std::string&) override {}
    void showRemoteVideo(const std::string&) override {}
    void shareApp(const std::string&) override {}
    void buildWebView() override {}
    void removeWebView() override {}
};

}  // namespace bench
