// A table per interface language, compiled on its own by the tests: complete
// and in the languages' order it compiles; a table that lacks a language
// (GX_TABLE_LACKS_A_LANGUAGE) or names them in another order
// (GX_TABLE_OUT_OF_ORDER) must stop the build.
#include "core/InterfaceLanguages.h"

namespace per_language_table {

constexpr PerLanguage<const char*> kGreetings = perLanguage<const char*>({
    {"cn", "你好"}, {"en", "Hello"}, {"fr", "Salut"}, {"de", "Hallo"}, {"es", "Hola"},
#if defined(GX_TABLE_LACKS_A_LANGUAGE)
        {"ar", "مرحبا"},
#elif defined(GX_TABLE_OUT_OF_ORDER)
        {"ja", "こんにちは"}, {"ar", "مرحبا"},
#else
        {"ar", "مرحبا"}, {"ja", "こんにちは"},
#endif
});
static_assert(kGreetings[1][0] == 'H' && kGreetings[4][2] == 'l', "each value stands at its language's place");

}  // namespace per_language_table
