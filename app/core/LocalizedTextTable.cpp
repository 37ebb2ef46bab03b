/*
 * Answers text lookups from strings copied out of the compiled-in data on first use and kept from
 * then on, so that the references handed out stay valid while the process runs.
 */
#include "core/LocalizedTextTable.h"

#include <array>
#include <mutex>
#include <set>
#include <vector>

#include "core/InterfaceLanguages.h"
#include "foundation/Log.h"

// Made by the build from the texts' source, in the order of kLanguageCodes.
extern const char* const kLocalizedTextData[kTextCount][kLanguageCount];

namespace {

using Row = std::array<std::string, kLanguageCount>;

const std::vector<Row>& table()
{
    // The language makes this initialisation run once, even when several threads ask first
    // together.
    static const std::vector<Row> rows = [] {
        std::vector<Row> built(kTextCount);
        for (int n = 0; n < kTextCount; ++n) {
            for (int l = 0; l < kLanguageCount; ++l)
                built[n][l] = kLocalizedTextData[n][l];
        }
        return built;
    }();
    return rows;
}

// Logs the first lookup of each bad language code or text number.
void reportOnce(const std::string& what)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert gives true only for a message that is new to the set, so repeated lookups add no
    // lines.
    if (reported.insert(what).second)
        gx::log("LocalizedTextTable: %s", what.c_str());
}

}  // namespace

const std::string& LocalizedTextTable::text(TextId id, const std::string& language)
{
    // Static because a reference to it is returned.
    static const std::string empty;
    if (id < 0 || id >= kTextCount) {
        reportOnce("there is no text " + std::to_string(id));
        return empty;
    }
    int index = languageIndex(language);
    if (index < 0) {
        reportOnce("\"" + language + "\" is not an interface language; English is shown");
        index = languageIndex("en");
    }
    return table()[id][index];
}
