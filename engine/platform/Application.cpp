/*
 * Ties the running application to the engine: the object registers itself as the shared instance
 * and as the frame driver, and run() lets the delegate launch before it starts the main loop. The
 * rest answers questions about the device by asking the host layer: language, kind of device,
 * version and opening addresses. Both language queries start from the user's first preferred
 * language and reduce it with languageCodeOf. The shared instance and the language code buffer are
 * process-wide state with no locking here.
 */
#include "platform/Application.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/ReleasePool.h"
#include "foundation/ScriptBridge.h"
#include "host/DeviceProfile.h"
#include "host/Languages.h"
#include "host/OpenURL.h"
#include "host/Paths.h"
#include "host/PropertyList.h"
#include "platform/GXDirectorCaller.h"

namespace gx {

namespace {

Application* s_sharedApplication = nullptr;

// The code of getCurrentLanguageCode: language codes have two or three
// letters.
char s_languageCode[4] = {0};

struct LanguageEntry {
    const char* code;
    SystemLanguage language;
};

// Compared in this order; the first exact match wins.
const LanguageEntry kLanguages[] = {
    {"zh", SystemLanguage::CHINESE},    {"en", SystemLanguage::ENGLISH},   {"fr", SystemLanguage::FRENCH},
    {"it", SystemLanguage::ITALIAN},    {"de", SystemLanguage::GERMAN},    {"es", SystemLanguage::SPANISH},
    {"nl", SystemLanguage::DUTCH},      {"ru", SystemLanguage::RUSSIAN},   {"ko", SystemLanguage::KOREAN},
    {"ja", SystemLanguage::JAPANESE},   {"hu", SystemLanguage::HUNGARIAN}, {"pt", SystemLanguage::PORTUGUESE},
    {"ar", SystemLanguage::ARABIC},     {"nb", SystemLanguage::NORWEGIAN}, {"pl", SystemLanguage::POLISH},
    {"tr", SystemLanguage::TURKISH},    {"uk", SystemLanguage::UKRAINIAN}, {"ro", SystemLanguage::ROMANIAN},
    {"bg", SystemLanguage::BULGARIAN},
};

// The language code of the user's first preferred language.
std::string currentLanguageCode()
{
    const std::vector<std::string> languages = host::preferredLanguages();
    return Application::languageCodeOf(languages.empty() ? std::string("en") : languages.front());
}

}  // namespace

ApplicationProtocol::~ApplicationProtocol()
{
    // Runs after ~Application, so the shared pointer and the frame driver no longer refer to this
    // object here.
    ScriptBridgeRegistry::destroyInstance();
    ReleasePoolStack::destroyInstance();
}

Application::Application()
{
    // The derived delegate is not constructed yet at this point, so its overrides cannot be
    // reached through the pointer until construction ends.
    s_sharedApplication = this;
    setFrameDriver(this);
}

Application::~Application()
{
    // A later application may have taken over the registration, and it must keep it: with A built
    // before B, destroying A leaves B registered, while destroying B leaves null, not A.
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
    if (getFrameDriver() == this)
        setFrameDriver(nullptr);
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

int Application::run()
{
    if (applicationDidFinishLaunching()) {
        if (GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller())
            caller->startMainLoop();
    }
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    if (GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller())
        caller->setAnimationInterval(static_cast<double>(interval));
}

void Application::setAnimationInterval(float interval, SetIntervalReason /*reason*/)
{
    // Goes through the virtual one-argument overload, so a delegate that overrides that one also
    // receives these calls.
    setAnimationInterval(interval);
}

std::string Application::languageCodeOf(const std::string& identifier)
{
    std::string code;
    for (char c : identifier) {
        // "pt_BR.UTF-8" stops at "_" and gives "pt"; an identifier that starts with a separator
        // gives an empty code.
        if (c == '-' || c == '_' || c == '.' || c == '@')
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

SystemLanguage Application::languageFromIdentifier(const std::string& identifier)
{
    const std::string code = languageCodeOf(identifier);
    // "no" is not in the table and gives ENGLISH; only "nb" gives NORWEGIAN.
    for (const LanguageEntry& entry : kLanguages) {
        if (code == entry.code)
            return entry.language;
    }
    return SystemLanguage::ENGLISH;
}

SystemLanguage Application::getCurrentLanguage()
{
    const std::vector<std::string> languages = host::preferredLanguages();
    return languageFromIdentifier(languages.empty() ? std::string("en") : languages.front());
}

const char* Application::getCurrentLanguageCode()
{
    const std::string code = currentLanguageCode();
    std::memset(s_languageCode, 0, sizeof s_languageCode);
    // Copies at most three characters, so the zeroed fourth byte always ends the string; a longer
    // code is cut.
    std::strncpy(s_languageCode, code.c_str(), sizeof s_languageCode - 1);
    return s_languageCode;
}

TargetPlatform Application::getTargetPlatform()
{
    return host::currentDeviceProfile().idiom == host::Idiom::Pad ? TargetPlatform::IPAD : TargetPlatform::IPHONE;
}

std::string Application::getVersion()
{
    const std::string path = host::pathForResource("", "Info.plist");
    if (path.empty())
        return "";
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields no bytes and is caught by the empty check below.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    host::PlistNode root;
    if (bytes.empty() || !host::parsePropertyList(bytes.data(), bytes.size(), &root))
        return "";
    const host::PlistNode* version = root.find("CFBundleShortVersionString");
    if (!version || version->kind != host::PlistNode::Kind::String)
        return "";
    return version->text;
}

bool Application::openURL(const std::string& url)
{
    return host::openURL(url);
}

}  // namespace gx
