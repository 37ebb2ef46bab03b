// Values: the tagged scalars, texts, lists and maps that property lists become.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// Tagged value: one scalar, one text, one list or one map of values.
// Strings and containers are owned on the heap and copied deeply.
class Value {
public:
    enum class Type : std::int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    static const Value Null;

    constexpr Value() noexcept : _field{}, _type(Type::NONE) {}
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // Assignments are safe when the source lives inside this value's own
    // tree (v = v.asValueMap()["k"]) and when the source is this value.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Scalar conversions; they never fail (see Value.cpp for the table).
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // Container access. Malformed input never makes a payload be read in the
    // wrong form: on a value of another type the const forms return the
    // shared empty container, and the mutable forms turn the value into an
    // empty container of the asked type (as a map's operator[] creates a
    // missing entry) and return it. Mismatches other than NONE are logged
    // once.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    std::string getDescription() const;

    void clear();
    void reset(Type type);

private:
    union Field {
        double doubleVal;  // first member: value-initialising the union zeroes all 8 bytes
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    void copyFrom(const Value& other);  // target must not own the source
    void setScalarType(Type type);

    Field _field;
    Type _type;
};

}  // namespace gx
