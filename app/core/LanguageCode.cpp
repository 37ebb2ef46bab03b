#include "core/LanguageCode.h"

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
