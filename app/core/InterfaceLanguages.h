// The seven interface languages: their codes, in their order, and the tables
// that hold one value per language. Header only and free of the engine, so
// that the tools that make the application's content (lesson data, texts,
// art) read the same list.
#pragma once

#include <array>
#include <cstddef>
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

// A table of one value per interface language, at the position of its code
// in kLanguageCodes. Declare it constexpr and make it with perLanguage from
// the pairs of a code and its value: a table that lacks a language, has one
// too many or names them in another order then does not compile.
template <class T>
using PerLanguage = std::array<T, kLanguageCount>;

template <class T>
struct LanguageValue {
    const char* code;
    T value;
};

namespace interface_languages {

constexpr bool sameCode(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Not constexpr on purpose: a table whose codes are not kLanguageCodes, in
// their order, reaches it while it is made at compile time, which stops the
// build there.
inline void codesNotInTheOrderOfTheLanguages()
{}

}  // namespace interface_languages

template <class T, std::size_t N>
constexpr PerLanguage<T> perLanguage(const LanguageValue<T> (&values)[N])
{
    static_assert(N == kLanguageCount, "a table per language holds one value for each of the interface languages");
    PerLanguage<T> table{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!interface_languages::sameCode(values[i].code, kLanguageCodes[i]))
            interface_languages::codesNotInTheOrderOfTheLanguages();
        table[i] = values[i].value;
    }
    return table;
}

// The value of the language `code` in `table`, or that of `fallback` (one of
// the seven codes) when `code` is none of them.
template <class T>
const T& valueForLanguage(const PerLanguage<T>& table, const std::string& code, const char* fallback)
{
    const int index = languageIndex(code);
    return table.at(static_cast<std::size_t>(index >= 0 ? index : languageIndex(fallback)));
}
