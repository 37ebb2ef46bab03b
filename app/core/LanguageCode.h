// The seven interface languages and the choice of one for the device.
#pragma once

#include <string>

#include "platform/Application.h"

// The interface language codes, in their order: Chinese, English, French,
// German, Spanish, Arabic, Japanese. A code keys the interface texts, starts
// the names of the sprite sheets of every language but Chinese and ends the
// language-specific keys of "config.plist".
constexpr int kLanguageCount = 7;
extern const char* const kLanguageCodes[kLanguageCount];

// The position of the code in kLanguageCodes; -1 when it is none of the seven.
int languageIndex(const std::string& code);
bool isLanguageCode(const std::string& code);

// The interface language for a device language: Chinese "cn", French "fr",
// German "de", Spanish "es", Japanese "ja", Arabic "ar", and "en" for every
// other language.
std::string languageCodeForDevice(gx::SystemLanguage language);
