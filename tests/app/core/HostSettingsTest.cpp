// The host settings: the package's file, the file named by GX_HOST_SETTINGS
// replacing its keys, and every address kept to https or this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/HostSettings.h"
#include "platform/FileUtils.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace host_settings_test {

// Wraps ready-made key and value markup in the XML of a property list whose root is one
// dictionary. The body goes in unescaped, which lets a test put in a value of another type, such
// as an integer, as raw text, and means that each caller must pass well-formed markup.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// One key with a string value. Neither part is escaped, so a value holding "&" or "<" would break
// the XML. The closing line break lets entries be joined with "+".
std::string entry(const std::string& key, const std::string& value)
{
    return "<key>" + key + "</key><string>" + value + "</string>\n";
}

// Each test writes the property lists it needs into a folder of its own and hands their paths to
// HostSettings::load, so a test can bend one file without touching what another reads.
class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name goes into the path, for example core/settings/StoreRegions, so
        // two tests of this fixture do not share a folder.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = gxtest::tempDir(std::string("core/settings/") + info->name());
    }

    // Returns the full path, so that a call can stand directly as an argument of load. Writing the
    // same name again replaces the earlier file.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The package's file with valid values only. Other tests compare with these very values when
    // an override is refused, so a change here must be followed there. The store pages leave out
    // "de" on purpose: ThePackagesSettings expects an empty address for it.
    std::string packageFile()
    {
        return write("HostSettings.plist",
                     plist(entry("contentServerChinese", "https://cn.lessons.example/") +
                           entry("contentServerOther", "https://lessons.example/") +
                           entry("newsPageAddress", "https://maker.example/blogsXcode.html") +
                           entry("questionMailRecipient", "questions@maker.example") +
                           entry("reviewPageAddress", "https://store.example/app?action=write-review") +
                           "<key>storePageAddresses</key><dict>" + entry("cn", "https://store.example/cn/app") +
                           entry("jp", "https://store.example/jp/app") + entry("us", "https://store.example/us/app") +
                           entry("fr", "https://store.example/fr/app") + "</dict>\n"));
    }

    std::string folder;
};

// An empty second path stands for no override, and a file whose values are all accepted must load
// without a word in the log.
TEST_F(HostSettingsTest, ThePackagesSettings)
{
    gxtest::LogCapture log;
    const HostSettings settings = HostSettings::load(packageFile(), "");
    EXPECT_EQ(log.count(), 0u);
    // The argument says whether the interface is not Chinese: false picks contentServerChinese,
    // true picks contentServerOther.
    EXPECT_EQ(settings.contentServer(false), "https://cn.lessons.example/");
    EXPECT_EQ(settings.contentServer(true), "https://lessons.example/");
    EXPECT_EQ(settings.newsPageAddress, "https://maker.example/blogsXcode.html");
    EXPECT_EQ(settings.questionMailRecipient, "questions@maker.example");
    EXPECT_EQ(settings.reviewPageAddress, "https://store.example/app?action=write-review");
    EXPECT_EQ(settings.storePageAddress("cn"), "https://store.example/cn/app");
    // The argument is a language code, while the dictionary is keyed by store region. It is
    // translated first: "ja" looks up "jp" and "en" looks up "us".
    EXPECT_EQ(settings.storePageAddress("ja"), "https://store.example/jp/app");
    EXPECT_EQ(settings.storePageAddress("en"), "https://store.example/us/app");
    EXPECT_EQ(settings.storePageAddress("fr"), "https://store.example/fr/app");
    EXPECT_EQ(settings.storePageAddress("de"), "");  // the file has no German store page
}

TEST_F(HostSettingsTest, StoreRegions)
{
    // In this table only "ja" and "en" have a region spelt differently from the language. The
    // unknown code "xx" falls back to "us", so a caller gets a usable region for it.
    const struct {
        const char* language;
        const char* region;
    } cases[] = {{"cn", "cn"}, {"fr", "fr"}, {"de", "de"}, {"es", "es"},
                 {"ar", "ar"}, {"ja", "jp"}, {"en", "us"}, {"xx", "us"}};
    // The comparison is by content because storeRegion's result is a string object; two bare
    // character pointers would be compared by address.
    for (const auto& c : cases)
        EXPECT_EQ(HostSettings::storeRegion(c.language), c.region) << c.language;
}

// An override is laid over the package's settings key by key: the keys it holds win, and one it
// leaves out, such as newsPageAddress, keeps the package's value.
TEST_F(HostSettingsTest, TheOverrideReplacesTheKeysItHolds)
{
    // Both servers may use plain http because their hosts are this machine, once by number and
    // once by name. The first address lacks the closing slash and the second has it, to cover both
    // forms.
    const std::string override = write(
        "local.plist", plist(entry("contentServerChinese", "http://127.0.0.1:41234") +
                             entry("contentServerOther", "http://localhost:41234/site/") +
                             "<key>storePageAddresses</key><dict>" + entry("us", "https://mirror.example/us") + "</dict>\n"));
    const HostSettings settings = HostSettings::load(packageFile(), override);
    // A base address gets its closing "/".
    EXPECT_EQ(settings.contentServerChinese, "http://127.0.0.1:41234/");
    // This address already ended in "/", so no second one is added.
    EXPECT_EQ(settings.contentServerOther, "http://localhost:41234/site/");
    EXPECT_EQ(settings.newsPageAddress, "https://maker.example/blogsXcode.html");
    // The dictionary is one key: replaced as a whole.
    EXPECT_EQ(settings.storePageAddresses.size(), 1u);
    // The code "en" leads to "us", the one page the override brought; the package's pages for cn,
    // jp and fr went with the old dictionary.
    EXPECT_EQ(settings.storePageAddress("en"), "https://mirror.example/us");
}

// Every entry of the override is faulty in its own way. A refused value must leave the package's
// value standing and be reported once, and the faults must not stop the other keys from being
// looked at.
TEST_F(HostSettingsTest, RefusedValuesKeepThePackagesAndSaySo)
{
    // In the news address the host is what follows the "@", evil.example, although the text begins
    // with the number of this machine. In the mail recipient, "?cc=" would add a second recipient
    // to a mailto link.
    const std::string override = write(
        "bad.plist",
        plist(entry("contentServerChinese", "http://lessons.example/") +            // plain http elsewhere
              "<key>contentServerOther</key><integer>3</integer>\n" +                // not a string
              entry("newsPageAddress", "http://127.0.0.1@evil.example/") +          // a user name that hides the host
              entry("reviewPageAddress", "https://store.example/a b") +             // a space
              entry("questionMailRecipient", "someone@maker.example?cc=x@y.example") +
              entry("newsPageAdress", "https://maker.example/") +                   // misspelt
              "<key>storePageAddresses</key><dict>" + entry("us", "javascript://x") + "</dict>\n"));
    gxtest::LogCapture log;
    const HostSettings settings = HostSettings::load(packageFile(), override);
    EXPECT_EQ(settings.contentServerChinese, "https://cn.lessons.example/");
    EXPECT_EQ(settings.contentServerOther, "https://lessons.example/");
    EXPECT_EQ(settings.newsPageAddress, "https://maker.example/blogsXcode.html");
    EXPECT_EQ(settings.reviewPageAddress, "https://store.example/app?action=write-review");
    EXPECT_EQ(settings.questionMailRecipient, "questions@maker.example");
    // The override's only page is refused for its scheme, so the package's page for "us" still
    // answers.
    EXPECT_EQ(settings.storePageAddress("en"), "https://store.example/us/app");
    EXPECT_TRUE(log.contains("HostSettings: contentServerChinese in " + override + " is not an https address"));
    EXPECT_TRUE(log.contains("HostSettings: questionMailRecipient in " + override + " is not a mail address"));
    // The misspelt key is reported under its own spelling, apart from the message about the
    // correctly spelt newsPageAddress, whose value is refused too.
    EXPECT_TRUE(log.contains("HostSettings: unknown key newsPageAdress in " + override));
    EXPECT_TRUE(log.contains("HostSettings: storePageAddresses \"us\""));
    EXPECT_TRUE(log.contains("HostSettings: contentServerOther in " + override + " is not a string"));
    // One message for each bad entry: two content servers, the news page, the review page, the
    // mail recipient, the unknown key and the "us" store page make seven. The exact count also
    // catches a message said twice.
    EXPECT_EQ(log.count(), 7u);
}

// One capture lives through the whole test, so its count adds up over the loads: one after the
// missing override, two after the broken package file.
TEST_F(HostSettingsTest, FilesThatCannotBeReadAreSaidOnce)
{
    gxtest::LogCapture log;
    // An override that is named but missing costs one message with the system's reason; the
    // package's settings stay in force.
    HostSettings settings = HostSettings::load(packageFile(), folder + "/missing.plist");
    EXPECT_EQ(settings.contentServerOther, "https://lessons.example/");
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("missing.plist: No such file or directory"));

    // The text ends after a key, with no value and no closing tags. There is no override either,
    // so nothing fills the settings and the address stays empty.
    settings = HostSettings::load(write("broken.plist", "<plist><dict><key>a</key>"), "");
    EXPECT_EQ(settings.contentServerOther, "");
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(log.contains("broken.plist"));
    // An empty first path means that the package holds no settings file, which has a message of
    // its own.
    settings = HostSettings::load("", "");
    EXPECT_TRUE(log.contains("HostSettings: HostSettings.plist is not in the package"));
}

// The maker's other apps: each with its Chinese title and description and
// its store pages; one bad entry refuses the whole list.
TEST_F(HostSettingsTest, OtherApps)
{
    // Builds one app's dictionary. The Chinese page is made from the title, while the page for
    // "us" comes from the caller, so that a bad address can be slipped into an otherwise good app.
    auto app = [](const std::string& title, const std::string& us) {
        return "<dict>" + entry("title", title) + entry("description", title + " does things") +
               "<key>storePages</key><dict>" + entry("cn", "https://store.example/cn/" + title) +
               entry("us", us) + "</dict></dict>\n";
    };
    // This file has no content servers, news page or mail recipient, yet the load below logs
    // nothing: a key that is left out is not reported, unlike one with a bad value.
    const std::string good = write(
        "apps.plist", plist("<key>otherApps</key><array>" + app("one", "https://store.example/us/one") +
                            app("two", "https://store.example/us/two") + "</array>\n" +
                            entry("productsPageTitle", "全部作品") +
                            entry("productsPageAddress", "https://maker.example/products")));
    gxtest::LogCapture log;
    HostSettings settings = HostSettings::load(good, "");
    EXPECT_EQ(log.count(), 0u);
    ASSERT_EQ(settings.otherApps.size(), 2u);
    EXPECT_EQ(settings.otherApps[1].title, "two");
    EXPECT_EQ(settings.otherApps[1].description, "two does things");
    EXPECT_EQ(HostSettings::pageOfRegion(settings.otherApps[0].storePages, "cn"), "https://store.example/cn/one");
    // The second argument is a language code here too: "en" finds the page stored under "us", and
    // "fr", which has no page, gives an empty string.
    EXPECT_EQ(HostSettings::pageOfRegion(settings.otherApps[0].storePages, "en"), "https://store.example/us/one");
    EXPECT_EQ(HostSettings::pageOfRegion(settings.otherApps[0].storePages, "fr"), "");
    EXPECT_EQ(settings.productsPageTitle, "全部作品");
    EXPECT_EQ(settings.productsPageAddress, "https://maker.example/products");

    // Each list holds a single entry and the expected message calls it 1, so entries are counted
    // from 1.
    const struct {
        const char* name;
        std::string apps;
        const char* said;
    } bad[] = {
        {"not https", app("three", "http://store.example/us/three"), "otherApps 1 storePages \"us\""},
        {"no title", "<dict>" + entry("description", "x") + "<key>storePages</key><dict/></dict>",
         "otherApps 1 in"},
        {"not a dictionary", "<string>four</string>", "otherApps 1 in"},
    };
    for (const auto& c : bad) {
        const std::string override =
            write(std::string(c.name) + ".plist", plist("<key>otherApps</key><array>" + c.apps + "</array>\n"));
        // A fresh capture for each case, so that the count of one below belongs to this load
        // alone.
        gxtest::LogCapture badLog;
        settings = HostSettings::load(good, override);
        // Two apps are those of the good file; had the one-entry list been taken over, the size
        // would differ.
        EXPECT_EQ(settings.otherApps.size(), 2u) << c.name;
        EXPECT_EQ(badLog.count(), 1u) << c.name;
        EXPECT_TRUE(badLog.contains(std::string("HostSettings: ") + c.said)) << c.name;
    }
}

// The settings of the process: the package's file, then the file that
// GX_HOST_SETTINGS names (here relative to the working folder). The only
// test of this program that reads them.
TEST_F(HostSettingsTest, TheProcessReadsThePackageThenTheEnvironment)
{
    const std::string package = folder + "/package";
    std::filesystem::create_directories(package);
    // The file is moved because it is looked up by its fixed name in the folder that
    // GX_RESOURCE_PATH names.
    std::filesystem::rename(packageFile(), package + "/HostSettings.plist");
    write("local.plist", plist(entry("contentServerOther", "http://127.0.0.1:4321/")));
    // The path is worked out from the current working folder, so that folder must not change
    // before the settings are read.
    const std::string relative = std::filesystem::relative(folder + "/local.plist").string();
    ::setenv("GX_RESOURCE_PATH", package.c_str(), 1);
    ::setenv("GX_HOST_SETTINGS", relative.c_str(), 1);
    // Paths found before the variables were set may still be cached and would hide the new package
    // folder. The second purge, after the variables are gone, keeps this folder's paths from later
    // tests.
    gx::FileUtils::getInstance()->purgeCachedEntries();
    const HostSettings& settings = HostSettings::shared();
    ::unsetenv("GX_RESOURCE_PATH");
    ::unsetenv("GX_HOST_SETTINGS");
    gx::FileUtils::getInstance()->purgeCachedEntries();
    // One value comes from the package and the next from the local file, which shows that both
    // were read and in which order they apply.
    EXPECT_EQ(settings.contentServerChinese, "https://cn.lessons.example/");
    EXPECT_EQ(settings.contentServerOther, "http://127.0.0.1:4321/");
    // A later call returns the same object, so the values outlast the variables that were removed
    // above.
    EXPECT_EQ(&settings, &HostSettings::shared());
}

// The check accepts one bare address. Each refused text breaks a single rule: a missing part, a
// second "@", a space, "?" or "&" that would add mail fields, a comma that would add a recipient,
// angle brackets, or a line break.
TEST(HostAddressTest, MailRecipients)
{
    for (const char* recipient : {"questions@maker.example", "a.b+c@d-e.example"})
        EXPECT_TRUE(HostSettings::isAllowedMailRecipient(recipient)) << recipient;
    for (const char* recipient : {"", "maker.example", "@maker.example", "questions@", "a@b@c", "a b@c", "a@b?subject=x",
                                  "a@b&body=x", "a@b,c@d", "<a@b>", "a@b\n"})
        EXPECT_FALSE(HostSettings::isAllowedMailRecipient(recipient)) << recipient;
}

}  // namespace host_settings_test
