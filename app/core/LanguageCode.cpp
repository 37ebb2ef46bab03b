#include "core/LanguageCode.h"

const char* const kLanguageCodes[kLanguageCount] = {"cn", "en", "fr", "de", "es", "ar", "ja"};

int languageIndex(const std::string& code)
{
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == kLanguageCodes[i])
            return i;
    }
    return -1;
}

bool isLanguageCode(const std::string& code)
{
    return languageIndex(code) >= 0;
}

std::string languageCodeForDevice(gx::SystemLanguage language)
{
    switch (language) {
    case gx::SystemLanguage::CHINESE:
        return "cn";
    case gx::SystemLanguage::FRENCH:
        return "fr";
    case gx::SystemLanguage::GERMAN:
        return "de";
    case gx::SystemLanguage::SPANISH:
        return "es";
    case gx::SystemLanguage::JAPANESE:
        return "ja";
    case gx::SystemLanguage::ARABIC:
        return "ar";
    default:
        return "en";
    }
}
