// The seven interface languages: their codes, in their order. Header only and
// free of the engine, so that the tools that make the application's content
// (lesson data, texts, art) read the same list.
#pragma once

#include <string>

// Chinese, English, French, German, Spanish, Arabic, Japanese. A code keys
// the interface texts, starts the names of the sprite sheets of every
// language but Chinese and ends the language-specific keys of "config.plist".
constexpr int kLanguageCount = 7;
inline constexpr const char* kLanguageCodes[kLanguageCount] = {"cn", "en", "fr", "de", "es", "ar", "ja"};

// The position of the code in kLanguageCodes; -1 when it is none of the seven.
inline int languageIndex(const std::string& code)
{
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == kLanguageCodes[i])
            return i;
    }
    return -1;
}

inline bool isLanguageCode(const std::string& code)
{
    return languageIndex(code) >= 0;
}
