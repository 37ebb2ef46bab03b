#include "foundation/UserDefault.h"

#include "foundation/Base64.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/Utils.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/Preferences.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gx {

namespace {

UserDefault* s_userDefault = nullptr;
std::string s_legacyFilePath;

using host::PlistNode;
using Kind = host::PlistNode::Kind;

// ---- the legacy file ------------------------------------------------------------

// A failure of the legacy file is said once per process: not again at each
// write of the store, nor after destroyInstance (a director's reset). A
// forked child says it again in its own output.
class SaidOnce {
public:
    bool first()
    {
        const pid_t self = ::getpid();
        if (_by == self)
            return false;
        _by = self;
        return true;
    }

private:
    pid_t _by = 0;
};
SaidOnce s_unreadableSaid;
SaidOnce s_notSettingsSaid;
SaidOnce s_notUpdatedSaid;

void cannotReadLegacy(SaidOnce* said, const std::string& path, const char* reason)
{
    if (said->first())
        gx::log("UserDefault: cannot read the old settings file %s: %s; its values are not carried over", path.c_str(),
                reason);
}

// Reads a whole regular file; false with the reason in *error when it
// cannot. Anything else at the path (a folder, a pipe, a device) is refused
// without waiting: the open does not block on a pipe without a writer.
bool readWholeFile(const std::string& path, std::string* out, std::string* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
    } else {
        try {
            out->resize(static_cast<size_t>(st.st_size));
        } catch (const std::exception&) {
            *error = "file is too large";
        }
    }
    size_t done = 0;
    while (error->empty() && done < out->size()) {
        ssize_t n = ::read(fd, &(*out)[done], out->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *error = std::strerror(errno);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out->resize(done);
    return error->empty();
}

// The legacy file as last read: parsed once and kept while the file on disk
// stays the one read (or the one written back after a removal).
struct LegacyFile {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::unique_ptr<tinyxml2::XMLDocument> doc;  // null when it could not be read
};
LegacyFile s_legacy;

bool sameFile(const LegacyFile& file, const struct stat& st)
{
    return file.known && file.device == st.st_dev && file.inode == st.st_ino && file.size == st.st_size &&
           file.modified.tv_sec == st.st_mtim.tv_sec && file.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void rememberFile(LegacyFile* file, const struct stat& st)
{
    file->known = true;
    file->device = st.st_dev;
    file->inode = st.st_ino;
    file->size = st.st_size;
    file->modified = st.st_mtim;
}

// Deletes the legacy file once it holds no value.
void removeLegacyFile()
{
    std::remove(UserDefault::getLegacyFilePath().c_str());
    s_legacy = LegacyFile();
}

// The root element of the legacy file; null when the file is missing or
// cannot be read (which is said, and leaves the file as it is). The file is
// read and parsed only when it is not the one read before. An empty file
// holds no value and is deleted.
tinyxml2::XMLElement* legacyRoot()
{
    const std::string& path = UserDefault::getLegacyFilePath();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        s_legacy = LegacyFile();
        return nullptr;
    }
    if (!sameFile(s_legacy, st)) {
        s_legacy = LegacyFile();
        rememberFile(&s_legacy, st);
        std::string xml;
        std::string error;
        if (!readWholeFile(path, &xml, &error)) {
            cannotReadLegacy(&s_unreadableSaid, path, error.c_str());
            return nullptr;
        }
        if (xml.empty()) {
            removeLegacyFile();
            return nullptr;
        }
        auto doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        doc->Parse(xml.data(), xml.size());
        if (doc->Error() || doc->RootElement() == nullptr) {
            cannotReadLegacy(&s_notSettingsSaid, path, "not a settings file");
            return nullptr;
        }
        s_legacy.doc = std::move(doc);
    }
    return s_legacy.doc ? s_legacy.doc->RootElement() : nullptr;
}

// Finds the element of `key` in the legacy file; null when the file, the key
// or the element is missing. An empty root deletes the file.
tinyxml2::XMLElement* findLegacyNode(const char* key)
{
    if (key == nullptr) return nullptr;
    tinyxml2::XMLElement* root = legacyRoot();
    if (root == nullptr) return nullptr;
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (node == nullptr) {
        removeLegacyFile();
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement())
        if (std::strcmp(node->Name(), key) == 0) return node;
    return nullptr;
}

// Writes the legacy document back (replacing the file atomically, so the
// keys not yet migrated are never lost), or deletes the file once its root
// is empty.
void saveLegacy(tinyxml2::XMLDocument* doc)
{
    const std::string& path = UserDefault::getLegacyFilePath();
    if (doc->RootElement()->FirstChildElement() == nullptr) {
        removeLegacyFile();
        return;
    }
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    std::string error;
    struct stat st {};
    if (!host::writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1), 0600,
                                   &error)) {
        // Its elements stay, outranked by the store's values, and are
        // dropped at a later write of the store.
        if (s_notUpdatedSaid.first())
            gx::log("UserDefault: cannot update the old settings file: %s", error.c_str());
        s_legacy = LegacyFile();  // read it again next time
    } else if (::stat(path.c_str(), &st) == 0) {
        rememberFile(&s_legacy, st);
    }
}

// Removes an element that holds no value.
void deleteLegacyNode(tinyxml2::XMLElement* node)
{
    tinyxml2::XMLDocument* doc = node->GetDocument();
    node->Parent()->DeleteChild(node);
    saveLegacy(doc);
}

// Keys whose legacy element no longer holds their value: the store took a
// value for them in this process (set, or migrated). Their elements are
// never read again, also when the key is deleted from the store before the
// elements go.
std::set<std::string> s_superseded;

// The store's value wins over the legacy file's: the legacy file only ever
// loses elements, so a key in both has its newer value in the store (the
// store was written and the process ended before its element went). An
// element goes only once the store holds its key on disk: after each write
// of the store, every element whose key the written file holds, or whose key
// was superseded and since deleted, is removed, in one rewrite of the legacy
// file. A process killed between the two writes leaves an element that the
// store's value outranks.
void dropSettledLegacyElements(const std::vector<std::string>& written)
{
    tinyxml2::XMLElement* root = legacyRoot();
    if (root == nullptr) return;
    std::vector<tinyxml2::XMLElement*> settled;
    for (tinyxml2::XMLElement* node = root->FirstChildElement(); node != nullptr; node = node->NextSiblingElement())
        if (std::binary_search(written.begin(), written.end(), node->Name()) || s_superseded.count(node->Name()) > 0)
            settled.push_back(node);
    if (settled.empty()) return;
    for (tinyxml2::XMLElement* node : settled) root->DeleteChild(node);
    saveLegacy(root->GetDocument());
}

int doubleToInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

float doubleToFloat(double v)
{
    if (v > static_cast<double>(FLT_MAX)) return HUGE_VALF;
    if (v < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
    return static_cast<float>(v);
}

// ---- the stored objects' conversions ------------------------------------------------
//
// A stored number or string answers the number getters as the platform's
// numbers and strings do: a string "12abc" reads as the integer 12, "YES" or
// "true" as true, a real 3.7 as the integer 3.

bool isNumber(const PlistNode& n)
{
    return n.kind == Kind::Boolean || n.kind == Kind::Integer || n.kind == Kind::Real;
}

double numberAsDouble(const PlistNode& n)
{
    switch (n.kind) {
    case Kind::Boolean: return n.boolean ? 1.0 : 0.0;
    case Kind::Integer: return static_cast<double>(n.integer);
    case Kind::Real: return n.real;
    case Kind::String: return std::strtod(n.text.c_str(), nullptr);
    default: return 0.0;
    }
}

bool asBool(const PlistNode& n)
{
    switch (n.kind) {
    case Kind::Boolean: return n.boolean;
    case Kind::Integer: return n.integer != 0;
    case Kind::Real: return n.real != 0.0;
    case Kind::String: {
        // Spaces, a sign and leading zeros are skipped; then Y, y, T, t or a
        // digit 1 to 9 means true.
        const char* p = n.text.c_str();
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
        if (*p == '+' || *p == '-') ++p;
        while (*p == '0') ++p;
        return std::strchr("YyTt123456789", *p) != nullptr && *p != '\0';
    }
    default: return false;
    }
}

int asInt(const PlistNode& n)
{
    switch (n.kind) {
    case Kind::Integer:
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(n.integer)));
    case Kind::String: return utils::atoi(n.text.c_str());
    default: return doubleToInt(numberAsDouble(n));
    }
}

std::string numberAsString(const PlistNode& n)
{
    char buffer[64];
    switch (n.kind) {
    case Kind::Boolean: return n.boolean ? "1" : "0";
    case Kind::Integer: std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n.integer)); break;
    default:
        // The shortest form that reads back as the same number.
        std::snprintf(buffer, sizeof buffer, "%.15g", n.real);
        if (std::strtod(buffer, nullptr) != n.real) std::snprintf(buffer, sizeof buffer, "%.17g", n.real);
        break;
    }
    return buffer;
}

}  // namespace

// ---- singleton ------------------------------------------------------------------

UserDefault* UserDefault::getInstance()
{
    if (s_userDefault == nullptr) {
        s_legacyFilePath = host::cachesFolder() + "UserDefault.xml";
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    delete s_userDefault;
    s_userDefault = nullptr;
    s_legacy = LegacyFile();
    s_superseded.clear();
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeUserDefault(PurgeStage::Foundation, &UserDefault::destroyInstance);
}  // namespace

const std::string& UserDefault::getLegacyFilePath()
{
    return s_legacyFilePath;
}

UserDefault::UserDefault() : _store(&host::Preferences::standard())
{
    _store->setWrittenHandler(&dropSettledLegacyElements);
}

UserDefault::~UserDefault()
{
    _store->setWrittenHandler(nullptr);
}

// ---- getters ----------------------------------------------------------------------
//
// A key the store lacks, and that was not superseded, takes its value from
// the legacy file: the value is stored and the store is written; its element
// goes after that write (and stays when the write fails or a batch holds it
// back).

namespace {

struct Lookup {
    bool inStore = false;
    PlistNode stored;
    // The legacy text to migrate; null when the store answers.
    const char* legacyText = nullptr;
};

Lookup lookUp(host::Preferences* store, const char* key)
{
    Lookup found;
    tinyxml2::XMLElement* node = findLegacyNode(key);
    if (node != nullptr && node->GetText() == nullptr) {
        deleteLegacyNode(node);
        node = nullptr;
    }
    found.inStore = store->get(key, &found.stored);
    if (node != nullptr && !found.inStore && s_superseded.count(key) == 0) found.legacyText = node->GetText();
    return found;
}

// The legacy element (and its text) may be gone when this returns.
void migrate(host::Preferences* store, const char* key, PlistNode value)
{
    s_superseded.insert(key);
    store->set(key, std::move(value));
    store->synchronize();
}

bool answersNumber(const Lookup& found)
{
    return found.inStore && (isNumber(found.stored) || found.stored.kind == Kind::String);
}

}  // namespace

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, "");
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        bool value = std::strcmp(found.legacyText, "true") == 0;
        migrate(_store, key, PlistNode::makeBoolean(value));
        return value;
    }
    return answersNumber(found) ? asBool(found.stored) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        int value = utils::atoi(found.legacyText);
        migrate(_store, key, PlistNode::makeInteger(value));
        return value;
    }
    return answersNumber(found) ? asInt(found.stored) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        float value = doubleToFloat(std::strtod(found.legacyText, nullptr));
        migrate(_store, key, PlistNode::makeReal(value));
        return value;
    }
    return answersNumber(found) ? doubleToFloat(numberAsDouble(found.stored)) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        double value = std::strtod(found.legacyText, nullptr);
        migrate(_store, key, PlistNode::makeReal(value));
        return value;
    }
    return answersNumber(found) ? numberAsDouble(found.stored) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        std::string value = found.legacyText;
        migrate(_store, key, PlistNode::makeString(value));
        return value;
    }
    if (!found.inStore) return defaultValue;
    if (found.stored.kind == Kind::String) return found.stored.text;
    if (isNumber(found.stored)) return numberAsString(found.stored);
    return defaultValue;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    if (key == nullptr) return defaultValue;
    Lookup found = lookUp(_store, key);
    if (found.legacyText != nullptr) {
        unsigned char* decoded = nullptr;
        std::int64_t length = base64Decode(reinterpret_cast<const unsigned char*>(found.legacyText),
                                           static_cast<std::int64_t>(std::strlen(found.legacyText)), &decoded);
        if (decoded != nullptr) {
            Data value;
            value.fastSet(decoded, length);
            migrate(_store, key, PlistNode::makeData(decoded, static_cast<size_t>(length)));
            return value;
        }
        // Undecodable: the element stays and the store answers.
    }
    if (!found.inStore || found.stored.kind != Kind::Data) return defaultValue;
    Data value;
    value.copy(found.stored.data.data(), static_cast<std::int64_t>(found.stored.data.size()));
    return value;
}

// ---- setters ----------------------------------------------------------------------
//
// The new value wins over a legacy element of the key, which goes once the
// store holds the value on disk.

namespace {

void put(host::Preferences* store, const char* key, PlistNode value)
{
    if (findLegacyNode(key) != nullptr) s_superseded.insert(key);
    store->set(key, std::move(value));
}

}  // namespace

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (key != nullptr) put(_store, key, PlistNode::makeBoolean(value));
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (key != nullptr) put(_store, key, PlistNode::makeInteger(value));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    if (key != nullptr) put(_store, key, PlistNode::makeReal(value));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    if (key != nullptr) put(_store, key, PlistNode::makeReal(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (key != nullptr) put(_store, key, PlistNode::makeString(value));
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    if (key != nullptr)
        put(_store, key, PlistNode::makeData(value.getBytes(), static_cast<size_t>(value.getSize())));
}

void UserDefault::flush()
{
    _store->synchronize();
}

void UserDefault::beginBatch()
{
    _store->beginBatch();
}

void UserDefault::endBatch()
{
    _store->endBatch();
}

void UserDefault::deleteValueForKey(const char* key)
{
    if (key == nullptr) return;
    _store->remove(key);
    flush();
}

}  // namespace gx
