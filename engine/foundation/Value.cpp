/*
 * Implements a variant that holds one scalar, string, vector or map at a time, with a type tag
 * that says which member of _field is live. Strings and containers are heap objects owned by the
 * value, so an existing value changes type through clear or reset, which free the old payload
 * before the new tag is set. Copies are deep, while moving one value into another hands over the
 * pointer and leaves the source as NONE. The scalar and string conversions leave the value as it
 * is, but the non-const container accessors turn a value of another type into an empty container.
 */
#include "foundation/Value.h"

#include "foundation/Log.h"
#include "foundation/Utils.h"

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <utility>

namespace gx {

const Value Value::Null;
// The const container accessors return references to these three on a type mismatch, so they have
// to outlive such references.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Truncation toward zero that saturates at the ends of the target range and
// maps NaN to 0 (a plain cast of an out-of-range float is undefined).
int truncToInt(double d)
{
    // NaN fails both comparisons below and would reach the cast, so it is taken out first.
    if (std::isnan(d)) return 0;
    if (d >= 2147483648.0) return INT_MAX;
    // The bound lies one below INT_MIN because truncation brings -2147483648.9 back to INT_MIN;
    // only from -2147483649.0 down does the result leave the range.
    if (d <= -2147483649.0) return INT_MIN;
    return static_cast<int>(d);
}

unsigned int truncToUnsigned(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 4294967296.0) return UINT_MAX;
    // Values between -1.0 and 0 truncate to 0 in the cast; from -1.0 down the result is held at 0
    // instead of wrapping.
    if (d <= -1.0) return 0;
    return static_cast<unsigned int>(d);
}

// Narrowing that gives an infinity for magnitudes beyond the float range.
float narrowToFloat(double d)
{
    // An infinite input takes one of these branches and keeps its sign; NaN fails both and stays
    // NaN through the cast.
    if (d > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// strtoul, base 10, held to 32 bits: a text whose magnitude fits 32 bits
// reads as strtoul reads it (a leading '-' negates modulo 2^32); a larger
// magnitude saturates at UINT_MAX, as strtoul does at its own width.
unsigned int textToUnsigned(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        // The sign is taken off by hand so that the range check sees the bare magnitude: strtoull
        // would read "-5" as 2^64 - 5, which the check would turn into UINT_MAX.
        negative = *p == '-';
        ++p;
    }
    if (*p == '+' || *p == '-') return 0;  // strtoul takes one sign only
    // strtoull sets errno on overflow but does not clear it otherwise, so a stale ERANGE would
    // pass for one.
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > UINT_MAX) return UINT_MAX;
    auto m = static_cast<unsigned int>(magnitude);
    // Unsigned subtraction wraps, so "-5" gives 4294967291.
    return negative ? 0u - m : m;
}

// True for the types whose payload can hold other values; copy assignment needs a detour for
// these, since source and target may be nested in each other.
bool isContainerType(Value::Type type)
{
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

const char* typeName(Value::Type type)
{
    switch (type) {
    case Value::Type::NONE: return "NONE";
    case Value::Type::BYTE: return "BYTE";
    case Value::Type::INTEGER: return "INTEGER";
    case Value::Type::UNSIGNED: return "UNSIGNED";
    case Value::Type::FLOAT: return "FLOAT";
    case Value::Type::DOUBLE: return "DOUBLE";
    case Value::Type::BOOLEAN: return "BOOLEAN";
    case Value::Type::STRING: return "STRING";
    case Value::Type::VECTOR: return "VECTOR";
    case Value::Type::MAP: return "MAP";
    case Value::Type::INT_KEY_MAP: return "INT_KEY_MAP";
    }
    return "?";
}

// Reports the first container access on a value of another type. NONE is
// not reported: a missing map key reads as NONE and is routinely accessed
// as a container.
void reportMismatch(std::atomic<bool>& reported, const char* accessor, Value::Type type)
{
    if (type == Value::Type::NONE) return;
    // exchange sets the flag and returns its old state in one step, so when several threads hit a
    // mismatch together only one logs it.
    if (!reported.exchange(true)) {
        log("gx::Value::%s on a value of type %s: using an empty container", accessor, typeName(type));
    }
}

// Each flag is shared by the const and non-const form of its accessor and lasts for the process: a
// reported map mismatch silences later map mismatches but not vector ones.
std::atomic<bool> vectorMismatchReported{false};
std::atomic<bool> mapMismatchReported{false};
std::atomic<bool> intKeyMapMismatchReported{false};

// Appends the value as indented text and calls itself for children with depth + 1. A parent has
// already written the child's index or key and a colon, so a nested container first breaks the
// line to put its bracket on a line of its own. Each branch ends with a newline, so the next
// sibling starts on a fresh line. Since v is const, the const accessors run and printing cannot
// change a value's type.
void describe(const Value& v, int depth, std::string& out)
{
    auto tabs = [&out](int n) { out.append(static_cast<size_t>(n), '\t'); };
    switch (v.getType()) {
    case Value::Type::VECTOR: {
        if (depth >= 1) out += '\n';
        tabs(depth);
        out += "[\n";
        int i = 0;
        for (const Value& child : v.asValueVector()) {
            tabs(depth + 1);
            out += std::to_string(i++);
            out += ": ";
            describe(child, depth + 1, out);
        }
        tabs(depth);
        out += "]\n";
        break;
    }
    case Value::Type::MAP: {
        if (depth >= 1) out += '\n';
        tabs(depth);
        out += "{\n";
        // Entries follow the hash map's iteration order, so two equal maps may print differently.
        for (const auto& entry : v.asValueMap()) {
            tabs(depth + 1);
            out += entry.first;
            out += ": ";
            describe(entry.second, depth + 1, out);
        }
        tabs(depth);
        out += "}\n";
        break;
    }
    case Value::Type::INT_KEY_MAP: {
        if (depth >= 1) out += '\n';
        tabs(depth);
        out += "{\n";
        for (const auto& entry : v.asIntKeyMap()) {
            tabs(depth + 1);
            out += std::to_string(entry.first);
            out += ": ";
            describe(entry.second, depth + 1, out);
        }
        tabs(depth);
        out += "}\n";
        break;
    }
    default:
        // NONE converts to an empty string, so such an entry shows its label with nothing after
        // it.
        out += v.asString();
        out += '\n';
        break;
    }
}

}  // namespace

// ---- construction ---------------------------------------------------------

Value::Value(unsigned char v) : Value() { _field.byteVal = v; _type = Type::BYTE; }
Value::Value(int v) : Value() { _field.intVal = v; _type = Type::INTEGER; }
Value::Value(unsigned int v) : Value() { _field.unsignedVal = v; _type = Type::UNSIGNED; }
Value::Value(float v) : Value() { _field.floatVal = v; _type = Type::FLOAT; }
Value::Value(double v) : Value() { _field.doubleVal = v; _type = Type::DOUBLE; }
Value::Value(bool v) : Value() { _field.boolVal = v; _type = Type::BOOLEAN; }

Value::Value(const char* v) : Value()
{
    // A null pointer becomes an empty STRING, not NONE. The tag is set after the allocation: an
    // exception thrown once the delegated constructor has finished runs the destructor, which must
    // not find STRING without a string behind it.
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value()
{
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value()
{
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(ValueVector&& v) : Value()
{
    // Only the vector object is allocated; the elements change owner without being copied.
    _field.vectorVal = new ValueVector(std::move(v));
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value()
{
    auto* map = new ValueMap();
    map->max_load_factor(v.max_load_factor());
    *map = v;
    _field.mapVal = map;
    _type = Type::MAP;
}

Value::Value(ValueMap&& v) : Value()
{
    _field.mapVal = new ValueMap(std::move(v));
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value()
{
    auto* map = new ValueMapIntKey();
    map->max_load_factor(v.max_load_factor());
    *map = v;
    _field.intKeyMapVal = map;
    _type = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v) : Value()
{
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
    _type = Type::INT_KEY_MAP;
}

Value::Value(const Value& other) : Value()
{
    copyFrom(other);  // a fresh value owns nothing the source could live in
}

// Being noexcept lets a growing std::vector move its values instead of copying whole trees.
Value::Value(Value&& other) noexcept : Value()
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

// ---- assignment -----------------------------------------------------------

void Value::copyFrom(const Value& other)
{
    // Leaves an allocated payload of the source's type in place, so the pointer cases below can
    // assign through it; a string that is already there keeps its buffer. Neither value may lie
    // inside the other's tree here, which both callers ensure: the copy constructor starts fresh
    // and the assignment keeps containers out.
    reset(other._type);
    switch (other._type) {
    case Type::NONE: break;
    case Type::BYTE: _field.byteVal = other._field.byteVal; break;
    case Type::BOOLEAN: _field.boolVal = other._field.boolVal; break;
    case Type::INTEGER: _field.intVal = other._field.intVal; break;
    case Type::UNSIGNED: _field.unsignedVal = other._field.unsignedVal; break;
    case Type::FLOAT: _field.floatVal = other._field.floatVal; break;
    case Type::DOUBLE: _field.doubleVal = other._field.doubleVal; break;
    case Type::STRING: *_field.strVal = *other._field.strVal; break;
    case Type::VECTOR: *_field.vectorVal = *other._field.vectorVal; break;
    case Type::MAP: *_field.mapVal = *other._field.mapVal; break;
    case Type::INT_KEY_MAP: *_field.intKeyMapVal = *other._field.intKeyMapVal; break;
    }
}

Value& Value::operator=(const Value& other)
{
    if (this == &other) return *this;
    // An example is v = v.asValueVector()[0]: clearing v first would destroy the element being
    // read.
    if (isContainerType(_type) || isContainerType(other._type)) {
        // The source may live inside this value's tree (freed by reset), or
        // this value inside the source's (changed while it is copied): copy
        // first, then install.
        Value copy(other);
        // Should the copy throw, this value is still unchanged, and the move that installs it
        // cannot throw.
        return *this = std::move(copy);
    }
    copyFrom(other);  // strings and scalars own no other value
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other) return *this;
    // Detach the source before clearing: it may live inside this value's tree.
    Field field = other._field;
    // With v = std::move(v.asValueVector()[0]), clear() destroys the source element itself. By
    // then it is NONE, so its destructor frees nothing and the payload saved in the locals
    // survives.
    Type type = other._type;
    std::memset(&other._field, 0, sizeof other._field);
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

// For scalar types only: the tag is set without allocating, so STRING or a container type would
// sit over a null pointer. The caller writes the payload right after.
void Value::setScalarType(Type type)
{
    if (_type != type) {
        clear();
        _type = type;
    }
}

// The argument of these scalar assignments arrives by value, so a number read out of this value's
// own tree is unaffected when that tree is freed.
Value& Value::operator=(unsigned char v) { setScalarType(Type::BYTE); _field.byteVal = v; return *this; }
Value& Value::operator=(int v) { setScalarType(Type::INTEGER); _field.intVal = v; return *this; }
Value& Value::operator=(unsigned int v) { setScalarType(Type::UNSIGNED); _field.unsignedVal = v; return *this; }
Value& Value::operator=(float v) { setScalarType(Type::FLOAT); _field.floatVal = v; return *this; }
Value& Value::operator=(double v) { setScalarType(Type::DOUBLE); _field.doubleVal = v; return *this; }
Value& Value::operator=(bool v) { setScalarType(Type::BOOLEAN); _field.boolVal = v; return *this; }

Value& Value::operator=(const char* v)
{
    // Converting to std::string selects the overload below; assigning the pointer itself would
    // call this operator again without end.
    return *this = std::string(v ? v : "");
}

Value& Value::operator=(const std::string& v)
{
    if (_type == Type::STRING) {
        *_field.strVal = v;
        return *this;
    }
    // v may be a key of a map held by this value, so it is copied before the old content goes.
    return *this = Value(v);
}

// These build the new value first and move it in afterwards, so the argument may be a container
// nested in this one, which the move assignment destroys when it clears the old content.
Value& Value::operator=(const ValueVector& v) { return *this = Value(v); }
Value& Value::operator=(ValueVector&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueMap& v) { return *this = Value(v); }
Value& Value::operator=(ValueMap&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueMapIntKey& v) { return *this = Value(v); }
Value& Value::operator=(ValueMapIntKey&& v) { return *this = Value(std::move(v)); }

// ---- housekeeping ---------------------------------------------------------

void Value::clear()
{
    // Deleting a container destroys its child values, whose destructors come back here, so the
    // recursion is as deep as the nesting.
    switch (_type) {
    case Type::STRING: delete _field.strVal; break;
    case Type::VECTOR: delete _field.vectorVal; break;
    case Type::MAP: delete _field.mapVal; break;
    case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
    default: break;
    }
    // With the payload zeroed and the tag at NONE, a second call finds nothing to delete.
    std::memset(&_field, 0, sizeof _field);
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // A matching type keeps its content: the result is a live payload of that type, not
    // necessarily an empty one.
    if (_type == type) return;
    clear();
    switch (type) {
    case Type::STRING: _field.strVal = new std::string(); break;
    case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
    case Type::MAP: {
        auto* map = new ValueMap();
        map->max_load_factor(1.0f);
        _field.mapVal = map;
        break;
    }
    case Type::INT_KEY_MAP: {
        auto* map = new ValueMapIntKey();
        map->max_load_factor(1.0f);
        _field.intKeyMapVal = map;
        break;
    }
    default: break;
    }
    // The tag changes only after the allocation, so if new throws the value remains the NONE that
    // clear() left.
    _type = type;
}

// ---- conversions ----------------------------------------------------------

unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    // Keeps the low 8 bits: 300 reads as 44 and -1 as 255.
    case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
    case Type::UNSIGNED: return static_cast<unsigned char>(_field.unsignedVal);
    // Saturates to the int range first and then keeps the low 8 bits, so 300.7 gives 44 and 1e10
    // gives 255.
    case Type::FLOAT: return static_cast<unsigned char>(truncToInt(_field.floatVal));
    case Type::DOUBLE: return static_cast<unsigned char>(truncToInt(_field.doubleVal));
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return static_cast<unsigned char>(utils::atoi(_field.strVal->c_str()));
    default: return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    // Keeps the bit pattern, so 4294967295 reads as -1, whereas a DOUBLE of the same size
    // saturates at INT_MAX.
    case Type::UNSIGNED: return static_cast<int>(_field.unsignedVal);
    case Type::FLOAT: return truncToInt(_field.floatVal);
    case Type::DOUBLE: return truncToInt(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return utils::atoi(_field.strVal->c_str());
    default: return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    // Wraps, so -1 reads as 4294967295, as the text "-1" does; a FLOAT or DOUBLE of -1 gives 0.
    case Type::INTEGER: return static_cast<unsigned int>(_field.intVal);
    case Type::UNSIGNED: return _field.unsignedVal;
    case Type::FLOAT: return truncToUnsigned(_field.floatVal);
    case Type::DOUBLE: return truncToUnsigned(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1u : 0u;
    case Type::STRING: return textToUnsigned(*_field.strVal);
    default: return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    // A float has 24 bits of precision, so larger integers may be rounded: 16777217 reads as
    // 16777216.
    case Type::INTEGER: return static_cast<float>(_field.intVal);
    case Type::UNSIGNED: return static_cast<float>(_field.unsignedVal);
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return narrowToFloat(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING: return narrowToFloat(utils::atof(_field.strVal->c_str()));
    default: return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::UNSIGNED: return _field.unsignedVal;
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return _field.doubleVal;
    case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
    // utils::atof keeps seven decimals even for a double, so text that asString made from a DOUBLE
    // may lose digits on the way back: "0.1234567890123456" reads as 0.1234567.
    case Type::STRING: return utils::atof(_field.strVal->c_str());
    default: return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal != 0;
    case Type::INTEGER: return _field.intVal != 0;
    case Type::UNSIGNED: return _field.unsignedVal != 0;
    case Type::FLOAT: return _field.floatVal != 0.0f;
    case Type::DOUBLE: return _field.doubleVal != 0.0;
    case Type::BOOLEAN: return _field.boolVal;
    // The text is compared, not parsed: only these two spellings are false, so "", "0.0" and
    // "False" read as true.
    case Type::STRING: return !(*_field.strVal == "0" || *_field.strVal == "false");
    // NONE and containers are false, even a container that has elements.
    default: return false;
    }
}

std::string Value::asString() const
{
    if (_type == Type::STRING) return *_field.strVal;

    std::stringstream ss;
    switch (_type) {
    // An unsigned char streams as a character, so the byte 65 gives "A" and not "65".
    case Type::BYTE: ss << _field.byteVal; break;
    case Type::INTEGER: ss << _field.intVal; break;
    case Type::UNSIGNED: ss << _field.unsignedVal; break;
    // Fixed notation pads and rounds to seven decimals: 0.5 gives "0.5000000" and 1e-8 gives
    // "0.0000000".
    case Type::FLOAT: ss << std::fixed << std::setprecision(7) << _field.floatVal; break;
    case Type::DOUBLE: ss << std::fixed << std::setprecision(16) << _field.doubleVal; break;
    case Type::BOOLEAN: ss << (_field.boolVal ? "true" : "false"); break;
    // NONE and containers give an empty string; getDescription is the way to print a container's
    // content.
    default: break;
    }
    return ss.str();
}

// ---- container access -----------------------------------------------------

ValueVector& Value::asValueVector()
{
    if (_type == Type::VECTOR) return *_field.vectorVal;
    reportMismatch(vectorMismatchReported, "asValueVector", _type);
    // The old content is lost: an INTEGER 5 becomes an empty vector. In return the reference
    // points into this value, so what the caller adds stays here.
    reset(Type::VECTOR);
    return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const
{
    if (_type == Type::VECTOR) return *_field.vectorVal;
    reportMismatch(vectorMismatchReported, "asValueVector", _type);
    // A const value cannot be converted, so it keeps its type and content and the caller sees the
    // shared empty vector.
    return ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    if (_type == Type::MAP) return *_field.mapVal;
    reportMismatch(mapMismatchReported, "asValueMap", _type);
    // NONE gets here without a report, so a fresh map entry turns into a nested map on first use,
    // as in root["a"].asValueMap()["b"] = 1.
    reset(Type::MAP);
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const
{
    if (_type == Type::MAP) return *_field.mapVal;
    reportMismatch(mapMismatchReported, "asValueMap", _type);
    return ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    // MAP and INT_KEY_MAP do not convert into each other: a MAP accessed here is reported and
    // replaced by an empty map, even if its keys are numeric text.
    reportMismatch(intKeyMapMismatchReported, "asIntKeyMap", _type);
    reset(Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    reportMismatch(intKeyMapMismatchReported, "asIntKeyMap", _type);
    return ValueMapIntKeyNull;
}

// ---- description ----------------------------------------------------------

std::string Value::getDescription() const
{
    // The leading line break puts the text below whatever precedes it in a log; an INTEGER 5 gives
    // a line break, 5 and another line break.
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

}  // namespace gx
