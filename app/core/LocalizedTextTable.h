// The shared interface texts: kTextCount texts in the seven interface
// languages, looked up by text number and language code. The table and the
// texts' names (core/TextIds.h) are compiled from
// resources/texts/interface.txt; numbers that no screen shows hold empty
// texts.
#pragma once

#include <string>

#include "core/TextIds.h"

class LocalizedTextTable {
public:
    // The text of `id` in the language. A language that is none of the seven
    // reads as English (one log line per such code); an id outside 0 to
    // kTextCount - 1 reads as the empty text (one log line).
    static const std::string& text(TextId id, const std::string& language);
};
