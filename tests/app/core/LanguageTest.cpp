// The interface language: the saved choice, else the device's; the status
// flags; and a switch of language at run time reloading what depends on it.
#include "CoreFixture.h"

#include <cctype>

#include "core/LanguageCode.h"
#include "core/TextIds.h"
#include "support/LogCapture.h"

namespace language_test {

using coretest::CoreTest;
using gx::SystemLanguage;

// Languages of the device that the interface does not have, such as Dutch or Korean, must end at
// "en", so that a code outside the seven never comes from the device.
TEST(LanguageCodeTest, DeviceLanguagesMapToTheSevenCodes)
{
    const struct {
        SystemLanguage device;
        const char* code;
    } cases[] = {
        {SystemLanguage::CHINESE, "cn"}, {SystemLanguage::FRENCH, "fr"},  {SystemLanguage::GERMAN, "de"},
        {SystemLanguage::SPANISH, "es"}, {SystemLanguage::JAPANESE, "ja"}, {SystemLanguage::ARABIC, "ar"},
        {SystemLanguage::ENGLISH, "en"}, {SystemLanguage::DUTCH, "en"},   {SystemLanguage::ITALIAN, "en"},
        {SystemLanguage::RUSSIAN, "en"}, {SystemLanguage::KOREAN, "en"},  {SystemLanguage::BULGARIAN, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageCodeForDevice(c.device), c.code) << static_cast<int>(c.device);
    EXPECT_EQ(languageIndex("cn"), 0);
    // The codes are numbered 0 to 6, "cn" first and "ja" last. "jp" is a store region and no
    // language code, so it gives -1, as the empty string does.
    EXPECT_EQ(languageIndex("ja"), 6);
    EXPECT_EQ(languageIndex("jp"), -1);
    EXPECT_EQ(languageIndex(""), -1);
}

// Adds a way to start again with an empty preference store in the middle of a test, which the
// table-driven tests below need for each row.
class GlobalLanguageTest : public CoreTest {
protected:
    // An empty store in a folder of its own (one store object per file stays
    // for the process).
    void useFreshStore(const std::string& name)
    {
        // The Global goes first, then the store object, so that the next request for the store
        // opens it under the path set below.
        global.reset();
        gx::UserDefault::destroyInstance();
        // Anything but letters and digits becomes "_", because some names are saved values with
        // slashes: "../fonts/" gives "___fonts_" and stays one folder inside the test's own. The
        // cast is needed since isalnum is undefined for negative characters.
        std::string safe;
        for (char c : name)
            safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        ::setenv("GX_PREFERENCES_PATH", (folder + "/" + safe + "/").c_str(), 1);
    }
};

// A saved code wins over the device in the first three rows. The last row saves an empty string,
// which counts as no choice, so the Spanish device decides.
TEST_F(GlobalLanguageTest, SavedChoiceElseTheDevice)
{
    const struct {
        const char* saved;  // null: nothing saved
        SystemLanguage device;
        const char* language;
        bool notChinese;
    } cases[] = {
        {"cn", SystemLanguage::FRENCH, "cn", false},     {"ja", SystemLanguage::CHINESE, "ja", true},
        {"ar", SystemLanguage::ENGLISH, "ar", true},     {nullptr, SystemLanguage::GERMAN, "de", true},
        {nullptr, SystemLanguage::DUTCH, "en", true},    {nullptr, SystemLanguage::ITALIAN, "en", true},
        {nullptr, SystemLanguage::CHINESE, "cn", false}, {nullptr, SystemLanguage::ARABIC, "ar", true},
        {"", SystemLanguage::SPANISH, "es", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Without a new store a code saved by one row would still be there for the rows that save
        // nothing.
        useFreshStore("case" + std::to_string(index++));
        if (c.saved)
            store()->setStringForKey("LocalLanguage", c.saved);
        Global& g = makeGlobal(c.device);
        EXPECT_EQ(g.language, c.language) << (c.saved ? c.saved : "(none)") << " " << static_cast<int>(c.device);
        EXPECT_EQ(g.isNotChinese, c.notChinese) << c.language;
        // speechOff follows from the language: 0 for Chinese, 1 for the others.
        EXPECT_EQ(g.speechOff, c.notChinese ? 1 : 0) << c.language;
    }
}

TEST_F(GlobalLanguageTest, TheDevicesLanguageIsNotSaved)
{
    Global& g = makeGlobal(SystemLanguage::FRENCH);
    EXPECT_EQ(g.language, "fr");
    // The fallback "none" comes back only if the key is absent, so this shows that starting up
    // wrote nothing.
    EXPECT_EQ(store()->getStringForKey("LocalLanguage", "none"), "none");

    // The device changes before the next start: the language follows it.
    gx::UserDefault::destroyInstance();
    EXPECT_EQ(makeGlobal(SystemLanguage::JAPANESE).language, "ja");

    // Once chosen, the choice holds whatever the device says.
    Global& chosen = makeGlobal(SystemLanguage::JAPANESE);
    chosen.language = "es";
    // Setting the field alone does not reach the store; this call writes it, and the next Global
    // reads it after the store object has been dropped.
    chosen.saveLanguage();
    gx::UserDefault::destroyInstance();
    EXPECT_EQ(makeGlobal(SystemLanguage::GERMAN).language, "es");
}

TEST_F(GlobalLanguageTest, ASavedCodeThatIsNoneOfTheSevenFollowsTheDevice)
{
    // Codes are matched exactly: "EN" fails on case, "jp" is a region, "../fonts/" is a path, and
    // "cn " has a trailing space.
    for (const char* saved : {"xx", "EN", "jp", "../fonts/", "cn "}) {
        useFreshStore(saved);
        store()->setStringForKey("LocalLanguage", saved);
        gxtest::LogCapture log;
        Global& g = makeGlobal(SystemLanguage::GERMAN);
        EXPECT_EQ(g.language, "de") << saved;
        EXPECT_TRUE(g.isNotChinese);
        // One message per start, so the refused code is reported without being repeated.
        EXPECT_EQ(log.count(), 1u) << saved;
        EXPECT_TRUE(log.contains("Global: the saved language")) << saved;
    }
}

// The flags are copies taken from the store. A change in the store or in isNotChinese shows only
// after loadStatusFlags, which takes statusPlay from 1 to 0 here and works out speechOff anew.
TEST_F(GlobalLanguageTest, StatusFlagsAreCopiedWhenLoaded)
{
    store()->setIntegerForKey("statusPlay", 1);
    store()->setIntegerForKey("statusMusic", 3);
    store()->setIntegerForKey("statusTip", 1);
    Global& g = makeGlobal(SystemLanguage::CHINESE);
    EXPECT_EQ(g.statusPlay, 1);
    EXPECT_EQ(g.statusMusic, 3);
    EXPECT_EQ(g.statusTip, 1);
    EXPECT_EQ(g.speechOff, 0);

    // speechOff keeps its value until the flags are loaded again.
    g.language = "en";
    g.isNotChinese = true;
    EXPECT_EQ(g.speechOff, 0);
    store()->setIntegerForKey("statusPlay", 0);
    g.loadStatusFlags();
    EXPECT_EQ(g.speechOff, 1);
    EXPECT_EQ(g.statusPlay, 0);
}

TEST_F(GlobalLanguageTest, ASwitchReloadsTitlesCountsAndTips)
{
    // The two lists differ, five lessons against three in each of nine chapters, so the count
    // tells which list is in use.
    config["quantityOfLessonsOfLeftMenus"] = gx::Value(gx::ValueVector(9, gx::Value(5)));
    config["EnQuantityOfLessonsOfLeftMenus"] = gx::Value(gx::ValueVector(9, gx::Value(3)));
    Global& g = makeGlobal(SystemLanguage::CHINESE);
    ASSERT_EQ(g.language, "cn");
    EXPECT_EQ(g.lessonCounts(1)[0].asInt(), 5);
    EXPECT_EQ(g.tips()[0].asString(), "cn tip 1");
    EXPECT_EQ(g.lessonTitles(2)[0].asValueVector()[0].asString(), "swiftui_cn 1.1");
    // A copy taken before the switch: the counts of course 3 must be the same in both languages,
    // unlike those of course 1.
    const gx::ValueVector swiftCounts = g.lessonCounts(3);

    g.switchLanguage("en");
    // switchLanguage also saves the choice, whereas a language taken from the device is left
    // unsaved.
    EXPECT_EQ(store()->getStringForKey("LocalLanguage", ""), "en");
    EXPECT_EQ(g.speechOff, 1);
    EXPECT_EQ(g.lessonCounts(1)[0].asInt(), 3);
    EXPECT_EQ(g.tips()[0].asString(), "en tip 1");
    EXPECT_EQ(g.lessonTitles(2)[0].asValueVector()[0].asString(), "swiftui_en 1.1");
    EXPECT_EQ(g.lessonCounts(3).size(), swiftCounts.size());
    EXPECT_EQ(g.lessonCounts(3)[0].asInt(), swiftCounts[0].asInt());

    g.switchLanguage("ar");
    for (int course = 1; course <= 5; ++course)
        EXPECT_EQ(g.lessonTitles(course).size(), course == 5 ? 10u : 9u) << course;
    // Index 9 exists only in course 5, which has ten chapters where the other four have nine.
    EXPECT_EQ(g.lessonTitles(5)[9].asValueVector()[0].asString(), "iosgithub_ar 10.1");
    EXPECT_EQ(g.text(kTextLanguageTitle), "الرجاء اختيار لغتك:");
}

}  // namespace language_test
