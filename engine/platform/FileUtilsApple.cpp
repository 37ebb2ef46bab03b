/*
 * Bridges the engine's Value containers and the host's property-list trees, and answers the
 * package lookups and directory operations that depend on the platform. A read goes from
 * getContents through parse into a PlistNode tree, which toValue turns into Values once the root's
 * kind has been checked. A write goes the other way, with toNode building the tree and the host
 * storing it. Maps are compacted before they are written and vectors are not, so the same NONE
 * element can be dropped by one writer and fail the other.
 */
#include "platform/FileUtilsApple.h"

#include "foundation/Log.h"
#include "host/Paths.h"
#include "host/PropertyList.h"

#include <cstdio>

#include <ftw.h>

namespace gx {

namespace {

// ---- property-list tree to values ------------------------------------------

Value toValue(const host::PlistNode& node)
{
    using Kind = host::PlistNode::Kind;
    switch (node.kind) {
    case Kind::String:
        return Value(node.text);
    case Kind::Boolean:
        return Value(node.boolean);
    case Kind::Real:
        // The encodings do not keep a float apart from a double.
        return Value(node.real);
    // Going through unsigned types makes the narrowing wrap instead of clamp: 3000000000 comes out
    // as -1294967296, and 4294967297 as 1.
    case Kind::Integer:
        // The low 32 bits, as a 32-bit number conversion gives them.
        return Value(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(node.integer))));
    case Kind::Dictionary: {
        ValueMap map;
        map.reserve(node.children.size());
        // Keys and children are parallel arrays, and the loop stops at the shorter one. If a key
        // occurs twice, the later child replaces the earlier.
        for (size_t i = 0; i < node.children.size() && i < node.keys.size(); ++i)
            map[node.keys[i]] = toValue(node.children[i]);
        return Value(std::move(map));
    }
    // A child without a value form still takes its place as a null Value, so the elements after it
    // keep their indices.
    case Kind::Array: {
        ValueVector vector;
        vector.reserve(node.children.size());
        for (const host::PlistNode& child : node.children) vector.push_back(toValue(child));
        return Value(std::move(vector));
    }
    default:
        // Dates, data blocks and the rest have no value form.
        return Value::Null;
    }
}

// ---- values to a property-list tree -------------------------------------------

host::PlistNode toNode(const Value& value)
{
    using host::PlistNode;
    // The three integer types share one node kind, as do the two floating ones, so the exact type
    // is lost: a BYTE written here is read back by toValue as an int.
    switch (value.getType()) {
    case Value::Type::BYTE:
        return PlistNode::makeInteger(value.asByte());
    case Value::Type::INTEGER:
        return PlistNode::makeInteger(value.asInt());
    case Value::Type::UNSIGNED:
        return PlistNode::makeInteger(value.asUnsignedInt());
    case Value::Type::FLOAT:
        return PlistNode::makeReal(value.asFloat());
    case Value::Type::DOUBLE:
        return PlistNode::makeReal(value.asDouble());
    case Value::Type::BOOLEAN:
        return PlistNode::makeBoolean(value.asBool());
    case Value::Type::STRING:
        return PlistNode::makeString(value.asString());
    case Value::Type::VECTOR: {
        PlistNode array = PlistNode::makeArray();
        for (const Value& element : value.asValueVector()) array.children.push_back(toNode(element));
        return array;
    }
    case Value::Type::MAP: {
        PlistNode dict = PlistNode::makeDictionary();
        // Key and child are pushed together, which keeps index i of both arrays on the same entry,
        // as toValue expects.
        for (const auto& entry : value.asValueMap()) {
            dict.keys.push_back(entry.first);
            dict.children.push_back(toNode(entry.second));
        }
        return dict;
    }
    default:
        // NONE and integer-keyed maps: a property list cannot hold them, and
        // the write that meets one fails.
        return PlistNode();
    }
}

// `what` serves the log line alone: a file name, or a phrase for data that has none.
bool parse(const void* bytes, size_t size, host::PlistNode* root, const char* what)
{
    std::string error;
    if (host::parsePropertyList(bytes, size, root, &error)) return true;
    log("FileUtils: cannot read the property list %s: %s", what, error.c_str());
    return false;
}

// Reads and parses a property list whose root must be of `kind` and hold
// something: its callers cannot tell an empty container from a failure. A
// file that cannot be read, does not parse, has another root or an empty one
// logs one line (the read's own, or the parse's), so that callers need not.
bool readPropertyList(FileUtils* fileUtils, const std::string& filename, host::PlistNode::Kind kind,
                      host::PlistNode* root)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    // The status is why getContents is used here: getDataFromFile would return the partial bytes
    // of a short read, while this stops them before the parser.
    if (fileUtils->getContents(filename, &buffer) != FileUtils::Status::OK) return false;
    if (!parse(data.getBytes(), static_cast<size_t>(data.getSize()), root, filename.c_str())) return false;
    // The callers unwrap the converted root as a map or a vector straight away, so its kind has to
    // be settled here.
    if (root->kind != kind) {
        log("FileUtils: the property list %s does not hold %s", filename.c_str(),
            kind == host::PlistNode::Kind::Array ? "an array" : "a dictionary");
        return false;
    }
    if (root->children.empty()) {
        log("FileUtils: the property list %s holds an empty %s", filename.c_str(),
            kind == host::PlistNode::Kind::Array ? "array" : "dictionary");
        return false;
    }
    return true;
}

// Callback for nftw, called once per entry. A nonzero result ends the walk and becomes nftw's own
// result, so the first entry that cannot be removed stops removeDirectory, and what was deleted
// before it stays deleted.
int removeEntryLogged(const char* path, const struct stat*, int, struct FTW*)
{
    int result = std::remove(path);
    if (result != 0) log("Fail to remove: %s ", path);
    return result;
}

}  // namespace

FileUtilsApple::FileUtilsApple() = default;

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const
{
    // A path that was set comes back exactly as stored; no "/" is added if it lacks one.
    if (!_writablePath.empty()) return _writablePath;
    return host::documentsFolder();
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty()) return false;
    if (filePath[0] == '/') return host::fileExists(filePath);
    // Relative names are looked up as package resources, which takes directory and file apart:
    // "ui/icons/a.png" gives "ui/icons/" and "a.png", while "a.png" leaves the directory empty.
    size_t slash = filePath.rfind('/');
    std::string directory;
    std::string file = filePath;
    if (slash != std::string::npos) {
        directory = filePath.substr(0, slash + 1);
        file = filePath.substr(slash + 1);
    }
    return !host::pathForResource(directory, file).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    // An absolute directory is checked on disk, with a "/" put in when missing: "/data" and
    // "a.png" give "/data/a.png". An empty result means that this candidate does not exist.
    if (!directory.empty() && directory[0] == '/') {
        std::string path = directory;
        if (path.back() != '/') path += '/';
        path += filename;
        return host::fileExists(path) ? path : std::string();
    }
    return host::pathForResource(directory, filename);
}

bool FileUtilsApple::createDirectory(const std::string& dirPath)
{
    // A directory that already exists counts as success.
    if (isDirectoryExist(dirPath)) return true;
    return host::createDirectories(dirPath);
}

bool FileUtilsApple::removeDirectory(const std::string& dirPath)
{
    if (dirPath.empty()) return false;
    // FTW_DEPTH visits contents before their directory, which must be empty to be removed.
    // FTW_PHYS does not follow symbolic links, so a link is deleted and its target survives. 64
    // limits the directories nftw holds open at once, not the depth of the tree. A missing path
    // gives false.
    return ::nftw(dirPath.c_str(), removeEntryLogged, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename)
{
    host::PlistNode root;
    if (!readPropertyList(getInstance(), filename, host::PlistNode::Kind::Dictionary, &root)) return ValueMap();
    Value map = toValue(root);
    return std::move(map.asValueMap());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize)
{
    // A negative size must be turned away before the cast to size_t, which would make it enormous.
    if (filedata == nullptr || filesize <= 0) return ValueMap();
    host::PlistNode root;
    if (!parse(filedata, static_cast<size_t>(filesize), &root, "in memory")) return ValueMap();
    // Unlike a read from a file, a root of the wrong kind is not logged here.
    if (root.kind != host::PlistNode::Kind::Dictionary) return ValueMap();
    Value map = toValue(root);
    return std::move(map.asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename)
{
    host::PlistNode root;
    if (!readPropertyList(getInstance(), filename, host::PlistNode::Kind::Array, &root)) return ValueVector();
    Value vector = toValue(root);
    return std::move(vector.asValueVector());
}

bool FileUtilsApple::writeToFile(ValueMap& dict, const std::string& fullPath)
{
    return writeValueMapToFile(dict, fullPath);
}

void FileUtilsApple::valueMapCompact(ValueMap& valueMap)
{
    // erase already returns the next entry, so `continue` skips the increment, which would
    // otherwise pass over an entry or run beyond the end. Containers left empty stay: {a: {b:
    // NONE}} becomes {a: {}}.
    for (auto it = valueMap.begin(); it != valueMap.end();) {
        Value& value = it->second;
        if (value.getType() == Value::Type::MAP) {
            valueMapCompact(value.asValueMap());
        } else if (value.getType() == Value::Type::VECTOR) {
            valueVectorCompact(value.asValueVector());
        } else if (value.getType() == Value::Type::NONE) {
            it = valueMap.erase(it);
            continue;
        }
        ++it;
    }
}

// Removal closes the gap, so later elements change index: [1, NONE, 3] becomes [1, 3].
void FileUtilsApple::valueVectorCompact(ValueVector& valueVector)
{
    for (auto it = valueVector.begin(); it != valueVector.end();) {
        Value& value = *it;
        if (value.getType() == Value::Type::MAP) {
            valueMapCompact(value.asValueMap());
        } else if (value.getType() == Value::Type::VECTOR) {
            valueVectorCompact(value.asValueVector());
        } else if (value.getType() == Value::Type::NONE) {
            it = valueVector.erase(it);
            continue;
        }
        ++it;
    }
}

// The synchronous property-list writers of FileUtils itself: they stand on
// the host's property lists.

bool FileUtils::writeValueMapToFile(ValueMap& dict, const std::string& fullPath)
{
    // Must come before the conversion, since a NONE entry reaching toNode would fail the whole
    // write. Integer-keyed maps are left in place and still fail it.
    valueMapCompact(dict);
    host::PlistNode root = host::PlistNode::makeDictionary();
    for (const auto& entry : dict) {
        root.keys.push_back(entry.first);
        root.children.push_back(toNode(entry.second));
    }
    return host::writePropertyListFile(fullPath, root);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath)
{
    host::PlistNode root = host::PlistNode::makeArray();
    // The vector is const and is not compacted: [1, NONE] fails here, though the same list inside
    // a map given to writeValueMapToFile is stored as [1].
    for (const Value& element : vecData) root.children.push_back(toNode(element));
    return host::writePropertyListFile(fullPath, root);
}

}  // namespace gx
