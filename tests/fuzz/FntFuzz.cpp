// Bitmap-font description files (text and binary forms) from outside: the
// parser must refuse or accept any bytes without reading or writing out of
// bounds. libFuzzer's entry point; the text tests replay it over a corpus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/FontFNT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* configuration = new gx::BMFontConfiguration();
    if (configuration->initWithData(std::string(reinterpret_cast<const char*>(data), size), "/fuzz/fonts/font.fnt")) {
        // Everything parsed is within reach.
        size_t total = configuration->getAtlasName().size() + configuration->getKerningDictionary().size();
        for (const auto& entry : configuration->getFontDefDictionary())
            total += static_cast<size_t>(entry.second.xAdvance != 0);
        (void)total;
    }
    configuration->release();
    return 0;
}
