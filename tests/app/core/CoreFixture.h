// What the core's tests share: a store of their own per test (the engine's
// user-defaults store over a fresh preferences folder), a Global made over it
// with an injected device language and course model, and a complete course
// model to start from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/HostBridge.h"
#include "foundation/UserDefault.h"
#include "foundation/Value.h"
#include "support/GLTestContext.h"

namespace coretest {

// A config.plist root in which every course lists its chapters: `lessons`
// lessons per chapter (course 5's tenth chapter too), each with a title
// "<prefix><language> c.l" per language code and `steps` steps, and the tips
// "tip 1" ... "tip 3" of each language (prefixed by its code).
gx::ValueMap makeConfig(int lessons = 5, int steps = 4);

// Records the requests that reach the host.
class RecordingBridge : public HostBridge {
public:
    void say(const std::string& text) override { calls.push_back("say " + text); }
    void shutUp() override { calls.push_back("shutUp"); }
    void showInfo(const std::string& message, const std::string& title) override
    {
        calls.push_back("info " + message + " | " + title);
    }
    void askForReview() override {}
    void askForReviewWhenEndC3() override {}
    void showReview() override {}
    void sendMail(int chapter, int lesson) override
    {
        calls.push_back("mail " + std::to_string(chapter) + "." + std::to_string(lesson));
    }
    void showRemoteImage(const std::string&) override {}
    void showRemoteVideo(const std::string&) override {}
    void shareApp(const std::string& text) override { calls.push_back("share " + text); }
    void buildWebView() override {}
    void removeWebView() override {}

    std::vector<std::string> calls;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = gxtest::tempDir(std::string("core/") + info->test_suite_name() + "/" + info->name());
        ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
        gx::UserDefault::destroyInstance();
        config = makeConfig();
    }

    void TearDown() override
    {
        global.reset();
        gx::UserDefault::destroyInstance();
        ::unsetenv("GX_PREFERENCES_PATH");
    }

    gx::UserDefault* store() { return gx::UserDefault::getInstance(); }

    // A Global as the application creates it, over this test's store.
    Global& makeGlobal(gx::SystemLanguage device = gx::SystemLanguage::CHINESE)
    {
        Global::Services services;
        services.store = store();
        services.deviceLanguage = [device] { return device; };
        services.readConfig = [this] { return config; };
        global = std::make_unique<Global>(services);
        return *global;
    }

    std::string folder;
    gx::ValueMap config;
    std::unique_ptr<Global> global;
};

}  // namespace coretest
