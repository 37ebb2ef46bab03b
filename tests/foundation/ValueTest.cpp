/*
 * Pins down how gx::Value converts between its types, prints itself, owns its payload and behaves
 * when it is read as the wrong container. Scalar conversions run from one table, where each row
 * builds a Value and lists its six readings. The other tests build small trees by hand, and those
 * that compare whole trees use sameTree. The ownership tests copy or move a value, change one side
 * and then look at the other. A leak fails no expectation here and shows up only when the tests
 * run under a sanitizer.
 */
#include "foundation/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace value_test {

using gx::Value;
using gx::ValueMap;
using gx::ValueMapIntKey;
using gx::ValueVector;
using Type = gx::Value::Type;

// Structural equality of two value trees (map order may differ).
bool sameTree(const Value& a, const Value& b)
{
    // Types must match before contents are compared, so the integer 1 and the text "1" differ
    // although both print as 1.
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
    case Type::VECTOR: {
        const ValueVector& va = a.asValueVector();
        const ValueVector& vb = b.asValueVector();
        if (va.size() != vb.size()) return false;
        for (size_t i = 0; i < va.size(); ++i)
            if (!sameTree(va[i], vb[i])) return false;
        return true;
    }
    case Type::MAP: {
        const ValueMap& ma = a.asValueMap();
        const ValueMap& mb = b.asValueMap();
        if (ma.size() != mb.size()) return false;
        // Keys are unique and the sizes are equal, so finding each entry of one map in the other
        // is enough. For {x, y} against {x, z} the search for y fails, and no pass in the other
        // direction is needed.
        for (const auto& entry : ma) {
            auto it = mb.find(entry.first);
            if (it == mb.end() || !sameTree(entry.second, it->second)) return false;
        }
        return true;
    }
    case Type::INT_KEY_MAP: {
        const ValueMapIntKey& ma = a.asIntKeyMap();
        const ValueMapIntKey& mb = b.asIntKeyMap();
        if (ma.size() != mb.size()) return false;
        for (const auto& entry : ma) {
            auto it = mb.find(entry.first);
            if (it == mb.end() || !sameTree(entry.second, it->second)) return false;
        }
        return true;
    }
    // Doubles are compared as numbers because their text stops after 16 decimals, where 1e-20 and
    // 0.0 would look the same. A NaN is therefore unequal even to itself.
    case Type::DOUBLE:
        return a.asDouble() == b.asDouble();
    default:
        // The remaining scalars are compared by their printed text. Floats print seven decimals,
        // so 1e-9f and 0.0f count as equal here. Two null values both print nothing and match.
        return a.asString() == b.asString();
    }
}

// ---- scalar conversions -----------------------------------------------------

struct ConversionCase {
    // Becomes the last part of the test's name, so it must be unique within the table and use only
    // letters, digits and underscores.
    const char* name;
    // A factory instead of a stored Value: the value is constructed while its test runs, not while
    // the table is set up.
    std::function<Value()> make;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    float asFloat;
    double asDouble;
    bool asBool;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing row would be printed
// as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ValueConversion : public ::testing::TestWithParam<ConversionCase> {};

// NaN compares equal to NaN here; everything else exactly.
template <typename F>
void expectSameFloat(F actual, F expected, const char* what)
{
    // EXPECT_EQ would fail on the NaN rows even for a correct result, since NaN is unequal to
    // itself.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what;
    else
        EXPECT_EQ(actual, expected) << what;
}

// Texts are parsed separately for each kind of reading. The integer readings of "1.19209290e-07"
// stop at the point and give 1, while the float readings honour the exponent and give about
// 1.19e-07. Negative texts wrap in the unsigned reading, so "-5" gives UINT_MAX - 4, whereas the
// double -2.9 gives 0.
TEST_P(ValueConversion, FollowsTheTable)
{
    const ConversionCase& c = GetParam();
    const Value v = c.make();
    EXPECT_EQ(v.asByte(), c.asByte);
    EXPECT_EQ(v.asInt(), c.asInt);
    EXPECT_EQ(v.asUnsignedInt(), c.asUnsigned);
    expectSameFloat(v.asFloat(), c.asFloat, "asFloat");
    expectSameFloat(v.asDouble(), c.asDouble, "asDouble");
    EXPECT_EQ(v.asBool(), c.asBool);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The expected float reading of a double beyond the float range, such as 1e300.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The expected byte is the low eight bits of the integer: 300 is 256 + 44 and gives 44, and -1
// gives 255. Fractions are cut toward zero first, so -2.9 becomes -2 and then 254. Numbers outside
// the int range stop at its ends: 1e10 becomes INT_MAX with the low byte 255, and -1e20 becomes
// INT_MIN with the low byte 0. A NaN reads as 0 in the integer columns but is still true as a
// bool.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueConversion,
    ::testing::Values(
        ConversionCase{"none", [] { return Value(); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"byte200", [] { return Value(static_cast<unsigned char>(200)); }, 200, 200, 200, 200.0f, 200.0,
                       true},
        ConversionCase{"byte0", [] { return Value(static_cast<unsigned char>(0)); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"int300", [] { return Value(300); }, 44, 300, 300, 300.0f, 300.0, true},
        ConversionCase{"intMinus1", [] { return Value(-1); }, 255, -1, UINT_MAX, -1.0f, -1.0, true},
        ConversionCase{"int0", [] { return Value(0); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"unsignedMax", [] { return Value(UINT_MAX); }, 255, -1, UINT_MAX, 4294967296.0f,
                       4294967295.0, true},
        ConversionCase{"float2_9", [] { return Value(2.9f); }, 2, 2, 2, 2.9f, static_cast<double>(2.9f), true},
        ConversionCase{"floatMinus0_5", [] { return Value(-0.5f); }, 0, 0, 0, -0.5f, -0.5, true},
        ConversionCase{"doubleMinus2_9", [] { return Value(-2.9); }, 254, -2, 0, -2.9f, -2.9, true},
        ConversionCase{"double300_7", [] { return Value(300.7); }, 44, 300, 300, 300.7f, 300.7, true},
        // saturation instead of undefined casts
        ConversionCase{"floatHuge", [] { return Value(1e10f); }, 255, INT_MAX, UINT_MAX, 1e10f,
                       static_cast<double>(1e10f), true},
        ConversionCase{"doubleHugeNegative", [] { return Value(-1e20); }, 0, INT_MIN, 0, -1e20f, -1e20, true},
        ConversionCase{"double5e9", [] { return Value(5e9); }, 255, INT_MAX, UINT_MAX, 5e9f, 5e9, true},
        ConversionCase{"doubleBeyondFloat", [] { return Value(1e300); }, 255, INT_MAX, UINT_MAX, kInf, 1e300, true},
        ConversionCase{"doubleNaN", [] { return Value(kNaN); }, 0, 0, 0, std::nanf(""), kNaN, true},
        ConversionCase{"floatNaN", [] { return Value(std::nanf("")); }, 0, 0, 0, std::nanf(""), kNaN, true},
        ConversionCase{"doubleZero", [] { return Value(0.0); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"boolTrue", [] { return Value(true); }, 1, 1, 1, 1.0f, 1.0, true},
        ConversionCase{"boolFalse", [] { return Value(false); }, 0, 0, 0, 0.0f, 0.0, false},
        // texts
        ConversionCase{"text12abc", [] { return Value("12abc"); }, 12, 12, 12, 12.0f, 12.0, true},
        ConversionCase{"textAbc", [] { return Value("abc"); }, 0, 0, 0, 0.0f, 0.0, true},
        ConversionCase{"text300", [] { return Value("300"); }, 44, 300, 300, 300.0f, 300.0, true},
        ConversionCase{"textSpaces", [] { return Value(" \t42"); }, 42, 42, 42, 42.0f, 42.0, true},
        ConversionCase{"textMinus1", [] { return Value("-1"); }, 255, -1, UINT_MAX, -1.0f, -1.0, true},
        ConversionCase{"textMinus5", [] { return Value("-5"); }, 251, -5, UINT_MAX - 4, -5.0f, -5.0, true},
        ConversionCase{"text2_9", [] { return Value("2.9"); }, 2, 2, 2, 2.9f, 2.9, true},
        ConversionCase{"textNineDecimals", [] { return Value("0.123456789"); }, 0, 0, 0, 0.1234567f, 0.1234567, true},
        ConversionCase{"textExponent", [] { return Value("1.19209290e-07"); }, 1, 1, 1,
                       static_cast<float>(1.1920929e-07), 1.1920929e-07, true},
        ConversionCase{"textIntMax", [] { return Value("2147483647"); }, 255, INT_MAX, 2147483647u, 2147483648.0f,
                       2147483647.0, true},
        ConversionCase{"textBeyondInt", [] { return Value("99999999999"); }, 255, INT_MAX, UINT_MAX, 99999999999.0f,
                       99999999999.0, true},
        ConversionCase{"textBelowInt", [] { return Value("-99999999999"); }, 0, INT_MIN, UINT_MAX, -99999999999.0f,
                       -99999999999.0, true},
        ConversionCase{"textBeyond64Bits", [] { return Value("123456789012345678901234567890"); }, 255, INT_MAX,
                       UINT_MAX, 1.23456789e29f, 123456789012345678901234567890.0, true},
        ConversionCase{"textUnsignedMax", [] { return Value("4294967295"); }, 255, INT_MAX, UINT_MAX, 4294967296.0f,
                       4294967295.0, true},
        ConversionCase{"textEmpty", [] { return Value(""); }, 0, 0, 0, 0.0f, 0.0, true},
        // containers read as nothing
        ConversionCase{"vector", [] { return Value(ValueVector{Value(5)}); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"map", [] { return Value(ValueMap{{"a", Value(5)}}); }, 0, 0, 0, 0.0f, 0.0, false},
        ConversionCase{"intKeyMap", [] { return Value(ValueMapIntKey{{1, Value(5)}}); }, 0, 0, 0, 0.0f, 0.0,
                       false}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(ValueAsBool, OnlyZeroAndFalseTextsAreFalse)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // The whole text decides, not the number in it: "00" and "0.0" are true although they parse as
    // zero, and so is the empty text. Case and surrounding spaces count as well.
    for (Case c : {Case{"0", false}, Case{"false", false}, Case{"", true}, Case{"FALSE", true},
                   Case{"False", true}, Case{"00", true}, Case{"0.0", true}, Case{"no", true}, Case{" 0", true},
                   Case{"false ", true}, Case{"true", true}, Case{"1", true}}) {
        EXPECT_EQ(Value(c.text).asBool(), c.expected) << '"' << c.text << '"';
    }
    // A text with an embedded NUL is not the text "0".
    EXPECT_TRUE(Value(std::string("0\0", 2)).asBool());
}

TEST(ValueAsString, FormatsEachType)
{
    struct Case {
        Value value;
        std::string expected;
    };
    // Floats print seven decimals and doubles sixteen, padded with zeros. A byte prints as the
    // character it encodes, so 65 gives "A" and not "65". Null and containers print nothing.
    const Case cases[] = {
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(0.1f), "0.1000000"},
        {Value(1.5f), "1.5000000"},
        {Value(1.5), "1.5000000000000000"},
        {Value(-0.25), "-0.2500000000000000"},
        {Value(3), "3"},
        {Value(-42), "-42"},
        {Value(UINT_MAX), "4294967295"},
        {Value(static_cast<unsigned char>('A')), "A"},
        {Value("h\xC3\xA9llo"), "h\xC3\xA9llo"},
        {Value(), ""},
        {Value(ValueVector{Value(1)}), ""},
        {Value(ValueMap{{"k", Value(1)}}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.asString(), c.expected);
}

TEST(ValueAsString, FixedNotationForLargeNumbers)
{
    // A double holds 1e20 exactly, so its 21 digits before the point are exact too. In the next
    // check 1e-9 is far below half of the seventh decimal and rounds to zero.
    EXPECT_EQ(Value(1e20).asString(), "100000000000000000000.0000000000000000");
    EXPECT_EQ(Value(1e-9f).asString(), "0.0000000");
}

// ---- construction, assignment, ownership -------------------------------------

TEST(ValueConstruction, TypesAndNullTexts)
{
    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value::Null.isNull());
    EXPECT_TRUE(gx::ValueVectorNull.empty());
    EXPECT_TRUE(gx::ValueMapNull.empty());
    EXPECT_TRUE(gx::ValueMapIntKeyNull.empty());

    // The cast gives the null pointer a type and so selects the text constructor. A null text
    // becomes an empty STRING, not a null Value, and the assignment below follows the same rule.
    Value fromNullText(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNullText.getType(), Type::STRING);
    EXPECT_EQ(fromNullText.asString(), "");

    Value v(5);
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "");
}

TEST(ValueConstruction, MapsKeepLoadFactors)
{
    ValueMap source;
    // 0.5 differs from the standard default of 1.0, so a copy that rebuilt the map with default
    // settings would be caught.
    source.max_load_factor(0.5f);
    source["a"] = Value(1);
    Value copied(source);
    EXPECT_FLOAT_EQ(copied.asValueMap().max_load_factor(), 0.5f);

    Value reset;
    reset.reset(Type::MAP);
    EXPECT_FLOAT_EQ(reset.asValueMap().max_load_factor(), 1.0f);
    // Here a live MAP payload is replaced by a container of another type, so the old map has to be
    // released.
    reset.reset(Type::INT_KEY_MAP);
    EXPECT_FLOAT_EQ(reset.asIntKeyMap().max_load_factor(), 1.0f);
}

TEST(ValueAssignment, ScalarAssignmentsChangeTypeAndFreeTheOldPayload)
{
    Value v("text");  // the sanitizer build reports the string if it leaks
    // All steps use the same Value, so each assignment starts from whatever payload the previous
    // one left. The literal's exact type must decide the result: 4u gives UNSIGNED and 1.5f gives
    // FLOAT, with no widening to INTEGER or DOUBLE.
    v = 7;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 7);
    v = 2.5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    v = 1.5f;
    EXPECT_EQ(v.getType(), Type::FLOAT);
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    v = 4u;
    EXPECT_EQ(v.getType(), Type::UNSIGNED);
    v = static_cast<unsigned char>(9);
    EXPECT_EQ(v.getType(), Type::BYTE);
    v = ValueVector{Value(1), Value(2)};
    EXPECT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    v = std::string("back");
    EXPECT_EQ(v.asString(), "back");
    // The value still holds a string here, so clear() must release a payload as well as reset the
    // type.
    v.clear();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.asInt(), 0);
}

TEST(ValueAssignment, CopyOntoStringKeepsBothIntact)
{
    // Both sides already own a string, so the assignment has to replace one text with another
    // instead of filling an empty value.
    Value target("old text that is long enough to live on the heap");
    Value source("new text");
    target = source;
    EXPECT_EQ(target.asString(), "new text");
    // Changing the source afterwards shows whether the target has its own copy or still shares the
    // source's text.
    source = "changed";
    EXPECT_EQ(target.asString(), "new text");
}

// Builds the tree [{numbers: [1, 2.5, "three"], flag: true}, {list: [[], {}]}]. Each call returns
// an unrelated tree, so one call can serve as the reference for another. The copy test indexes
// into this shape by position and key, so a change here must be carried over to those paths.
Value nestedTree()
{
    ValueMap inner1;
    inner1["numbers"] = Value(ValueVector{Value(1), Value(2.5), Value("three")});
    inner1["flag"] = Value(true);
    ValueMap inner2;
    // An empty vector and an empty map both print nothing, but sameTree still tells them apart by
    // type.
    inner2["list"] = Value(ValueVector{Value(ValueVector{}), Value(ValueMap{})});
    return Value(ValueVector{Value(std::move(inner1)), Value(std::move(inner2))});
}

TEST(ValueCopy, DeepCopyIsIndependent)
{
    Value original = nestedTree();
    Value copy(original);
    // If the copy were wrong from the start, the edits below would prove nothing, so the test
    // stops here in that case.
    ASSERT_TRUE(sameTree(copy, original));

    // The three edits replace a leaf, grow a nested vector and erase a key. A payload shared
    // between the two trees at one of these places would make the edit appear in the original.
    copy.asValueVector()[0].asValueMap()["numbers"].asValueVector()[2] = "changed";
    copy.asValueVector()[1].asValueMap()["list"].asValueVector().push_back(Value(9));
    copy.asValueVector()[0].asValueMap().erase("flag");

    const Value expected = nestedTree();
    EXPECT_TRUE(sameTree(original, expected));
    EXPECT_FALSE(sameTree(copy, expected));
    EXPECT_EQ(original.asValueVector()[0].asValueMap()["numbers"].asValueVector()[2].asString(), "three");

    Value assigned(5);
    assigned = original;
    EXPECT_TRUE(sameTree(assigned, expected));
    // Emptying the assigned tree destroys its nested values, which must not be the ones the
    // original still holds.
    assigned.asValueVector().clear();
    EXPECT_TRUE(sameTree(original, expected));
}

TEST(ValueMove, MoveHandsThePayloadOver)
{
    Value source("moved text");
    Value target(std::move(source));
    // A moved-from Value has to be null, which is stricter than the unspecified state that
    // standard containers may be left in.
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.asString(), "");
    EXPECT_EQ(target.asString(), "moved text");

    Value tree = nestedTree();
    Value other(3);
    other = std::move(tree);
    EXPECT_TRUE(tree.isNull());
    EXPECT_TRUE(sameTree(other, nestedTree()));

    Value container;
    container = std::move(other);  // replaces nothing, frees nothing twice
    EXPECT_EQ(container.getType(), Type::VECTOR);
}

TEST(ValueSelfAssignment, LeavesTheValueUnchanged)
{
    Value map(ValueMap{{"a", Value(1)}, {"b", Value("two")}});
    const Value expected(map);
    Value& alias = map;

    map = alias;
    EXPECT_TRUE(sameTree(map, expected));
    // Moving normally leaves the source null, but here the source is also the target, so the
    // contents must survive.
    map = std::move(alias);
    EXPECT_TRUE(sameTree(map, expected));
    // The source is the value's own payload. Freeing or clearing it before copying would lose both
    // entries.
    map = alias.asValueMap();
    EXPECT_TRUE(sameTree(map, expected));

    Value text("keep");
    Value& textAlias = text;
    text = textAlias;
    text = std::move(textAlias);
    EXPECT_EQ(text.asString(), "keep");
}

// Assignments whose source lives inside the target's own tree, or whose
// target lives inside the source's tree.
TEST(ValueSelfAssignment, FromItsOwnDescendant)
{
    {
        // The source is a node inside the tree being replaced. Freeing the old tree first would
        // destroy the source before it is read, so the new content has to be secured beforehand.
        Value v(ValueMap{{"k", Value(ValueMap{{"inner", Value(7)}})}, {"other", Value("x")}});
        v = v.asValueMap()["k"];
        EXPECT_TRUE(sameTree(v, Value(ValueMap{{"inner", Value(7)}})));
    }
    {
        Value v(ValueVector{Value(42), Value("s")});
        // Even a plain integer is at risk: the 42 lives in the vector's storage, which goes away
        // when the type changes.
        v = v.asValueVector()[0];
        EXPECT_EQ(v.getType(), Type::INTEGER);
        EXPECT_EQ(v.asInt(), 42);
    }
    {
        Value v(ValueVector{Value("a text long enough to be allocated on the heap")});
        v = v.asValueVector()[0];
        EXPECT_EQ(v.asString(), "a text long enough to be allocated on the heap");
    }
    {
        Value v(ValueVector{Value(ValueVector{Value(1), Value(2)}), Value(3)});
        // With a move, the child's payload must be detached from the tree before the tree is
        // freed, or it would be freed along with it.
        v = std::move(v.asValueVector()[0]);
        EXPECT_TRUE(sameTree(v, Value(ValueVector{Value(1), Value(2)})));
    }
    {
        Value v(ValueVector{Value(ValueVector{Value(1)})});
        // The source is now the inner ValueVector itself, so this goes through the container
        // assignment and not the one taking a Value.
        v = v.asValueVector()[0].asValueVector();
        EXPECT_TRUE(sameTree(v, Value(ValueVector{Value(1)})));
    }
}

TEST(ValueSelfAssignment, IntoItsOwnDescendant)
{
    Value v(ValueMap{{"k", Value(1)}, {"j", Value("s")}});
    const Value before(v);
    // The source contains the target here, so writing into k while copying could pick up a
    // half-changed tree.
    v.asValueMap()["k"] = v;  // k becomes a copy of the whole map as it was

    // The expected result is {k: {k: 1, j: "s"}, j: "s"}: the inner k still holds 1, and the
    // nesting ends there.
    ASSERT_EQ(v.getType(), Type::MAP);
    EXPECT_TRUE(sameTree(v.asValueMap()["k"], before));
    EXPECT_EQ(v.asValueMap()["j"].asString(), "s");
}

// ---- container access on the wrong type ------------------------------------

TEST(ValueWrongType, ConstAccessGivesEmptyContainers)
{
    // Being const, the value cannot turn into the requested container, so the accessors must
    // answer with empty ones. The asString check afterwards shows that the text is still there.
    const Value text("not a map");
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_TRUE(text.asIntKeyMap().empty());
    EXPECT_EQ(text.asString(), "not a map");

    const Value vector(ValueVector{Value(1)});
    EXPECT_TRUE(vector.asValueMap().empty());
}

TEST(ValueWrongType, MalformedTreeReadsAsEmpty)
{
    // A lesson file whose "steps" entry is a text instead of an array.
    Value root(ValueMap{{"steps", Value("garbage")}});
    ValueVector& steps = root.asValueMap()["steps"].asValueVector();
    EXPECT_TRUE(steps.empty());
    // The non-const operator[] inserts a null Value for each absent key, so a chain of lookups
    // never breaks and ends in 0. It also means that such a read leaves the key "missing" behind
    // in root.
    EXPECT_EQ(root.asValueMap()["missing"].asValueMap()["deeper"].asInt(), 0);

    Value scalar(3.5);
    ValueMap& map = scalar.asValueMap();
    map["a"] = Value(1);
    Value other(true);
    // If wrong-type access handed out one shared fallback container, the entry "a" would turn up
    // here.
    ValueMap& otherMap = other.asValueMap();  // a separate container
    EXPECT_TRUE(otherMap.empty());
    EXPECT_EQ(map.size(), 1u);  // still valid and unchanged
    // A second access must reach the same container, so the entry written through the first
    // reference is still found.
    EXPECT_EQ(scalar.asValueMap()["a"].asInt(), 1);
}

TEST(ValueWrongType, MissingKeyBecomesAContainerOnUse)
{
    Value root(ValueMap{});
    // The lookup inserts a null Value, which asValueVector() turns into a VECTOR in place. The
    // pushed element therefore lands in root itself, as the fresh lookups below confirm.
    root.asValueMap()["list"].asValueVector().push_back(Value(5));
    ASSERT_EQ(root.asValueMap()["list"].getType(), Type::VECTOR);
    EXPECT_EQ(root.asValueMap()["list"].asValueVector()[0].asInt(), 5);
}

// ---- description -----------------------------------------------------------

TEST(ValueDescription, ScalarsAndEmptyContainers)
{
    // A description begins and ends with a newline. Null contributes no text, so only those two
    // remain.
    EXPECT_EQ(Value().getDescription(), "\n\n");
    EXPECT_EQ(Value(3).getDescription(), "\n3\n");
    EXPECT_EQ(Value("hi").getDescription(), "\nhi\n");
    EXPECT_EQ(Value(ValueVector{}).getDescription(), "\n[\n]\n");
    EXPECT_EQ(Value(ValueMap{}).getDescription(), "\n{\n}\n");
    EXPECT_EQ(Value(ValueMapIntKey{}).getDescription(), "\n{\n}\n");
}

TEST(ValueDescription, NestedContainers)
{
    // Each level adds one tab, and entries are labelled with their index or key. A scalar follows
    // its label on the same line, while a container opens on the next one, which leaves a space
    // after the colon at the line's end. Each non-empty map has a single entry, because the order
    // of an unordered map is not fixed and the expected text must be.
    Value v(ValueVector{Value(1), Value(ValueVector{Value("a")}), Value(ValueMap{{"k", Value(true)}}),
                        Value(ValueMapIntKey{{5, Value()}}), Value(ValueVector{})});
    EXPECT_EQ(v.getDescription(),
              "\n"
              "[\n"
              "\t0: 1\n"
              "\t1: \n\t[\n\t\t0: a\n\t]\n"
              "\t2: \n\t{\n\t\tk: true\n\t}\n"
              "\t3: \n\t{\n\t\t5: \n\t}\n"
              "\t4: \n\t[\n\t]\n"
              "]\n");
}

}  // namespace value_test
