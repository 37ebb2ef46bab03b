/*
 * Fills the host settings from a property list in the package and then from an optional second
 * file named by an environment variable, so the second wins key by key. Each value is checked for
 * its type and, by its kind, for its form before it is stored; a refused one is logged and leaves
 * the earlier value in place. shared() does this once for the process, and the lookups then choose
 * a server or a store page by language.
 */
#include "core/HostSettings.h"

#include <cstdlib>

#include <unistd.h>

#include "core/InterfaceLanguages.h"
#include "foundation/Log.h"
#include "host/HttpSession.h"
#include "platform/FileUtils.h"

namespace {

const char* const kPackageFile = "HostSettings.plist";
const char* const kOverrideVariable = "GX_HOST_SETTINGS";
const char* const kStorePagesKey = "storePageAddresses";
const char* const kOtherAppsKey = "otherApps";

// The store region of each interface language.
constexpr PerLanguage<const char*> kStoreRegions = perLanguage<const char*>({
    {"cn", "cn"},
    {"en", "us"},
    {"fr", "fr"},
    {"de", "de"},
    {"es", "es"},
    {"ar", "ar"},
    {"ja", "jp"},
});

// Decides the check a text goes through. ContentServer and Address need an allowed address, and
// ContentServer also gets a closing slash; MailRecipient has its own test; Text is taken as it is,
// even empty.
enum class Kind { ContentServer, Address, MailRecipient, Text };

// Ties a key of the file to the string member it fills, so one loop serves all plain text
// settings. A new one needs a member in HostSettings and a row in the table below.
struct Setting {
    const char* key;
    std::string HostSettings::*field;
    Kind kind;
};

const Setting kSettings[] = {
    {"contentServerChinese", &HostSettings::contentServerChinese, Kind::ContentServer},
    {"contentServerOther", &HostSettings::contentServerOther, Kind::ContentServer},
    {"newsPageAddress", &HostSettings::newsPageAddress, Kind::Address},
    {"questionMailRecipient", &HostSettings::questionMailRecipient, Kind::MailRecipient},
    {"reviewPageAddress", &HostSettings::reviewPageAddress, Kind::Address},
    {"productsPageTitle", &HostSettings::productsPageTitle, Kind::Text},
    {"productsPageAddress", &HostSettings::productsPageAddress, Kind::Address},
};

bool printableWithoutSpaces(const std::string& text)
{
    for (unsigned char c : text) {
        // Lets through the bytes 0x21 to 0x7E, which shuts out control characters, the space, DEL
        // and the bytes of non-ASCII UTF-8.
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return !text.empty();
}

// Reads a dictionary of store pages by region; false, with one log line,
// when it is not one or one of its addresses is refused.
bool readStorePages(const gx::Value& value, const std::string& key, const std::string& file,
                    std::map<std::string, std::string>& pages)
{
    if (value.getType() != gx::Value::Type::MAP) {
        gx::log("HostSettings: %s in %s is not a dictionary", key.c_str(), file.c_str());
        return false;
    }
    for (const auto& [region, address] : value.asValueMap()) {
        // The type is tested first, so a number or a nested dictionary is refused before its text
        // is looked at.
        if (address.getType() != gx::Value::Type::STRING || !host::HttpSession::isAllowedAddress(address.asString())) {
            gx::log("HostSettings: %s \"%s\" in %s is not an https address", key.c_str(), region.c_str(),
                    file.c_str());
            return false;
        }
        // Pages read before a refused one stay in the map, so the caller has to drop the map when
        // the result is false.
        pages[region] = address.asString();
    }
    return true;
}

// Reads the maker's other apps: an array of dictionaries of a "title", a
// "description" and "storePages". False, with one log line, when one of
// them is not so.
bool readOtherApps(const gx::Value& value, const std::string& file, std::vector<HostSettings::OtherApp>& apps)
{
    if (value.getType() != gx::Value::Type::VECTOR) {
        gx::log("HostSettings: %s in %s is not an array", kOtherAppsKey, file.c_str());
        return false;
    }
    for (const gx::Value& entry : value.asValueVector()) {
        // Names the entry for the log, counting from 1. Each accepted entry has been appended, so
        // with two in the list the next is "otherApps 3".
        const std::string name = std::string(kOtherAppsKey) + " " + std::to_string(apps.size() + 1);
        if (entry.getType() != gx::Value::Type::MAP) {
            gx::log("HostSettings: %s in %s is not a dictionary", name.c_str(), file.c_str());
            return false;
        }
        const gx::ValueMap& fields = entry.asValueMap();
        HostSettings::OtherApp app;
        // Pairs each required key with the member it fills. Both must be present as strings,
        // though an empty string passes.
        for (const auto& [field, text] : {std::pair<const char*, std::string*>{"title", &app.title},
                                          std::pair<const char*, std::string*>{"description", &app.description}}) {
            const auto found = fields.find(field);
            if (found == fields.end() || found->second.getType() != gx::Value::Type::STRING) {
                gx::log("HostSettings: %s in %s has no %s", name.c_str(), file.c_str(), field);
                return false;
            }
            *text = found->second.asString();
        }
        const auto pages = fields.find("storePages");
        // readStorePages logs its own reason, so only a missing key is logged here.
        if (pages == fields.end() || !readStorePages(pages->second, name + " storePages", file, app.storePages)) {
            if (pages == fields.end())
                gx::log("HostSettings: %s in %s has no storePages", name.c_str(), file.c_str());
            return false;
        }
        // Reached only by a complete entry. One bad entry fails the whole list, and the caller
        // then keeps the list it had.
        apps.push_back(app);
    }
    return true;
}

// Applies one file's keys to the settings.
void apply(const gx::ValueMap& values, const std::string& file, HostSettings& settings)
{
    for (const auto& [key, value] : values) {
        if (key == kStorePagesKey) {
            // Read into a local map first, so a refused page leaves the earlier map untouched. A
            // good map replaces the earlier one whole: if the package lists "cn" and "us" and the
            // second file only "us", "cn" is gone.
            std::map<std::string, std::string> pages;
            if (readStorePages(value, key, file, pages))
                settings.storePageAddresses = pages;
            continue;
        }
        if (key == kOtherAppsKey) {
            // As with the store pages, the list is replaced as a whole or not at all.
            std::vector<HostSettings::OtherApp> apps;
            if (readOtherApps(value, file, apps))
                settings.otherApps = apps;
            continue;
        }

        const Setting* setting = nullptr;
        for (const Setting& each : kSettings) {
            if (key == each.key)
                setting = &each;
        }
        // An unknown key is logged and skipped, so a misspelt name shows in the log and the
        // remaining keys still apply.
        if (!setting) {
            gx::log("HostSettings: unknown key %s in %s", key.c_str(), file.c_str());
            continue;
        }
        if (value.getType() != gx::Value::Type::STRING) {
            gx::log("HostSettings: %s in %s is not a string", key.c_str(), file.c_str());
            continue;
        }
        std::string text = value.asString();
        // Text skips the checks; a mail recipient goes to its own test and both address kinds to
        // the session's.
        const bool ok = setting->kind == Kind::Text ||
                        (setting->kind == Kind::MailRecipient ? HostSettings::isAllowedMailRecipient(text)
                                                              : host::HttpSession::isAllowedAddress(text));
        if (!ok) {
            gx::log("HostSettings: %s in %s is not %s", key.c_str(), file.c_str(),
                    setting->kind == Kind::MailRecipient ? "a mail address" : "an https address");
            continue;
        }
        // With the closing slash a file name can be appended directly: a server ending in "/files"
        // is stored as "/files/".
        if (setting->kind == Kind::ContentServer && text.back() != '/')
            text += '/';
        // Writes through the member pointer of the matching row, replacing what an earlier file
        // set.
        settings.*(setting->field) = text;
    }
}

void applyFile(const std::string& path, HostSettings& settings)
{
    const gx::ValueMap values = gx::FileUtils::getInstance()->getValueMapFromFile(path);
    // A file that cannot be read or parsed has been named by the file layer.
    if (values.empty())
        return;
    apply(values, path, settings);
}

}  // namespace

HostSettings HostSettings::load(const std::string& packagePath, const std::string& overridePath)
{
    HostSettings settings;
    // A missing package file is not fatal: the members keep their initial values and the second
    // file can still fill them.
    if (packagePath.empty())
        gx::log("HostSettings: %s is not in the package", kPackageFile);
    else
        applyFile(packagePath, settings);
    // Applied last so that its values win; keys it lacks keep what the package gave.
    if (!overridePath.empty())
        applyFile(overridePath, settings);
    return settings;
}

const HostSettings& HostSettings::shared()
{
    // The function runs at the first call only, so later changes to the variable or to either file
    // have no effect in this process.
    static const HostSettings settings = [] {
        const std::string package = gx::FileUtils::getInstance()->fullPathForFilename(kPackageFile);
        std::string override;
        // An unset and an empty variable both mean that there is no second file.
        if (const char* named = std::getenv(kOverrideVariable); named && *named) {
            override = named;
            // A relative name is taken from the working directory: "test.plist" in "/work" becomes
            // "/work/test.plist". When getcwd fails the name stays relative.
            if (override[0] != '/') {
                char folder[4096];
                if (::getcwd(folder, sizeof folder))
                    override = std::string(folder) + "/" + override;
            }
        }
        return load(package, override);
    }();
    return settings;
}

const std::string& HostSettings::contentServer(bool isNotChinese) const
{
    return isNotChinese ? contentServerOther : contentServerChinese;
}

std::string HostSettings::storeRegion(const std::string& language)
{
    // The region is not always the language code: "en" maps to "us" and "ja" to "jp".
    return valueForLanguage(kStoreRegions, language, "en");
}

std::string HostSettings::storePageAddress(const std::string& language) const
{
    return pageOfRegion(storePageAddresses, language);
}

std::string HostSettings::pageOfRegion(const std::map<std::string, std::string>& pages, const std::string& language)
{
    const auto found = pages.find(storeRegion(language));
    // A region without a page gives an empty string, not the page of another region, so callers
    // have to expect one.
    return found == pages.end() ? std::string() : found->second;
}

bool HostSettings::isAllowedMailRecipient(const std::string& recipient)
{
    // Several of these characters separate addresses in a mail header or fields in a mailto link,
    // so the recipient has to be one bare address without a display name.
    if (!printableWithoutSpaces(recipient) || recipient.find_first_of("\"'<>()[]\\,;:?&#%/") != std::string::npos)
        return false;
    const size_t at = recipient.find('@');
    // Asks for exactly one "@" with something on both sides: "a@b" passes, while "@b", "a@" and
    // "a@b@c" fail. The domain needs no dot.
    return at != std::string::npos && at > 0 && at + 1 < recipient.size() &&
           recipient.find('@', at + 1) == std::string::npos;
}
