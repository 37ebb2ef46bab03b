#include "core/HostBridge.h"

#include <set>

#include "foundation/Log.h"

namespace {

// Stands in until the application controller sets itself.
class UnsetBridge : public HostBridge {
public:
    void say(const std::string&) override { dropped("say:"); }
    void shutUp() override { dropped("shutUp"); }
    void showInfo(const std::string&, const std::string&) override { dropped("showInfo:andTitle:"); }
    void askForReview() override { dropped("askForReview"); }
    void askForReviewWhenEndC3() override { dropped("askForReviewWhenEndC3"); }
    void showReview() override { dropped("showReview"); }
    void sendMail(int, int) override { dropped("sendMail:andLesson:"); }
    void showRemoteImage(const std::string&) override { dropped("showRemoteImage:"); }
    void showRemoteVideo(const std::string&) override { dropped("showRemoteVideo:"); }
    void shareApp(const std::string&) override { dropped("shareApp:"); }
    void buildWebView() override { dropped("buildWebView"); }
    void removeWebView() override { dropped("removeWebView"); }

private:
    void dropped(const char* request)
    {
        // insert reports true only the first time a name goes in, so a request repeated by a scene
        // does not flood the log. The texts and addresses passed along are not logged.
        if (_reported.insert(request).second)
            gx::log("HostBridge: no host service for %s", request);
    }

    std::set<std::string> _reported;
};

UnsetBridge s_unset;
// Null means that no bridge is set. The pointer is borrowed and never deleted here.
HostBridge* s_bridge = nullptr;

}  // namespace

HostBridge::~HostBridge() = default;

HostBridge* HostBridge::get()
{
    // Chosen at each call, so a caller that keeps the pointer would miss a later set().
    return s_bridge ? s_bridge : &s_unset;
}

void HostBridge::set(HostBridge* bridge)
{
    s_bridge = bridge;
}
