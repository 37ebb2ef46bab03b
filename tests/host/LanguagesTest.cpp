/*
 * Checks how the host derives the user's languages from the process environment, and how one
 * locale name becomes a language tag. The fixture saves the locale variables before a test and
 * puts them back afterwards, while each row clears them all and sets its own, so no row depends on
 * another or on the shell that started the tests. The tag table calls the conversion directly and
 * needs no environment.
 */
#include "host/Languages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace languages_test {

// Sets the locale variables of one case and puts the old values back.
class LanguagesTest : public ::testing::Test {
protected:
    // One list drives saving, clearing and restoring: a variable that a row sets but this list
    // lacks would leak into later rows.
    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Copied, since a later setenv may invalidate what getenv returned. An unset variable
            // gets no entry, which tells TearDown to unset it rather than leave it empty.
            if (value != nullptr) saved[name] = value;
        }
    }

    void TearDown() override
    {
        for (const char* name : kVariables) {
            auto old = saved.find(name);
            if (old != saved.end())
                ::setenv(name, old->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    static void setOnly(const std::map<std::string, std::string>& values)
    {
        // Clearing comes first: with a German LANG left from the shell, the row that sets only
        // LANGUAGE=fr would not get its "en".
        for (const char* name : kVariables) ::unsetenv(name);
        for (const auto& entry : values) ::setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }

    std::map<std::string, std::string> saved;
};

TEST_F(LanguagesTest, PreferredLanguagesFollowTheGettextOrder)
{
    using List = std::vector<std::string>;
    struct Case {
        std::map<std::string, std::string> environment;
        List expected;
    };
    const Case cases[] = {
        {{}, {"en"}},
        {{{"LANG", "pt_BR.UTF-8"}}, {"pt-BR"}},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "zh_CN:en_US:en"}}, {"zh-CN", "en-US", "en"}},
        // LC_ALL over LC_MESSAGES over LANG; an empty one does not count.
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "de_DE.UTF-8"}}, {"fr-FR"}},
        {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "de_DE.UTF-8"}}, {"ja-JP"}},
        {{{"LC_ALL", ""}, {"LANG", "nb_NO.UTF-8"}}, {"nb-NO"}},
        // The locale comes after LANGUAGE's entries, once.
        {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "de:de_DE:en_GB"}}, {"de", "de-DE", "en-GB"}},
        {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "::fr::"}}, {"fr", "es-ES"}},
        // LANGUAGE is not consulted in the C locale, which stands for English.
        {{{"LANG", "C"}, {"LANGUAGE", "fr"}}, {"en"}},
        {{{"LANGUAGE", "fr"}}, {"en"}},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"en"}},
        {{{"LANG", "POSIX"}}, {"en"}},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
        // What is no locale name is skipped.
        {{{"LANG", "../../etc/passwd"}}, {"en"}},
        {{{"LANG", "it_IT.UTF-8"}, {"LANGUAGE", "x:en_US;rm -rf:pl"}}, {"pl", "it-IT"}},
    };
    for (const Case& c : cases) {
        setOnly(c.environment);
        std::string described;
        for (const auto& entry : c.environment) described += entry.first + "=" + entry.second + " ";
        EXPECT_EQ(host::preferredLanguages(), c.expected) << described;
    }
}

TEST(LanguageTagTest, LocaleNamesBecomeLanguageTags)
{
    struct Case {
        const char* locale;
        const char* tag;
    };
    // An empty tag means the name is refused, while C and POSIX give "en". Case follows the part's
    // role, so zh-hans-cn becomes zh-Hans-CN. An empty part (en_, en__US) or a nine-letter one
    // refuses the whole name.
    const Case cases[] = {
        {"en", "en"},
        {"en_GB", "en-GB"},
        {"pt_BR.UTF-8", "pt-BR"},
        {"zh_Hans_CN.UTF-8", "zh-Hans-CN"},
        {"zh-hans-cn", "zh-Hans-CN"},
        {"DE_de", "de-DE"},
        {"fil_PH", "fil-PH"},
        {"es_419", "es-419"},
        {"ca_ES@valencia", "ca-ES"},
        {"C", "en"},
        {"POSIX", "en"},
        {"C.UTF-8", "en"},
        {"", ""},
        {"e", ""},
        {"engl_US", ""},
        {"en_", ""},
        {"en__US", ""},
        {"en_US_abcdefghi", ""},
        {"e1_US", ""},
        {"en_U$", ""},
        {"/usr/share", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::languageTagFromLocale(c.locale), c.tag) << c.locale;
}

}  // namespace languages_test
