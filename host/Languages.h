// The user's preferred languages, from the environment.
#pragma once

#include <string>
#include <vector>

namespace host {

// The preferred languages as language tags ("pt-BR", "zh-CN", "en"), most
// wanted first: the entries of LANGUAGE (a colon-separated list), then the
// locale of messages, which is LC_ALL, LC_MESSAGES or LANG, the first that is
// set and not empty. As with gettext, LANGUAGE is not consulted while that
// locale is "C" or "POSIX"; those stand for "en". Entries that are not locale
// names are skipped and repeats dropped; the list is never empty ("en").
std::vector<std::string> preferredLanguages();

// One locale name ("pt_BR.UTF-8", "sr_RS@latin", "de") as a language tag
// ("pt-BR", "sr-RS", "de"): the codeset and the modifier are dropped, "_"
// becomes "-", the language is lower-cased and a region upper-cased. "C" and
// "POSIX" give "en". Empty when the name is not a locale name: the language
// must be 2 or 3 letters, every further part 1 to 8 letters or digits.
std::string languageTagFromLocale(const std::string& locale);

}  // namespace host
