/*
 * Reads property lists, binary or XML, into PlistNode trees and writes such trees back, with
 * libplist doing the parsing and encoding. Incoming bytes pass a size cap and a scan for their
 * format before libplist sees them. The tree libplist returns is then measured without recursion,
 * and if it is within the limit fromPlist copies it into a PlistNode. On the way out toPlist
 * builds a libplist tree, which is encoded into a string and, for a file, handed to
 * writeFileAtomically. The order matters: copying and plain freeing recurse, so they run on a
 * parsed tree after its depth is known to be bounded. No state is kept between calls.
 */
#include "host/PropertyList.h"

#include "host/AtomicFile.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace host {

// ---- nodes ----------------------------------------------------------------

PlistNode PlistNode::makeBoolean(bool value)
{
    PlistNode n;
    n.kind = Kind::Boolean;
    n.boolean = value;
    return n;
}

PlistNode PlistNode::makeInteger(std::int64_t value)
{
    PlistNode n;
    n.kind = Kind::Integer;
    n.integer = value;
    return n;
}

PlistNode PlistNode::makeReal(double value)
{
    PlistNode n;
    n.kind = Kind::Real;
    n.real = value;
    return n;
}

PlistNode PlistNode::makeString(std::string value)
{
    PlistNode n;
    n.kind = Kind::String;
    n.text = std::move(value);
    return n;
}

// Copies the bytes, so the caller keeps its buffer. A null pointer or a size of zero gives a Data
// node with no bytes, whatever the other argument says.
PlistNode PlistNode::makeData(const void* bytes, size_t size)
{
    PlistNode n;
    n.kind = Kind::Data;
    if (size > 0 && bytes != nullptr) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        n.data.assign(p, p + size);
    }
    return n;
}

PlistNode PlistNode::makeArray()
{
    PlistNode n;
    n.kind = Kind::Array;
    return n;
}

PlistNode PlistNode::makeDictionary()
{
    PlistNode n;
    n.kind = Kind::Dictionary;
    return n;
}

// Linear search pairing keys[i] with children[i]; with a repeated key the earlier entry wins. The
// loop stops at the shorter of the two lists, so a node whose lists differ in length is not read
// out of range. The pointer leads into children and goes stale once that vector is reallocated or
// the node is destroyed.
const PlistNode* PlistNode::find(const std::string& key) const
{
    if (kind != Kind::Dictionary) return nullptr;
    for (size_t i = 0; i < keys.size() && i < children.size(); ++i)
        if (keys[i] == key) return &children[i];
    return nullptr;
}

namespace {

// Lets a unique_ptr own a libplist tree, since plist_t is a plain void pointer. plist_free
// releases the whole tree recursively, so a parsed tree may be put in a PlistHandle only after
// deeperThan has accepted it.
struct PlistDeleter {
    void operator()(void* node) const
    {
        if (node != nullptr) plist_free(static_cast<plist_t>(node));
    }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

void setError(std::string* error, const char* message)
{
    if (error != nullptr) *error = message;
}

// ---- checks made before the bytes reach the parser --------------------------
//
// The parser recurses once per level of nesting and expands every reference
// of a binary list into a copy of its object, so deep nesting would overflow
// the stack and shared objects could multiply into billions of nodes. These
// scans bound both without building anything.

// The parser cannot hold a string with a NUL character in it, whether the
// byte itself or a character reference to it.
bool checkXmlCharacters(const char* p, size_t size, std::string* error)
{
    if (std::memchr(p, 0, size) != nullptr) {
        setError(error, "XML property list is malformed: NUL character");
        return false;
    }
    // The scan works on raw text, without regard to comments or CDATA. In "&#x00;" the x sets hex,
    // both zeros count as digits and zero stays true, so the text is refused; in "&#10;" the 1
    // clears zero and it passes. A reference without digits is left to the parser.
    for (size_t i = 0; i + 2 < size; ++i) {
        if (p[i] != '&' || p[i + 1] != '#') continue;
        size_t j = i + 2;
        bool hex = j < size && (p[j] == 'x' || p[j] == 'X');
        if (hex) ++j;
        bool digits = false;
        bool zero = true;
        for (; j < size && p[j] != ';'; ++j) {
            char c = p[j];
            bool isDigit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            // Stopping here, at a character that is no digit, still leads to the test below, so a
            // zero reference is refused even when its semicolon is absent.
            if (!isDigit) break;
            digits = true;
            if (c != '0') zero = false;
        }
        if (digits && zero) {
            setError(error, "XML property list is malformed: NUL character");
            return false;
        }
    }
    return true;
}

// Deepest element nesting of an XML document; stops counting past the limit.
// Tags are read as the parser reads them: a quoted attribute value may hold
// '>' and "/>", a processing instruction ends at "?>", a comment at "-->",
// a CDATA section at "]]>" and a document type after its internal subset.
// This only spares the parser a tree that is too deep; the depth of the tree
// it builds is checked again afterwards.
bool checkXmlNesting(const char* p, size_t size, std::string* error)
{
    const char* end = p + size;
    auto findText = [end](const char* from, const char* text) -> const char* {
        size_t len = std::strlen(text);
        for (const char* q = from; q + len <= end; ++q)
            if (std::memcmp(q, text, len) == 0) return q;
        return nullptr;
    };
    auto startsWith = [end](const char* at, const char* text) {
        size_t len = std::strlen(text);
        return static_cast<size_t>(end - at) >= len && std::memcmp(at, text, len) == 0;
    };
    // The '>' that ends a tag, past quoted values (and, for a document type,
    // past a bracketed internal subset).
    auto tagEnd = [end](const char* from, bool subset) -> const char* {
        char quote = 0;
        int brackets = 0;
        for (const char* q = from; q < end; ++q) {
            char c = *q;
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (subset && c == '[') {
                ++brackets;
            } else if (subset && c == ']' && brackets > 0) {
                --brackets;
            } else if (c == '>' && brackets == 0) {
                return q;
            }
        }
        return nullptr;
    };
    // Counts the elements open at this point. Each round jumps to the next '<', finds where that
    // construct ends and resumes behind it. Where an end cannot be found the loop breaks and the
    // function answers true, leaving the malformed text to the parser.
    int depth = 0;
    for (const char* q = p; q < end;) {
        const char* lt = static_cast<const char*>(std::memchr(q, '<', static_cast<size_t>(end - q)));
        if (lt == nullptr) break;
        const char* next = lt + 1;
        const char* close = nullptr;
        // Comments, CDATA sections and processing instructions have to be skipped before the
        // general tag case, because tag-like text inside them would otherwise change the depth.
        if (startsWith(lt, "<!--")) {
            close = findText(lt + 4, "-->");
            if (close == nullptr) break;
            q = close + 3;
            continue;
        }
        if (startsWith(lt, "<![CDATA[")) {
            close = findText(lt + 9, "]]>");
            if (close == nullptr) break;
            q = close + 3;
            continue;
        }
        if (startsWith(lt, "<?")) {
            close = findText(lt + 2, "?>");
            if (close == nullptr) break;
            q = close + 2;
            continue;
        }
        if (next == end) break;
        close = tagEnd(next, *next == '!');
        if (close == nullptr) break;
        if (*next == '!') {
            // document type: no nesting
        } else if (*next == '/') {
            // A stray closing tag must not push the depth below zero, or later opening tags would
            // be counted too low and a deep tree could slip under the limit.
            if (depth > 0) --depth;
        } else if (close[-1] != '/') {
            // A tag ending in "/>" opens and closes at once, so it adds no depth. Looking one
            // character back is within bounds because close lies at least one past the '<'.
            if (++depth > kMaxPropertyListDepth) {
                setError(error, "property list nested too deep");
                return false;
            }
        }
        q = close + 1;
    }
    return true;
}

// Checks a binary list in place: run() validates the trailer and stores the widths, object count
// and table position that describe() and walk() rely on. The bytes are borrowed and must outlive
// the object.
class BinaryCheck {
public:
    BinaryCheck(const unsigned char* bytes, size_t size) : _b(bytes), _n(size) {}

    bool run(std::string* error)
    {
        // "bplist00", the objects, the offset table and a 32-byte trailer.
        if (_n < 8 + 32) return fail(error, "binary property list truncated");
        const unsigned char* trailer = _b + _n - 32;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        std::uint64_t count = readBig(trailer + 8, 8);
        std::uint64_t root = readBig(trailer + 16, 8);
        std::uint64_t table = readBig(trailer + 24, 8);
        // Must come before the widths are used: a zero offset width would divide by zero in the
        // table check below, and readBig can hold at most 8 bytes.
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return fail(error, "binary property list has a bad trailer");
        if (count == 0 || count > kMaxPropertyListObjects)
            return fail(error, "binary property list has too many objects");
        // Order matters: once table is known to lie before the trailer, the subtraction cannot
        // wrap. Dividing instead of multiplying avoids overflow. With 100 bytes, a table at 50 and
        // 1-byte offsets, 100 - 32 - 50 leaves room for 18 entries, so a count of 19 is refused.
        if (root >= count || table < 8 || table >= _n - 32 || count > (_n - 32 - table) / _offsetSize)
            return fail(error, "binary property list has a bad offset table");
        _count = static_cast<size_t>(count);
        _table = static_cast<size_t>(table);
        return walk(static_cast<size_t>(root), error);
    }

private:
    // For objects that hold no references both fields stay zero, which makes walk() treat them as
    // finished leaves.
    struct Object {
        size_t refs = 0;      // where its references start
        size_t refCount = 0;  // how many (keys and values of a dictionary)
    };
    // One object on the path from the root to where walk() stands.
    struct Frame {
        size_t index;
        size_t next;  // next reference to follow
        Object object;
    };

    // Reads a big-endian number: the bytes 01 02 give 258. The width must be 8 or less, since
    // higher bytes would be shifted out, and the caller must have checked that the bytes exist.
    static std::uint64_t readBig(const unsigned char* p, size_t width)
    {
        std::uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
        return v;
    }

    bool fail(std::string* error, const char* message)
    {
        setError(error, message);
        return false;
    }

    // Bounds of object `index`: every byte it uses lies before the offset
    // table, and its references are listed in `out`.
    bool describe(size_t index, Object* out)
    {
        std::uint64_t offset = readBig(_b + _table + index * _offsetSize, _offsetSize);
        // Objects start after the 8-byte header and before the offset table. This also makes the
        // marker byte readable and keeps pos at or below limit after the increment.
        if (offset < 8 || offset >= _table) return false;
        size_t pos = static_cast<size_t>(offset);
        const size_t limit = _table;
        unsigned marker = _b[pos];
        unsigned type = marker >> 4;
        unsigned info = marker & 0x0F;
        ++pos;
        // Compares against the space left rather than adding to pos, so a huge n cannot wrap
        // around. It needs pos <= limit, which each step below keeps.
        auto have = [&](std::uint64_t n) { return n <= limit - pos; };
        *out = Object{};
        switch (type) {
        case 0x0:
            return info == 0x0 || info == 0x8 || info == 0x9 || info == 0xF;
        case 0x1:
            // The low four bits give the size as a power of two: info 3 means 8 bytes, and info 4,
            // the largest accepted, means 16.
            return info <= 4 && have(std::uint64_t{1} << info);
        case 0x2:
            return (info == 2 || info == 3) && have(std::uint64_t{1} << info);
        case 0x3:
            return info == 3 && have(8);
        case 0x8:
            return have(info + 1u);
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xC:
        case 0xD: {
            std::uint64_t length = info;
            // Low bits of 0xF mean the length did not fit in the marker and follows as an integer
            // object. For 5F 10 20, the marker 10 gives a width of 1 byte and the length is 0x20,
            // 32 characters.
            if (info == 0xF) {
                if (!have(1)) return false;
                unsigned intMarker = _b[pos++];
                if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
                size_t width = size_t{1} << (intMarker & 0x0F);
                if (!have(width)) return false;
                length = readBig(_b + pos, width);
                pos += width;
            }
            // Bytes taken per counted item: one for data and ASCII, two for UTF-16, one reference
            // for arrays and sets, and a key reference plus a value reference for dictionaries.
            std::uint64_t unit = 1;
            if (type == 0x6) unit = 2;
            if (type == 0xA || type == 0xC) unit = _refSize;
            if (type == 0xD) unit = 2 * _refSize;
            // Division keeps a length near 2^64 from overflowing. With 10 bytes left and 1-byte
            // references a dictionary has a unit of 2, so at most 5 entries pass. The string scans
            // below and the reads in walk() depend on this bound.
            if (length > (limit - pos) / unit) return false;
            // The parser cannot hold a string with a NUL character in it.
            if (type == 0x5 && std::memchr(_b + pos, 0, static_cast<size_t>(length)) != nullptr) return false;
            if (type == 0x6) {
                // A UTF-16 unit is NUL when both its bytes are zero; a single zero byte is normal,
                // as in 00 41 for "A". The test goes unit by unit so that zeros from two
                // neighbouring units are not taken for one.
                for (std::uint64_t i = 0; i < length; ++i)
                    if (_b[pos + 2 * i] == 0 && _b[pos + 2 * i + 1] == 0) return false;
            }
            if (type >= 0xA) {
                out->refs = pos;
                // A dictionary of 3 entries has 6 references, keys and values alike, and walk()
                // follows them all in one run.
                out->refCount = static_cast<size_t>(type == 0xD ? length * 2 : length);
            }
            return true;
        }
        default:
            return false;
        }
    }

    // Depth-first over the references without recursion: finds cycles,
    // nesting deeper than the limit and trees that expand beyond the object
    // limit, visiting each object once.
    bool walk(size_t root, std::string* error)
    {
        // NEW is not reached yet, OPEN is on the current path, DONE is fully summed up. Meeting an
        // OPEN object again means a cycle, while meeting a DONE one is legitimate sharing.
        enum : unsigned char { NEW, OPEN, DONE };
        std::vector<unsigned char> state(_count, NEW);
        // Levels in the tree below and including the object, so a leaf has 1. expanded holds the
        // number of nodes the object becomes once shared references are copied out. Both are valid
        // only for DONE objects.
        std::vector<std::uint16_t> height(_count, 0);
        std::vector<std::uint32_t> expanded(_count, 0);
        std::vector<Frame> stack;

        auto push = [&](size_t index) -> bool {
            Frame frame{index, 0, {}};
            if (!describe(index, &frame.object)) return false;
            state[index] = OPEN;
            stack.push_back(frame);
            return true;
        };
        if (!push(root)) return fail(error, "binary property list is malformed");

        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.object.refCount) {
                size_t at = top.object.refs + top.next * _refSize;
                // Advanced before the child is pushed, because push() may reallocate the stack and
                // leave top dangling.
                ++top.next;
                std::uint64_t child = readBig(_b + at, _refSize);
                if (child >= _count) return fail(error, "binary property list is malformed");
                size_t c = static_cast<size_t>(child);
                if (state[c] == OPEN) return fail(error, "binary property list refers to itself");
                if (state[c] == DONE) {
                    // A shared object is not walked again, but it may now hang deeper than where
                    // it was first met. With 3 objects on the stack and a child of height 2, the
                    // deepest level is 5.
                    if (stack.size() + height[c] > static_cast<size_t>(kMaxPropertyListDepth))
                        return fail(error, "property list nested too deep");
                    continue;
                }
                // The stack size is the level of the current object, so at the limit no child
                // fits, not even a leaf.
                if (stack.size() >= static_cast<size_t>(kMaxPropertyListDepth))
                    return fail(error, "property list nested too deep");
                if (!push(c)) return fail(error, "binary property list is malformed");
                continue;
            }
            // All references followed: sum up this object.
            std::uint64_t total = 1;
            unsigned tallest = 0;
            // The children are DONE by now, so their sums are final. A child referred to twice
            // counts twice: a leaf is 1, an array naming it twice is 3, the next such array 7.
            // Twenty of these arrays above one leaf make 2^21 - 1 = 2097151 nodes out of 21
            // objects.
            for (size_t i = 0; i < top.object.refCount; ++i) {
                size_t c = static_cast<size_t>(readBig(_b + top.object.refs + i * _refSize, _refSize));
                total += expanded[c];
                if (height[c] > tallest) tallest = height[c];
                // Tested after each addition, so total stays small and can be stored in 32 bits as
                // long as kMaxPropertyListObjects fits there.
                if (total > kMaxPropertyListObjects) return fail(error, "property list has too many objects");
            }
            expanded[top.index] = static_cast<std::uint32_t>(total);
            height[top.index] = static_cast<std::uint16_t>(tallest + 1);
            state[top.index] = DONE;
            stack.pop_back();
        }
        return true;
    }

    const unsigned char* _b;
    size_t _n;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    size_t _count = 0;
    size_t _table = 0;
};

// ---- the parsed tree's own depth --------------------------------------------
//
// Walked and, when too deep, freed without recursion: libplist frees a tree
// recursively, and a tree nested deeply enough would overflow the stack.

// The next container child of a container; null when none is left.
struct DepthFrame {
    // Arrays advance by next and leave iter null; dictionaries use iter, which is allocated by
    // libplist and has to be freed when the frame is dropped.
    plist_t node;
    uint32_t next;
    plist_dict_iter iter;
};

bool isContainer(plist_t node)
{
    plist_type type = plist_get_node_type(node);
    return type == PLIST_ARRAY || type == PLIST_DICT;
}

// Counts containers, the root being level 1; scalars add nothing. With a limit of 2, an array in
// an array passes and a third one inside it gives true.
bool deeperThan(plist_t root, size_t limit)
{
    if (!isContainer(root)) return false;
    std::vector<DepthFrame> stack;
    auto open = [&stack](plist_t node) {
        DepthFrame frame{node, 0, nullptr};
        if (plist_get_node_type(node) == PLIST_DICT) plist_dict_new_iter(node, &frame.iter);
        stack.push_back(frame);
    };
    // Needed for the early return: the frames are plain structs and do not free their iterators
    // themselves.
    auto closeAll = [&stack]() {
        for (DepthFrame& frame : stack) std::free(frame.iter);
        stack.clear();
    };
    open(root);
    while (!stack.empty()) {
        DepthFrame& top = stack.back();
        plist_t child = nullptr;
        if (plist_get_node_type(top.node) == PLIST_ARRAY) {
            if (top.next < plist_array_get_size(top.node)) child = plist_array_get_item(top.node, top.next++);
        } else {
            char* key = nullptr;
            plist_dict_next_item(top.node, top.iter, &key, &child);
            std::free(key);
        }
        // A null child means the container is exhausted. The iterator is null for an array, which
        // free() accepts.
        if (child == nullptr) {
            std::free(top.iter);
            stack.pop_back();
            continue;
        }
        if (!isContainer(child)) continue;
        if (stack.size() >= limit) {
            closeAll();
            return true;
        }
        open(child);
    }
    return false;
}

// Frees leaves first, so that no call frees more than one level.
void freeWithoutRecursion(plist_t root)
{
    // Goes down through first children to a leaf, removes it from its parent and starts again from
    // that parent. The argument must be the top of its tree, because the climb goes on until a
    // node has no parent.
    plist_t node = root;
    for (;;) {
        for (;;) {
            plist_t child = nullptr;
            plist_type type = plist_get_node_type(node);
            if (type == PLIST_ARRAY && plist_array_get_size(node) > 0) {
                child = plist_array_get_item(node, 0);
            } else if (type == PLIST_DICT && plist_dict_get_size(node) > 0) {
                plist_dict_iter iter = nullptr;
                plist_dict_new_iter(node, &iter);
                char* key = nullptr;
                plist_dict_next_item(node, iter, &key, &child);
                std::free(key);
                std::free(iter);
            }
            if (child == nullptr) break;
            node = child;
        }
        plist_t parent = plist_get_parent(node);
        if (parent == nullptr) {
            plist_free(node);
            return;
        }
        if (plist_get_node_type(parent) == PLIST_ARRAY) {
            // Index 0 is right because the descent took the first item of the array.
            plist_array_remove_item(parent, 0);
        } else {
            char* key = nullptr;
            // libplist removes dictionary entries by name, so the key is fetched as a copy, which
            // must be freed here.
            plist_get_key_val(plist_dict_item_get_key(node), &key);
            if (key == nullptr) {
                // Cannot name it: leave the rest rather than recurse.
                return;
            }
            plist_dict_remove_item(parent, key);
            std::free(key);
        }
        node = parent;
    }
}

// ---- libplist tree to PlistNode and back ----------------------------------

void fromPlist(plist_t node, PlistNode* out)
{
    *out = PlistNode{};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        *out = PlistNode::makeBoolean(v != 0);
        break;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        *out = PlistNode::makeInteger(static_cast<std::int64_t>(v));
        break;
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        *out = PlistNode::makeReal(v);
        break;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* v = plist_get_string_ptr(node, &length);
        *out = PlistNode::makeString(v != nullptr ? std::string(v, static_cast<size_t>(length)) : std::string());
        break;
    }
    case PLIST_KEY: {
        char* v = nullptr;
        plist_get_string_val(node, &v);
        *out = PlistNode::makeString(v != nullptr ? v : "");
        std::free(v);
        break;
    }
    case PLIST_DATA: {
        char* v = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &v, &length);
        *out = PlistNode::makeData(v, v != nullptr ? static_cast<size_t>(length) : 0);
        std::free(v);
        break;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        out->kind = PlistNode::Kind::Date;
        // Seconds and microseconds are joined into one number: 10 and 500000 give 10.5.
        out->real = sec + usec / 1e6;
        break;
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        out->kind = PlistNode::Kind::Uid;
        out->integer = static_cast<std::int64_t>(v);
        break;
    }
    case PLIST_ARRAY: {
        out->kind = PlistNode::Kind::Array;
        uint32_t n = plist_array_get_size(node);
        // Sized before the loop, so the pointers handed to the recursive calls stay valid.
        out->children.resize(n);
        for (uint32_t i = 0; i < n; ++i) fromPlist(plist_array_get_item(node, i), &out->children[i]);
        break;
    }
    case PLIST_DICT: {
        out->kind = PlistNode::Kind::Dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // The end of the dictionary shows as a null key or value. Stopping before anything is
            // appended keeps keys and children the same length.
            if (key == nullptr || value == nullptr) {
                std::free(key);
                break;
            }
            out->keys.emplace_back(key);
            std::free(key);
            out->children.emplace_back();
            // The call fills only this new element and does not touch the children list it belongs
            // to, so the pointer holds until it returns.
            fromPlist(value, &out->children.back());
        }
        std::free(iter);
        break;
    }
    default:
        break;
    }
}

// Builds the libplist tree; null when the tree holds a Null node.
plist_t toPlist(const PlistNode& node, int depth)
{
    // Also null for a tree nested beyond the limit, a date outside the 32-bit range and a
    // dictionary whose keys and children differ in number. One such node makes the whole tree
    // fail, as the null is passed up.
    if (depth > kMaxPropertyListDepth) return nullptr;
    switch (node.kind) {
    case PlistNode::Kind::Boolean:
        return plist_new_bool(node.boolean ? 1 : 0);
    case PlistNode::Kind::Integer:
        return plist_new_uint(static_cast<uint64_t>(node.integer));
    case PlistNode::Kind::Real:
        return plist_new_real(node.real);
    case PlistNode::Kind::String:
        return plist_new_string(node.text.c_str());
    case PlistNode::Kind::Data:
        return plist_new_data(reinterpret_cast<const char*>(node.data.data()), node.data.size());
    case PlistNode::Kind::Date: {
        double whole = std::floor(node.real);
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // before the cast.
        if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max()))
            return nullptr;
        // Rounding down keeps the microseconds from being negative: -1.25 becomes -2 seconds and
        // 750000 microseconds.
        return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((node.real - whole) * 1e6));
    }
    case PlistNode::Kind::Uid:
        return plist_new_uid(static_cast<uint64_t>(node.integer));
    case PlistNode::Kind::Array: {
        // The handle frees the half-built array if a child fails. Appended items belong to the
        // array, and release() passes the finished one to the caller.
        PlistHandle array(plist_new_array());
        for (const PlistNode& child : node.children) {
            plist_t item = toPlist(child, depth + 1);
            if (item == nullptr) return nullptr;
            plist_array_append_item(array.get(), item);
        }
        return array.release();
    }
    case PlistNode::Kind::Dictionary: {
        if (node.keys.size() != node.children.size()) return nullptr;
        PlistHandle dict(plist_new_dict());
        for (size_t i = 0; i < node.children.size(); ++i) {
            plist_t item = toPlist(node.children[i], depth + 1);
            if (item == nullptr) return nullptr;
            plist_dict_set_item(dict.get(), node.keys[i].c_str(), item);
        }
        return dict.release();
    }
    case PlistNode::Kind::Null:
    default:
        return nullptr;
    }
}

}  // namespace

bool parsePropertyList(const void* bytes, size_t size, PlistNode* out, std::string* error)
{
    // Without a place for the result it fails at once and leaves error untouched. Otherwise the
    // result is reset first, so later failures leave a default node and a message.
    if (out == nullptr) return false;
    *out = PlistNode{};
    if (bytes == nullptr || size == 0) {
        setError(error, "property list is empty");
        return false;
    }
    if (size > kMaxPropertyListBytes) {
        setError(error, "property list is too large");
        return false;
    }
    const auto* b = static_cast<const unsigned char*>(bytes);
    bool binary = size >= 8 && std::memcmp(b, "bplist00", 8) == 0;
    if (binary) {
        if (!BinaryCheck(b, size).run(error)) return false;
    } else if (!checkXmlCharacters(static_cast<const char*>(bytes), size, error) ||
               !checkXmlNesting(static_cast<const char*>(bytes), size, error)) {
        return false;
    }

    plist_t parsed = nullptr;
    // The cast to 32 bits keeps the size intact only while kMaxPropertyListBytes fits in that
    // type. The return value is ignored; a null parsed is what marks failure.
    plist_from_memory(static_cast<const char*>(bytes), static_cast<uint32_t>(size), &parsed);
    // Must precede the handle below, whose deleter frees recursively; a tree that is too deep goes
    // to freeWithoutRecursion instead.
    if (parsed != nullptr && deeperThan(parsed, static_cast<size_t>(kMaxPropertyListDepth))) {
        freeWithoutRecursion(parsed);
        setError(error, "property list nested too deep");
        return false;
    }
    PlistHandle root(parsed);
    if (!root) {
        setError(error, binary ? "binary property list is malformed" : "XML property list is malformed");
        return false;
    }
    fromPlist(root.get(), out);
    return true;
}

bool serializePropertyList(const PlistNode& root, PlistFormat format, std::string* out, std::string* error)
{
    if (out == nullptr) return false;
    // Emptied first, so a failure does not leave an earlier encoding behind.
    out->clear();
    PlistHandle tree(toPlist(root, 0));
    if (!tree) {
        setError(error, "property lists cannot hold this value");
        return false;
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Binary)
        plist_to_bin(tree.get(), &bytes, &length);
    else
        plist_to_xml(tree.get(), &bytes, &length);
    if (bytes == nullptr || length == 0) {
        std::free(bytes);
        setError(error, "property list could not be encoded");
        return false;
    }
    // Copied by length, since binary output contains zero bytes. The buffer comes from libplist
    // and is released with free().
    out->assign(bytes, length);
    std::free(bytes);
    return true;
}

bool writePropertyListFile(const std::string& path, const PlistNode& root, PlistFormat format, unsigned mode,
                           std::string* error)
{
    std::string encoded;
    std::string reason;
    // Encoding is complete before the file is touched, so a tree that cannot be encoded leaves the
    // existing file as it was.
    if (!serializePropertyList(root, format, &encoded, &reason)) {
        if (error != nullptr)
            *error = "cannot write " + path + ": " + reason;
        return false;
    }
    return writeFileAtomically(path, encoded.data(), encoded.size(), mode, error);
}

}  // namespace host
