#include "core/HostSettings.h"

#include <cstdlib>

#include <unistd.h>

#include "foundation/Log.h"
#include "platform/FileUtils.h"

namespace {

const char* const kPackageFile = "HostSettings.plist";
const char* const kOverrideVariable = "GX_HOST_SETTINGS";
const char* const kStorePagesKey = "storePageAddresses";
const char* const kOtherAppsKey = "otherApps";

enum class Kind { ContentServer, Address, MailRecipient, Text };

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
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return !text.empty();
}

std::string lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal numbers.
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int parts = 0;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(part.c_str()) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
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
        if (address.getType() != gx::Value::Type::STRING || !HostSettings::isAllowedAddress(address.asString())) {
            gx::log("HostSettings: %s \"%s\" in %s is not an https address", key.c_str(), region.c_str(),
                    file.c_str());
            return false;
        }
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
        const std::string name = std::string(kOtherAppsKey) + " " + std::to_string(apps.size() + 1);
        if (entry.getType() != gx::Value::Type::MAP) {
            gx::log("HostSettings: %s in %s is not a dictionary", name.c_str(), file.c_str());
            return false;
        }
        const gx::ValueMap& fields = entry.asValueMap();
        HostSettings::OtherApp app;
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
        if (pages == fields.end() || !readStorePages(pages->second, name + " storePages", file, app.storePages)) {
            if (pages == fields.end())
                gx::log("HostSettings: %s in %s has no storePages", name.c_str(), file.c_str());
            return false;
        }
        apps.push_back(app);
    }
    return true;
}

// Applies one file's keys to the settings.
void apply(const gx::ValueMap& values, const std::string& file, HostSettings& settings)
{
    for (const auto& [key, value] : values) {
        if (key == kStorePagesKey) {
            std::map<std::string, std::string> pages;
            if (readStorePages(value, key, file, pages))
                settings.storePageAddresses = pages;
            continue;
        }
        if (key == kOtherAppsKey) {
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
        if (!setting) {
            gx::log("HostSettings: unknown key %s in %s", key.c_str(), file.c_str());
            continue;
        }
        if (value.getType() != gx::Value::Type::STRING) {
            gx::log("HostSettings: %s in %s is not a string", key.c_str(), file.c_str());
            continue;
        }
        std::string text = value.asString();
        const bool ok = setting->kind == Kind::Text || (setting->kind == Kind::MailRecipient
                                                            ? HostSettings::isAllowedMailRecipient(text)
                                                            : HostSettings::isAllowedAddress(text));
        if (!ok) {
            gx::log("HostSettings: %s in %s is not %s", key.c_str(), file.c_str(),
                    setting->kind == Kind::MailRecipient ? "a mail address" : "an https address");
            continue;
        }
        if (setting->kind == Kind::ContentServer && text.back() != '/')
            text += '/';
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
    if (packagePath.empty())
        gx::log("HostSettings: %s is not in the package", kPackageFile);
    else
        applyFile(packagePath, settings);
    if (!overridePath.empty())
        applyFile(overridePath, settings);
    return settings;
}

const HostSettings& HostSettings::shared()
{
    static const HostSettings settings = [] {
        const std::string package = gx::FileUtils::getInstance()->fullPathForFilename(kPackageFile);
        std::string override;
        if (const char* named = std::getenv(kOverrideVariable); named && *named) {
            override = named;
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
    if (language == "cn" || language == "fr" || language == "de" || language == "es" || language == "ar")
        return language;
    if (language == "ja")
        return "jp";
    return "us";
}

std::string HostSettings::storePageAddress(const std::string& language) const
{
    return pageOfRegion(storePageAddresses, language);
}

std::string HostSettings::pageOfRegion(const std::map<std::string, std::string>& pages, const std::string& language)
{
    const auto found = pages.find(storeRegion(language));
    return found == pages.end() ? std::string() : found->second;
}

bool HostSettings::isAllowedAddress(const std::string& address)
{
    if (!printableWithoutSpaces(address))
        return false;
    const size_t separator = address.find("://");
    if (separator == std::string::npos)
        return false;
    const std::string scheme = lower(address.substr(0, separator));
    const size_t hostStart = separator + 3;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string authority = address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos
                                                                                          : hostEnd - hostStart);
    // No user names: what stands before "@" would read as the host to a
    // person and not to a client.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty())
        return false;
    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost(lower(host));
}

bool HostSettings::isAllowedMailRecipient(const std::string& recipient)
{
    if (!printableWithoutSpaces(recipient) || recipient.find_first_of("\"'<>()[]\\,;:?&#%/") != std::string::npos)
        return false;
    const size_t at = recipient.find('@');
    return at != std::string::npos && at > 0 && at + 1 < recipient.size() &&
           recipient.find('@', at + 1) == std::string::npos;
}
