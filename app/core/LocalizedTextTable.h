// The shared interface texts: 73 texts in the seven interface languages,
// looked up by text number and language code. The table is compiled from
// resources/texts/interface.txt; numbers that no screen shows hold empty
// texts.
#pragma once

#include <string>

using TextId = int;

class LocalizedTextTable {
public:
    static constexpr int kTextCount = 73;

    // The text of `id` in the language. A language that is none of the seven
    // reads as English (one log line per such code); an id outside 0 to 72
    // reads as the empty text (one log line).
    static const std::string& text(TextId id, const std::string& language);
};
