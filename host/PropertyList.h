// Property lists in the XML and binary encodings, read into and written from
// a plain tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PlistNode {
    enum class Kind {
        Null,        // nothing: a tree holding one cannot be written
        Boolean,
        Integer,
        Real,
        String,
        Data,
        Date,        // `real` holds seconds since 2001-01-01 00:00:00 UTC
        Array,
        Dictionary,
        Uid,         // keyed-archive reference; `integer` holds it
    };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;  // unsigned values above INT64_MAX keep their bits
    double real = 0.0;
    std::string text;                // String: UTF-8
    std::vector<unsigned char> data;  // Data
    // Array: the elements. Dictionary: the values, keys[i] naming children[i].
    std::vector<PlistNode> children;
    std::vector<std::string> keys;

    static PlistNode makeBoolean(bool value);
    static PlistNode makeInteger(std::int64_t value);
    static PlistNode makeReal(double value);
    static PlistNode makeString(std::string value);
    static PlistNode makeData(const void* bytes, size_t size);
    static PlistNode makeArray();
    static PlistNode makeDictionary();

    // Dictionary lookup; null when absent or not a dictionary.
    const PlistNode* find(const std::string& key) const;
};

enum class PlistFormat { Xml, Binary };

// Limits on what is parsed. Nothing in a file makes the parser allocate more
// than these allow.
constexpr size_t kMaxPropertyListBytes = 32u * 1024 * 1024;
constexpr int kMaxPropertyListDepth = 256;
// Objects a binary list may expand to; its references may share objects.
constexpr size_t kMaxPropertyListObjects = 1u << 21;

// Parses an XML or binary property list (told apart by the content). False
// with a message in *error (when not null) when the bytes are empty, too
// large, nested too deep, malformed or truncated.
bool parsePropertyList(const void* bytes, size_t size, PlistNode* out, std::string* error = nullptr);

// Encodes the tree. False with a message when it holds a Null node.
bool serializePropertyList(const PlistNode& root, PlistFormat format, std::string* out,
                           std::string* error = nullptr);

// Encodes the tree and replaces the file with it atomically (see
// AtomicFile.h). False, leaving the file as it was, on any failure, with a
// message that names the path once ("cannot write <path>: <reason>").
bool writePropertyListFile(const std::string& path, const PlistNode& root, PlistFormat format = PlistFormat::Xml,
                           unsigned mode = 0666, std::string* error = nullptr);

}  // namespace host
