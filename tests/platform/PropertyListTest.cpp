// Property lists to values and back, and what malformed lists do.
#include "FileUtilsFixture.h"

#include "host/PropertyList.h"
#include "platform/FileUtilsApple.h"
#include "support/LogCapture.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace property_list_test {

using gx::Value;
using gx::ValueMap;
using gx::ValueVector;
using host::PlistNode;
using Type = gx::Value::Type;

// ---- binary lists built byte by byte ------------------------------------------

void bigEndian(std::string& s, std::uint64_t v, int width)
{
    // Pushes the most significant byte first: 0x0102 with width 4 becomes 00 00 01 02. Bytes of v
    // above the given width are dropped without notice, so the caller picks a width that holds the
    // value.
    for (int i = width - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Objects given as their encoded bytes, with 4-byte offsets and references;
// object 0 is the root.
std::string binaryList(const std::vector<std::string>& objects)
{
    std::string s = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& o : objects) {
        // Taken before the object is appended, and counted from the start of the list including
        // the 8-byte header, so object 0 is at offset 8.
        offsets.push_back(s.size());
        s += o;
    }
    std::uint64_t table = s.size();
    for (std::uint64_t o : offsets) bigEndian(s, o, 4);
    // Start of the 32-byte trailer that a binary list ends with: six zero bytes, the two sizes,
    // then the object count, the root's index and the start of the offset table, 8 bytes each. The
    // 4s written here have to match the widths used for the offset table above and in arrayOf.
    s.append(6, '\0');
    s.push_back(4);  // offset size
    s.push_back(4);  // reference size
    bigEndian(s, objects.size(), 8);
    bigEndian(s, 0, 8);
    bigEndian(s, table, 8);
    return s;
}

// An array of references (4 bytes each).
std::string arrayOf(const std::vector<std::uint32_t>& refs)
{
    std::string s;
    // The low half of the marker byte holds counts up to 14; the value 15 means that the count
    // follows as an integer object. 0x12 marks an integer of 2^2 = 4 bytes, which is why the count
    // is then written 4 wide. One reference to object 1 gives A1 00 00 00 01.
    if (refs.size() < 15) {
        s.push_back(static_cast<char>(0xA0 | refs.size()));
    } else {
        s.push_back(static_cast<char>(0xAF));
        s.push_back(static_cast<char>(0x12));
        bigEndian(s, refs.size(), 4);
    }
    for (std::uint32_t r : refs) bigEndian(s, r, 4);
    return s;
}

// A chain of `depth` arrays, each holding the next.
std::string nestedBinary(std::uint32_t depth)
{
    std::vector<std::string> objects;
    // Depth 3 gives object 0 holding 1, object 1 holding 2, and an empty object 2. Writing the
    // test as i + 1 < depth keeps the unsigned arithmetic from wrapping for depth 0, which still
    // yields one empty array.
    for (std::uint32_t i = 0; i + 1 < depth; ++i) objects.push_back(arrayOf({i + 1}));
    objects.push_back(arrayOf({}));
    return binaryList(objects);
}

// sampleTree and expectSample belong together: a key added to one has to be added to the other,
// and to the hand-written text in XmlListReadsByTheTable, or the comparison of the two encodings
// no longer holds.
class PropertyListTest : public gxtest::FileUtilsFixture {
protected:
    // Asks for a map, so a list with an array at its root comes back empty just as a malformed one
    // does. The size is passed as an int, which bounds what a test can feed in.
    ValueMap fromBytes(const std::string& bytes)
    {
        return fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size()));
    }

    // The body goes in as it stands, neither escaped nor checked. Tests rely on this to pass
    // unclosed elements, and must escape markup characters themselves.
    static std::string xmlList(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n" +
               body + "\n</plist>\n";
    }

    // The same content in both encodings: each reading-table row once.
    static PlistNode sampleTree()
    {
        PlistNode root = PlistNode::makeDictionary();
        // keys and children run in parallel, child i belonging to key i, so both are pushed in one
        // place to keep them the same length.
        auto add = [&root](const char* key, PlistNode value) {
            root.keys.push_back(key);
            root.children.push_back(std::move(value));
        };
        add("int", PlistNode::makeInteger(3));
        add("negative", PlistNode::makeInteger(-7));
        // 2^32 + 5, the 4294967301 of the XML text. It does not fit 32 bits, and its low 32 bits
        // are 5, which expectSample looks for.
        add("wide", PlistNode::makeInteger(0x100000005LL));
        add("real", PlistNode::makeReal(0.5));
        add("yes", PlistNode::makeBoolean(true));
        add("no", PlistNode::makeBoolean(false));
        // Two UTF-8 bytes for one accented letter, then three characters that XML must escape, so
        // that both text encoding and markup are exercised. The hex escape ends at the l because
        // that is not a hex digit.
        add("text", PlistNode::makeString("h\xC3\xA9llo <&>"));
        PlistNode date;
        date.kind = PlistNode::Kind::Date;
        date.real = 600000000.0;
        add("date", date);
        // The length is passed along because data may hold any byte, zero included. The XML text
        // carries the same two bytes as base64: AQI= decodes to 01 02.
        add("data", PlistNode::makeData("\x01\x02", 2));
        PlistNode list = PlistNode::makeArray();
        list.children.push_back(PlistNode::makeInteger(1));
        list.children.push_back(PlistNode::makeString("x"));
        add("list", list);
        PlistNode inner = PlistNode::makeDictionary();
        inner.keys.push_back("k");
        inner.children.push_back(PlistNode::makeReal(2.25));
        add("inner", inner);
        return root;
    }

    static void expectSample(const ValueMap& m)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Within the helper
        // it stops before the lookups below, which need every key to be there.
        ASSERT_EQ(m.size(), 11u);
        struct Row {
            const char* key;
            Type type;
        } rows[] = {
            {"int", Type::INTEGER}, {"negative", Type::INTEGER}, {"wide", Type::INTEGER},
            {"real", Type::DOUBLE}, {"yes", Type::BOOLEAN},      {"no", Type::BOOLEAN},
            {"text", Type::STRING}, {"date", Type::NONE},        {"data", Type::NONE},
            {"list", Type::VECTOR}, {"inner", Type::MAP},
        };
        for (const Row& r : rows) {
            auto it = m.find(r.key);
            ASSERT_NE(it, m.end()) << r.key << " must be present, even when it has no value form";
            // Dates and data blocks have no counterpart among the values, yet their keys stay in
            // the map with type NONE. Dropping them would fail both the count above and the
            // lookup.
            EXPECT_EQ(it->second.getType(), r.type) << r.key;
        }
        EXPECT_EQ(m.at("int").asInt(), 3);
        EXPECT_EQ(m.at("negative").asInt(), -7);
        EXPECT_EQ(m.at("wide").asInt(), 5) << "cut to its low 32 bits";
        // 0.5 and 2.25 are exact in binary, so comparing with == is sound here.
        EXPECT_EQ(m.at("real").asDouble(), 0.5);
        EXPECT_TRUE(m.at("yes").asBool());
        EXPECT_FALSE(m.at("no").asBool());
        EXPECT_EQ(m.at("text").asString(), "h\xC3\xA9llo <&>");
        const ValueVector& list = m.at("list").asValueVector();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].getType(), Type::INTEGER);
        EXPECT_EQ(list[1].asString(), "x");
        EXPECT_EQ(m.at("inner").asValueMap().at("k").asDouble(), 2.25);
    }
};

TEST_F(PropertyListTest, XmlListReadsByTheTable)
{
    const std::string xml = xmlList(
        "<dict>"
        "<key>int</key><integer>3</integer>"
        "<key>negative</key><integer>-7</integer>"
        "<key>wide</key><integer>4294967301</integer>"
        "<key>real</key><real>0.5</real>"
        "<key>yes</key><true/>"
        "<key>no</key><false/>"
        "<key>text</key><string>h\xC3\xA9llo &lt;&amp;&gt;</string>"
        "<key>date</key><date>2020-01-05T10:40:00Z</date>"
        "<key>data</key><data>AQI=</data>"
        "<key>list</key><array><integer>1</integer><string>x</string></array>"
        "<key>inner</key><dict><key>k</key><real>2.25</real></dict>"
        "</dict>");
    expectSample(fromBytes(xml));

    // The same bytes again, this time through a file named relative to the package directory, so
    // the reading from memory and the reading from disk are held to one table.
    put(package + "sample.plist", xml);
    expectSample(fu->getValueMapFromFile("sample.plist"));
}

TEST_F(PropertyListTest, BinaryListReadsByTheSameTable)
{
    std::string binary;
    ASSERT_TRUE(host::serializePropertyList(sampleTree(), host::PlistFormat::Binary, &binary));
    // Without this check the test would pass just as well if the serializer had written XML, since
    // the reader accepts both.
    ASSERT_EQ(binary.compare(0, 8, "bplist00"), 0);
    expectSample(fromBytes(binary));
}

TEST_F(PropertyListTest, RootOfTheWrongKindGivesAnEmptyContainer)
{
    const std::string array = xmlList("<array><integer>1</integer><string>two</string></array>");
    const std::string dict = xmlList("<dict><key>a</key><integer>1</integer></dict>");
    put(package + "array.plist", array);
    put(package + "dict.plist", dict);

    EXPECT_TRUE(fromBytes(array).empty());
    EXPECT_TRUE(fu->getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("dict.plist").empty());
    // An empty result also stands for a file that could not be read, so the array file is read
    // with the matching call too: its two elements show that the emptiness above came from the
    // kind of the root.
    ValueVector v = fu->getValueVectorFromFile("array.plist");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].asInt(), 1);
    EXPECT_EQ(v[1].asString(), "two");
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
}

// A list that cannot be read, does not parse or has the other root says so
// once, naming the file.
TEST_F(PropertyListTest, EachFailedListSaysSoOnce)
{
    put(package + "array.plist", xmlList("<array><integer>1</integer></array>"));
    put(package + "dict.plist", xmlList("<dict><key>a</key><integer>1</integer></dict>"));
    put(package + "empty.plist", "");
    put(package + "broken.plist", xmlList("<dict><key>a</key>"));
    const struct {
        const char* name;
        bool asMap;
        // Only the beginning of the expected line. The entry for broken.plist stops after the
        // colon and leaves the wording of the parser's reason open.
        std::string line;
    } cases[] = {
        {"missing.plist", true, "FileUtils: cannot read missing.plist: not found"},
        {"missing.plist", false, "FileUtils: cannot read missing.plist: not found"},
        {"empty.plist", true, "FileUtils: cannot read the property list empty.plist: property list is empty"},
        {"broken.plist", true, "FileUtils: cannot read the property list broken.plist: "},
        {"array.plist", true, "FileUtils: the property list array.plist does not hold a dictionary"},
        {"dict.plist", false, "FileUtils: the property list dict.plist does not hold an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so that one case's message cannot be counted for the next.
        gxtest::LogCapture log;
        // The conditional runs just one of the two readers, so a single line is expected for a
        // single read. Calling both would log twice.
        EXPECT_TRUE(c.asMap ? fu->getValueMapFromFile(c.name).empty() : fu->getValueVectorFromFile(c.name).empty());
        ASSERT_EQ(log.count(), 1u);
        // rfind with position 0 can match only at the very start, which makes this a "starts with"
        // test.
        EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
    }
}

TEST_F(PropertyListTest, WrittenValuesReadBack)
{
    ValueMap inner;
    // The five characters with a predefined entity in XML. They come back intact only if writing
    // escapes them and reading undoes it, and they are checked at the top level as well as inside
    // a list.
    inner["deep"] = Value(std::string("<&>\"'"));
    ValueVector list;
    list.push_back(Value(1));
    list.push_back(Value(inner));
    ValueMap m;
    m["byte"] = Value(static_cast<unsigned char>(7));
    m["int"] = Value(-12);
    // Above 2147483647, the largest signed 32-bit value, so a detour through a signed int that
    // clamps would show.
    m["unsigned"] = Value(4000000000u);
    m["float"] = Value(0.5f);
    // Neither 0.1 nor 1/3 is exact in binary. A text form needs up to 17 significant digits to
    // lead back to the same double, so printing with the usual 6 would fail the == checks below.
    m["double"] = Value(0.1);
    m["third"] = Value(1.0 / 3.0);
    m["bool"] = Value(true);
    m["empty"] = Value(std::string());
    m["list"] = Value(list);
    m["map"] = Value(inner);

    const std::string path = writable + "out.plist";
    ASSERT_TRUE(fu->writeValueMapToFile(m, path));
    ValueMap r = fu->getValueMapFromFile(path);
    // Settled before the lookups, because [] adds a missing key with a default value instead of
    // failing.
    ASSERT_EQ(r.size(), m.size());
    EXPECT_EQ(r["byte"].getType(), Type::INTEGER);
    EXPECT_EQ(r["byte"].asInt(), 7);
    EXPECT_EQ(r["int"].asInt(), -12);
    EXPECT_EQ(r["unsigned"].asUnsignedInt(), 4000000000u);
    EXPECT_EQ(r["float"].getType(), Type::DOUBLE) << "a float comes back as a real";
    EXPECT_EQ(r["float"].asDouble(), 0.5);
    EXPECT_EQ(r["double"].asDouble(), 0.1) << "reals keep every bit";
    EXPECT_EQ(r["third"].asDouble(), 1.0 / 3.0);
    EXPECT_TRUE(r["bool"].asBool());
    EXPECT_EQ(r["empty"].asString(), "");
    EXPECT_EQ(r["map"].asValueMap().at("deep").asString(), "<&>\"'");
    ASSERT_EQ(r["list"].asValueVector().size(), 2u);
    EXPECT_EQ(r["list"].asValueVector()[1].asValueMap().at("deep").asString(), "<&>\"'");

    // Writes over the same path with a smaller map. Size 1 shows that the old file was replaced
    // and not merged with its ten entries.
    ValueMap again;
    again["other"] = Value(1);
    ASSERT_TRUE(fu->writeToFile(again, path));
    EXPECT_EQ(fu->getValueMapFromFile(path).size(), 1u);
}

TEST_F(PropertyListTest, WritingAMapDropsItsNoneEntriesEverywhere)
{
    const std::string path = writable + "compact.plist";
    ValueMap only;
    only["nothing"] = Value();
    ASSERT_TRUE(fu->writeValueMapToFile(only, path));
    EXPECT_TRUE(only.empty()) << "the caller's map is compacted too";
    // A map read from a missing file is empty too, so the file's existence is checked separately.
    EXPECT_TRUE(exists(path));
    EXPECT_TRUE(fu->getValueMapFromFile(path).empty());

    ValueMap nested;
    nested["none"] = Value();
    nested["n"] = Value(5);
    ValueVector v;
    // NONE stands at the front, twice in a row and at the end. The pair catches a loop that steps
    // past the element following an erased one, and the two ends catch off-by-one limits. Only 1
    // and 2 may remain, in that order.
    for (const Value& x : {Value(), Value(1), Value(), Value(), Value(2), Value()}) v.push_back(x);
    nested["v"] = Value(v);
    ValueMap m;
    m["nested"] = Value(nested);
    m["gone"] = Value();
    ASSERT_TRUE(fu->writeValueMapToFile(m, path));

    // First the caller's own map is checked, where "gone" has left the top level and "none" the
    // nested map, and then the file, so that both are known to be compacted at every level.
    ASSERT_EQ(m.size(), 1u);
    const ValueMap& n = m["nested"].asValueMap();
    EXPECT_EQ(n.size(), 2u);
    ASSERT_EQ(n.at("v").asValueVector().size(), 2u);
    EXPECT_EQ(n.at("v").asValueVector()[0].asInt(), 1);
    EXPECT_EQ(n.at("v").asValueVector()[1].asInt(), 2);
    EXPECT_EQ(fu->getValueMapFromFile(path)["nested"].asValueMap().at("v").asValueVector().size(), 2u);
}

TEST_F(PropertyListTest, UnstorableValuesFailTheWriteAndKeepTheOldFile)
{
    const std::string path = writable + "keep.plist";
    ValueVector good;
    good.push_back(Value(std::string("old")));
    ASSERT_TRUE(fu->writeValueVectorToFile(good, path));
    const std::string before = read(path);

    // A vector written as the root is not compacted: a NONE in it makes the write fail, whereas
    // the same NONE in a vector inside a map is dropped.
    ValueVector withNone = good;
    withNone.push_back(Value());
    EXPECT_FALSE(fu->writeValueVectorToFile(withNone, path));
    EXPECT_FALSE(fu->writeValueVectorToFile(withNone, writable + "new.plist"));
    EXPECT_FALSE(exists(writable + "new.plist")) << "no new file";

    // Dictionary keys in a property list are strings, so a map keyed by integers cannot be stored,
    // even when it sits inside a map that could.
    gx::ValueMapIntKey intKeys;
    intKeys[1] = Value(1);
    ValueMap m;
    m["ints"] = Value(intKeys);
    EXPECT_FALSE(fu->writeValueMapToFile(m, path));
    // Compared after all the failed writes to this path, so none of them may have emptied or
    // partly rewritten the file before finding the bad value.
    EXPECT_EQ(read(path), before);
}

TEST_F(PropertyListTest, DirectoryAndFileAreJoinedWithASeparator)
{
    // The using declaration makes the member callable from the test without changing the class
    // itself.
    struct Exposed : gx::FileUtilsApple {
        using gx::FileUtilsApple::getFullPathForDirectoryAndFilename;
    } exposed;
    put(writable + "a/b/c", "x");
    // A decoy: gluing "a/b" and "c" together without a separator gives this existing file, so a
    // missing slash would return a wrong path instead of failing quietly as not found.
    put(writable + "a/bc", "y");
    EXPECT_EQ(exposed.getFullPathForDirectoryAndFilename(writable + "a/b", "c"), writable + "a/b/c");
    EXPECT_EQ(exposed.getFullPathForDirectoryAndFilename(writable + "a/b/", "c"), writable + "a/b/c");
    // The directory exists but the file does not, and the result is an empty string rather than a
    // path to nothing.
    EXPECT_EQ(exposed.getFullPathForDirectoryAndFilename(writable + "a/b/", "d"), "");
    put(package + "sheets/s.plist", "x");
    EXPECT_EQ(exposed.getFullPathForDirectoryAndFilename("sheets/", "s.plist"), package + "sheets/s.plist");
    EXPECT_EQ(exposed.getFullPathForDirectoryAndFilename("sheets", "s.plist"), package + "sheets/s.plist");
}

// ---- bad input ---------------------------------------------------------------------

TEST_F(PropertyListTest, MalformedListsGiveAnEmptyMapAndAClearError)
{
    std::string valid;
    ASSERT_TRUE(host::serializePropertyList(sampleTree(), host::PlistFormat::Binary, &valid));

    // A header that promises far more than the list holds: 2^62 bytes of data follow in name only.
    // The reader has to compare the length with what is left before it allocates or copies.
    std::string hugeData;
    hugeData.push_back(static_cast<char>(0x4F));  // data, length follows
    hugeData.push_back(static_cast<char>(0x13));  // 8-byte integer
    bigEndian(hugeData, 1ULL << 62, 8);
    // The same for an array. 2^60 references of 4 bytes each would take 2^62 bytes, so the count
    // has to be checked before room is reserved for it.
    std::string hugeArray;
    hugeArray.push_back(static_cast<char>(0xAF));
    hugeArray.push_back(static_cast<char>(0x13));
    bigEndian(hugeArray, 1ULL << 60, 8);

    // Every object holds the next one twice: 2^40 nodes once expanded.
    std::vector<std::string> doubling;
    // The whole list takes only 565 bytes and is 41 levels deep, and no array holds itself.
    // Neither the size, the depth nor the cycle check can stop it, so the nodes have to be counted
    // while they are expanded.
    for (std::uint32_t i = 0; i < 40; ++i) doubling.push_back(arrayOf({i + 1, i + 1}));
    doubling.push_back(arrayOf({}));

    // Left unclosed on purpose: the depth has to be reported before the missing end tags are, or
    // the error would be "malformed".
    std::string deepXml;
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    // Nesting the parser sees although a plain search for '>' would not.
    auto nestedXml = [](const std::string& open) {
        std::string xml = "<plist>";
        for (int i = 0; i < 100000; ++i) xml += open;
        for (int i = 0; i < 100000; ++i) xml += "</array>";
        return xml + "</plist>";
    };

    struct Case {
        const char* what;
        std::string bytes;
        // Searched for anywhere in the message. It pins down which check refused the input, not
        // the full wording. The oversized case is all blanks and one byte over the limit, so the
        // size has to be judged before the content.
        const char* error;
    } cases[] = {
        {"nothing", "", "empty"},
        {"plain text", "just some words", "malformed"},
        {"an unclosed XML list", xmlList("<dict><key>a</key><integer>1</integer>"), "malformed"},
        {"a binary header alone", "bplist00", "truncated"},
        {"a binary list without its trailer", valid.substr(0, valid.size() - 20), "binary"},
        {"100000 nested XML arrays", deepXml, "deep"},
        {"100000 nested arrays with \"/>\" in an attribute", nestedXml("<array x=\"/>\">"), "deep"},
        {"100000 nested arrays with '>' in an attribute", nestedXml("<array x=\"a>b\">"), "deep"},
        {"100000 nested arrays with closing tags in instructions", nestedXml("<array><?x > </array> ?>"), "deep"},
        {"100000 nested binary arrays", nestedBinary(100000), "deep"},
        {"a binary array holding itself", binaryList({arrayOf({0})}), "itself"},
        {"a binary list that doubles 40 times", binaryList(doubling), "too many"},
        {"a data block of 2^62 bytes", binaryList({hugeData}), "malformed"},
        {"an array of 2^60 elements", binaryList({hugeArray}), "malformed"},
        {"more than the size limit", std::string(host::kMaxPropertyListBytes + 1, ' '), "too large"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(fromBytes(c.bytes).empty()) << c.what;
        // Catches work that grows out of proportion to the input, such as expanding the doubling
        // list in full. The time is compared after the call returns, so a true endless loop would
        // hang here and not fail.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.what;

        host::PlistNode node;
        std::string error;
        // Parsed a second time directly, because the map reader gives back only an empty map and
        // not the reason.
        EXPECT_FALSE(host::parsePropertyList(c.bytes.data(), c.bytes.size(), &node, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }

    // Nesting within the limit still reads.
    host::PlistNode node;
    // Guards against limits so tight that they turn away reasonable lists; the error argument can
    // be left out.
    std::string shallow = nestedBinary(100);
    EXPECT_TRUE(host::parsePropertyList(shallow.data(), shallow.size(), &node));
}

TEST_F(PropertyListTest, TruncatedAndScrambledListsNeverCrash)
{
    std::string binary;
    std::string xml;
    ASSERT_TRUE(host::serializePropertyList(sampleTree(), host::PlistFormat::Binary, &binary));
    ASSERT_TRUE(host::serializePropertyList(sampleTree(), host::PlistFormat::Xml, &xml));

    for (const std::string* source : {&binary, &xml}) {
        // Each proper prefix, from no bytes to all but the last. The full list is not among them.
        for (size_t n = 0; n < source->size(); ++n) {
            ValueMap m = fromBytes(source->substr(0, n));
            // A binary list is read from the trailer at its end, so each cut destroys it. XML cut
            // after its last end tag may still be complete, so its outcome is left open.
            if (source == &binary) {
                EXPECT_TRUE(m.empty()) << "binary cut at " << n;
            }
            // In a buffer of exactly those bytes, so that reading past the
            // cut is seen (a string has its terminator behind).
            std::vector<char> exact(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(n));
            host::PlistNode node;
            // Only surviving matters, so the result is ignored. For n = 0 the vector is empty and
            // its data pointer may be null, which the parser has to accept along with size 0.
            host::parsePropertyList(exact.data(), exact.size(), &node);
        }
        // A fixed seed gives the same rounds in each run, so a crash can be reproduced. The
        // generator starts over for the second source.
        std::mt19937 random(12345);
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = *source;
            int flips = 1 + static_cast<int>(random() % 4);
            // Starts from an intact copy each round and overwrites one to four bytes, so most of
            // the structure survives and the damage reaches deeper than the header checks.
            for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
            fromBytes(bytes);  // any result, as long as it is one
        }
    }
}

}  // namespace property_list_test
