/*
 * Tests gx::base64Decode through two helpers. decode() passes the decoder a buffer of exactly the
 * input's size, copies the result into a Decoded and frees the decoder's buffer, so the tests
 * compare plain values. encode() is a separate encoder that supplies the input of the round-trip
 * test. The cases cover padding, skipped bytes, dropped leftovers, the length limit, and a lone
 * digit before padding, which must fail with messages.
 */
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace base64_test {

using Bytes = std::vector<unsigned char>;

// Decodes text given as exactly its own bytes (no terminating NUL to lean
// on), so a read past the length shows under the address sanitizer.
struct Decoded {
    std::int64_t length = -1;
    Bytes bytes;
    bool nullOutput = false;
};

Decoded decode(const std::string& text)
{
    const Bytes input(text.begin(), text.end());
    // Address 1 marks a pointer the decoder has not touched. It differs from null, so nullOutput
    // is true only if the decoder itself stored null, and the marker is never passed to free().
    unsigned char* out = reinterpret_cast<unsigned char*>(std::uintptr_t(1));
    Decoded d;
    d.length = gx::base64Decode(input.data(), std::int64_t(input.size()), &out);
    d.nullOutput = out == nullptr;
    if (out != nullptr && d.length > 0) d.bytes.assign(out, out + d.length);
    if (out != reinterpret_cast<unsigned char*>(std::uintptr_t(1))) std::free(out);
    return d;
}

// Nonzero lineLength must be at least 4, as lineLength / 4 is a divisor. With 76, CRLF follows
// every 19 groups, that is every 57 input bytes.
std::string encode(const Bytes& bytes, size_t lineLength)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Three bytes fill 24 bits, cut into four 6-bit indices: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46, or "TWFu".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (n > 1) v |= std::uint32_t(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        text += n > 2 ? kAlphabet[v & 63] : '=';
        if (lineLength != 0 && (i / 3 + 1) % (lineLength / 4) == 0) text += "\r\n";
    }
    return text;
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string expected;  // decoded bytes; empty means nothing is returned
};

TEST(Base64, DecodesTable)
{
    // In "+/09az" the digits 62, 63, 52, 61 make FB FD 3D, and the leftover "az" is dropped.
    const DecodeCase cases[] = {
        {"full group", "TWFu", "Man"},
        {"one pad", "TWE=", "Ma"},
        {"two pads", "TQ==", "M"},
        {"two groups", "TWFuTWFu", "ManMan"},
        {"unpadded leftovers are dropped", "TWFuTQ", "Man"},
        {"line breaks and spaces skipped", "TW\r\nF u\n", "Man"},
        {"NUL and foreign bytes skipped", std::string("TW\0Fu-_", 7), "Man"},
        {"stops at the first pad", "TWFu=TWFu", "Man"},
        {"all digit kinds", "+/09az", "\xfb\xfd\x3d"},
        {"empty", "", ""},
        {"only padding", "==", ""},
        {"too short for a byte", "TW", ""},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.text);
        EXPECT_EQ(d.length, std::int64_t(c.expected.size())) << c.name;
        EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), c.expected) << c.name;
        EXPECT_EQ(d.nullOutput, c.expected.empty()) << c.name;
    }
}

TEST(Base64, ReadsNoFurtherThanTheLength)
{
    // The second group lies inside the string but past the length of 4, so reading on would give 6
    // bytes, not 3.
    const std::string text = "TWFuTWFu";
    unsigned char* out = nullptr;
    ASSERT_EQ(gx::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), 4, &out), 3);
    EXPECT_EQ(std::string(out, out + 3), "Man");
    std::free(out);
}

TEST(Base64, SingleDigitBeforePaddingFailsWithMessages)
{
    // One digit carries 6 of a byte's 8 bits, hence the 2 missing. In the second text the failure
    // also discards the complete group "TWFu".
    for (const char* text : {"T=", "TWFuT==="}) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const Decoded d = decode(text);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_TRUE(d.nullOutput) << text;
        EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos) << text;
        EXPECT_NE(out.find("Base64Utils: error decoding"), std::string::npos) << text;
    }
}

TEST(Base64, RoundTripsEveryByteAtEveryTailLength)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = static_cast<unsigned char>(i);
    // The step of 37 is 1 modulo 3, so sizes 1, 38, 75 and on to 223 cycle through all three tail
    // lengths.
    for (size_t size = 1; size <= all.size(); size += 37) {
        const Bytes content(all.begin(), all.begin() + std::ptrdiff_t(size));
        for (const size_t lineLength : {size_t(0), size_t(76)}) {
            const Decoded d = decode(encode(content, lineLength));
            EXPECT_EQ(d.bytes, content) << "size " << size << ", lines " << lineLength;
        }
    }
}

}  // namespace base64_test
