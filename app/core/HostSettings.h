// The addresses the application needs whose values are settings: the content
// servers, the news page, the question-mail recipient, the store's review
// page, the store pages per region and the maker's other apps. They come from "HostSettings.plist"
// in the package; the property list that GX_HOST_SETTINGS names (how
// ./run.sh points the content servers at its local server) replaces the keys
// it holds. An address must be one a transfer may reach
// (host::HttpSession::isAllowedAddress: https, or http on this machine); a
// value that is not is refused with one log line and the package's value (or
// nothing) stays.
#pragma once

#include <map>
#include <string>
#include <vector>

struct HostSettings {
    std::string contentServerChinese;  // base address, ends with "/"
    std::string contentServerOther;    // base address, ends with "/"
    std::string newsPageAddress;
    std::string questionMailRecipient;
    std::string reviewPageAddress;
    // Region ("cn", "fr", "de", "es", "ar", "jp", "us") to store page.
    std::map<std::string, std::string> storePageAddresses;

    // One of the maker's other apps: its title and description in Chinese
    // (the other interfaces show the first two apps with their own texts)
    // and its store page per region.
    struct OtherApp {
        std::string title;
        std::string description;
        std::map<std::string, std::string> storePages;
    };
    std::vector<OtherApp> otherApps;
    // The maker's page of all its products, and the Chinese title of the row
    // that leads there.
    std::string productsPageTitle;
    std::string productsPageAddress;

    // The settings of this process, read on first use.
    static const HostSettings& shared();
    // Reads the package's file and, when `overridePath` is not empty, the
    // file whose keys replace them. A file that cannot be read, or a key with
    // a value of the wrong kind, is logged once and left out.
    static HostSettings load(const std::string& packagePath, const std::string& overridePath);

    // The content server for the interface: the Chinese one while the
    // language is Chinese, the other one otherwise.
    const std::string& contentServer(bool isNotChinese) const;
    // The store page of the region of an interface language; empty when the
    // settings have none.
    std::string storePageAddress(const std::string& language) const;
    // The page of the interface language's store region among `pages`;
    // empty when there is none.
    static std::string pageOfRegion(const std::map<std::string, std::string>& pages, const std::string& language);

    // The store region of an interface language: "cn", "fr", "de", "es",
    // "ar" for those, "jp" for "ja", "us" for any other.
    static std::string storeRegion(const std::string& language);
    // A mail address: one "@" between a local part and a domain, printable
    // ASCII with none of the characters that would change a mailto address.
    static bool isAllowedMailRecipient(const std::string& recipient);
};
