// The engine application: the launch, the device questions and what its
// destruction takes down. (The frame driver it starts has its own tests.)
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/ReleasePool.h"
#include "host/DeviceProfile.h"
#include "host/OpenURL.h"
#include "host/RunLoop.h"
#include "platform/GXDirectorCaller.h"
#include "support/GLTestContext.h"

namespace application_test {

using gx::Application;
using gx::GXDirectorCaller;
using gx::SystemLanguage;

// An application whose launch succeeds or fails as the constructor is told, and which counts how
// often it was asked. The two background callbacks are empty because no test here goes through
// them.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches = true) : _launches(launches) {}
    bool applicationDidFinishLaunching() override
    {
        ++launchCalls;
        return _launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launchCalls = 0;

private:
    bool _launches;
};

// Sets environment variables for one test and restores them after.
class ScopedEnv {
public:
    // Remembers the present value, then sets the new one; a null `value` removes the variable.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied before the change, since setenv may invalidate the pointer that
        // getenv returned. Whether the variable existed is kept apart, because an unset variable
        // and an empty one both give an empty string here.
        _saved.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // Goes backwards because a name may be set more than once. With LC_ALL set to pt_BR and
        // then en_GB, the second entry holds pt_BR and the first the value from before the test,
        // which has to be written last.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> _saved;
};

// The driver under a run loop of its own, made fresh for each test.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { host::RunLoop::setMain(&loop); }
    // The director caller is shared by the whole program, so it is destroyed after each test,
    // while its loop still exists and is still the main one; otherwise a caller left running would
    // reach the next test.
    void TearDown() override
    {
        GXDirectorCaller::destroy();
        host::RunLoop::setMain(nullptr);
    }
    // The clock is moved by hand, so nothing in these tests depends on real time.
    host::RunLoop loop{std::make_shared<host::ManualClock>()};
};

TEST_F(ApplicationTest, TheLastConstructedApplicationIsTheInstanceAndFrameDriverUntilItGoes)
{
    EXPECT_EQ(Application::getInstance(), nullptr);
    EXPECT_EQ(gx::getFrameDriver(), nullptr);
    {
        TestApplication first;
        EXPECT_EQ(Application::getInstance(), &first);
        EXPECT_EQ(gx::getFrameDriver(), static_cast<gx::FrameDriver*>(&first));
        {
            TestApplication second;
            EXPECT_EQ(Application::getInstance(), &second);
            EXPECT_EQ(gx::getFrameDriver(), static_cast<gx::FrameDriver*>(&second));
        }
        // The second application's end clears the instance instead of handing it back to `first`,
        // which is still alive here: there is one slot, not a stack.
        EXPECT_EQ(Application::getInstance(), nullptr);
        EXPECT_EQ(gx::getFrameDriver(), nullptr);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
    EXPECT_EQ(gx::getFrameDriver(), nullptr);
}

TEST_F(ApplicationTest, RunStartsTheMainLoopOnlyWhenTheLaunchSucceeds)
{
    {
        TestApplication failing(false);
        // A failed launch returns 0 just like a successful one, so the return value says nothing.
        // The number of refresh sources on the loop shows whether frames were started.
        EXPECT_EQ(failing.run(), 0);
        EXPECT_EQ(failing.launchCalls, 1);
        EXPECT_EQ(loop.refreshSourceCount(), 0u);
    }
    TestApplication app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launchCalls, 1);
    EXPECT_EQ(loop.refreshSourceCount(), 1u);
    EXPECT_TRUE(GXDirectorCaller::sharedDirectorCaller()->isRunning());
}

TEST_F(ApplicationTest, DestroyingTheApplicationDrainsAndDropsTheReleasePools)
{
    // Reports its own end through a pointer to a flag outside, as the object cannot be asked once
    // it is deleted.
    struct Probe : gx::Ref {
        explicit Probe(bool* deleted) : deleted(deleted) {}
        ~Probe() override { *deleted = true; }
        bool* deleted;
    };
    bool deleted = false;
    gx::ReleasePoolStack* before = gx::ReleasePoolStack::getInstance();
    {
        // The probe's only reference goes to the release pool and nothing in this block clears the
        // pool, so the flag can be set only by the application's destruction at the closing brace.
        TestApplication app;
        (new Probe(&deleted))->autorelease();
    }
    EXPECT_TRUE(deleted);
    // A new stack is made on the next use.
    EXPECT_NE(gx::ReleasePoolStack::getInstance(), nullptr);
    (void)before;
}

TEST_F(ApplicationTest, LanguageIdentifiersMapToTheEngineLanguages)
{
    struct Case {
        const char* identifier;
        SystemLanguage language;
    };
    // The part before the first separator must match a known code as a whole and in either case:
    // "AR" is Arabic, but "zhx" is not Chinese. Codes without a language here, such as "sv" and
    // "no", and those too short or empty fall back to English.
    const Case cases[] = {
        {"zh-Hans-CN", SystemLanguage::CHINESE}, {"pt-BR", SystemLanguage::PORTUGUESE},
        {"sv", SystemLanguage::ENGLISH},         {"nb", SystemLanguage::NORWEGIAN},
        {"no", SystemLanguage::ENGLISH},         {"en-GB", SystemLanguage::ENGLISH},
        {"de_DE.UTF-8", SystemLanguage::GERMAN}, {"ja", SystemLanguage::JAPANESE},
        {"AR", SystemLanguage::ARABIC},          {"bg", SystemLanguage::BULGARIAN},
        {"uk-UA", SystemLanguage::UKRAINIAN},    {"", SystemLanguage::ENGLISH},
        {"z", SystemLanguage::ENGLISH},          {"zhx", SystemLanguage::ENGLISH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::languageFromIdentifier(c.identifier), c.language) << c.identifier;
}

TEST_F(ApplicationTest, TheCurrentLanguageIsTheUsersFirstPreferredOne)
{
    TestApplication app;
    ScopedEnv env;
    // The other variables are removed first so that the settings of the machine running the test
    // cannot decide; LC_ALL alone does.
    env.set("LANGUAGE", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", nullptr);
    env.set("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(app.getCurrentLanguage(), SystemLanguage::PORTUGUESE);
    const char* first = app.getCurrentLanguageCode();
    EXPECT_STREQ(first, "pt");

    env.set("LC_ALL", "en_GB.UTF-8");
    env.set("LANGUAGE", "zh_CN:en");
    // LANGUAGE goes before LC_ALL and is a list parted by colons, so "zh_CN:en" gives Chinese
    // although the locale is English.
    EXPECT_EQ(app.getCurrentLanguage(), SystemLanguage::CHINESE);
    const char* second = app.getCurrentLanguageCode();
    EXPECT_STREQ(second, "zh");
    // Compares the pointers, not the texts. After the second call `first` reads "zh" as well, so a
    // caller who wants to keep a code has to copy it.
    EXPECT_EQ(first, second) << "the same buffer, overwritten";

    // A three-letter code is kept whole rather than cut to another language.
    env.set("LANGUAGE", nullptr);
    env.set("LC_ALL", "fil_PH.UTF-8");
    EXPECT_STREQ(app.getCurrentLanguageCode(), "fil");
    EXPECT_EQ(app.getCurrentLanguage(), SystemLanguage::ENGLISH);
}

TEST_F(ApplicationTest, TheTargetPlatformFollowsTheDevice)
{
    TestApplication app;
    // The profile is global to the program, so it is saved here and put back at the end for the
    // tests that follow.
    const host::DeviceProfile saved = host::currentDeviceProfile();
    host::DeviceProfile tablet;
    tablet.idiom = host::Idiom::Pad;
    host::setCurrentDeviceProfile(tablet);
    // The numbers themselves are checked, so reordering the enumeration shows up here: 5 for a
    // tablet, 4 for a profile left at its defaults.
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 5);
    host::DeviceProfile phone;
    host::setCurrentDeviceProfile(phone);
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 4);
    host::setCurrentDeviceProfile(saved);
}

TEST_F(ApplicationTest, TheVersionComesFromThePackageOrIsEmpty)
{
    TestApplication app;
    const std::string dir = gxtest::tempDir("application-version");
    ScopedEnv env;
    env.set("GX_RESOURCE_PATH", dir.c_str());
    // The same application is asked before the file exists, with a broken one and with a good one,
    // so an empty answer must not be remembered.
    EXPECT_EQ(app.getVersion(), "");

    {
        // The inner block closes the stream, so the file is complete before the version is read.
        std::ofstream plist(dir + "/Info.plist");
        plist << "garbage that is no property list";
    }
    EXPECT_EQ(app.getVersion(), "");

    {
        std::ofstream plist(dir + "/Info.plist");
        plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<plist version=\"1.0\"><dict>"
                 "<key>CFBundleShortVersionString</key><string>2.4.1</string>"
                 "</dict></plist>\n";
    }
    EXPECT_EQ(app.getVersion(), "2.4.1");
}

TEST_F(ApplicationTest, OpenURLHandsOnlyWebAndMailAddressesToTheDesktop)
{
    TestApplication app;
    const std::string saved = host::getURLOpener();
    host::setURLOpener("true");  // records nothing, opens nothing, succeeds
    // This opener always succeeds, so a false result below can come only from the check of the
    // address itself.
    EXPECT_TRUE(app.openURL("https://example.com/news"));
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    // The scheme is an allowed one; the spaces and the semicolon are what get this address
    // refused.
    EXPECT_FALSE(app.openURL("https://example.com/a b; rm -rf /"));
    host::setURLOpener(saved);
}

TEST_F(ApplicationTest, TheTimerWrapperCallsBackOnceAndNeverAfterItIsGone)
{
    // The loop's shared pointer owns the clock; this raw pointer is kept only to move the time and
    // is valid as long as `timed` exists.
    auto* clock = new host::ManualClock();
    host::RunLoop timed{std::shared_ptr<host::Clock>(clock)};
    host::RunLoop::setMain(&timed);
    int calls = 0;
    {
        gx::NSTimerWrapper timer;
        timer.initWithTimeInterval(0.5, [&] { ++calls; });
        // 0.4 seconds is short of the 0.5 asked for; the next step makes it 0.6, and one pass of
        // the loop fires the timer.
        clock->advance(0.4);
        timed.runOnce();
        EXPECT_EQ(calls, 0);
        clock->advance(0.2);
        timed.runOnce();
        EXPECT_EQ(calls, 1);
        timer.onTimeoutCallback();  // emptied after the first call
        EXPECT_EQ(calls, 1);

        gx::NSTimerWrapper early;
        // Started at 0.6 and due at 1.6, but destroyed before the clock reaches 2.6. A stray call
        // would add 100 and so be told apart from a second call of the first timer.
        early.initWithTimeInterval(1.0, [&] { calls += 100; });
    }
    clock->advance(2.0);
    timed.runOnce();
    EXPECT_EQ(calls, 1) << "a wrapper that is gone is not called";
    // Puts the fixture's loop back before `timed` goes out of scope, so that TearDown does not run
    // with a main loop that no longer exists.
    host::RunLoop::setMain(&loop);
}

}  // namespace application_test
