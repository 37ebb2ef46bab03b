/*
 * Picks the interface language for a device by searching a table whose rows perLanguage checks
 * against kLanguageCodes at compile time.
 */
#include "core/LanguageCode.h"

namespace {

// The device language that each interface language is chosen for.
constexpr PerLanguage<gx::SystemLanguage> kDeviceLanguages = perLanguage<gx::SystemLanguage>({
    {"cn", gx::SystemLanguage::CHINESE},
    {"en", gx::SystemLanguage::ENGLISH},
    {"fr", gx::SystemLanguage::FRENCH},
    {"de", gx::SystemLanguage::GERMAN},
    {"es", gx::SystemLanguage::SPANISH},
    {"ar", gx::SystemLanguage::ARABIC},
    {"ja", gx::SystemLanguage::JAPANESE},
});

}  // namespace

std::string languageCodeForDevice(gx::SystemLanguage language)
{
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kDeviceLanguages[static_cast<size_t>(i)] == language)
            return kLanguageCodes[i];
    }
    // Reached only by a device language without a row in the table, since English has its own.
    return "en";
}
