/*
 * Checks that ZipUtils recognises compressed buffers, restores zlib, gzip and GXZ data byte for
 * byte, and refuses damaged or oversized input. Test streams are made on the spot, by zlib itself
 * or by gxz::makeContainer, and go to the reader together with an Output that receives and frees
 * the result. The damaged GXZ inputs are small edits of one good container. Failure codes differ:
 * the inflateMemory functions return 0 and the GXZ reader returns -1, but both must set the output
 * pointer to null.
 */
#include "foundation/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gxz/GxzWriter.h"

namespace zip_utils_test {

using Bytes = std::vector<unsigned char>;
using gx::ZipUtils;

// Owns what the functions under test hand back. It starts as a dangling
// marker so that a function that forgets to set its output shows.
unsigned char* const kUnset = reinterpret_cast<unsigned char*>(std::uintptr_t(1));
struct Output {
    unsigned char* bytes = kUnset;
    ~Output()
    {
        // Freeing the marker address would be invalid, while free() accepts null, so the marker is
        // the one value to leave out. The functions under test must return memory that free() can
        // release.
        if (bytes != kUnset) std::free(bytes);
    }
};

// Bytes that compress but not trivially.
Bytes patterned(size_t size)
{
    Bytes b(size);
    // The fixed seed gives the same bytes on each run, so the positions damaged in later tests do
    // not move.
    std::uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Sixteen letters carry about four bits each, so deflate can shrink the data to roughly
        // half. The value comes from bits 16 to 19 because the lowest bits of such a generator
        // repeat after a few steps.
        b[i] = static_cast<unsigned char>((x >> 16) % 16 + 'a');
    }
    return b;
}

// Deflates size bytes of data (zeros when null) into a zlib (15) or gzip
// (31) stream, feeding it in chunks so huge contents need no buffer.
Bytes deflateStream(const unsigned char* data, size_t size, int windowBits)
{
    z_stream s{};
    // The 31 is 15 + 16: the same 32 KB window, with the added 16 asking zlib for a gzip header
    // and trailer.
    EXPECT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    static const Bytes zeros(1 << 20, 0);
    Bytes out;
    unsigned char chunk[1 << 16];
    size_t done = 0;
    int flush = Z_NO_FLUSH;
    do {
        const size_t n = std::min(size - done, zeros.size());
        // The cast is there because zlib declares next_in without const; deflate only reads
        // through it. Without data, the same block of zeros is fed again in each round.
        s.next_in = const_cast<unsigned char*>(data != nullptr ? data + done : zeros.data());
        s.avail_in = static_cast<uInt>(n);
        done += n;
        // The round that uses up the input also finishes the stream. For size 0 that is the first
        // round, which yields a valid empty stream.
        flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled chunk may mean that more output is pending, so deflate is called
        // again until it leaves room.
        do {
            s.next_out = chunk;
            s.avail_out = sizeof chunk;
            deflate(&s, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return out;
}

Bytes zlibOf(const Bytes& b) { return deflateStream(b.data(), b.size(), 15); }
Bytes gzipOf(const Bytes& b) { return deflateStream(b.data(), b.size(), 31); }

// ---- Recognising buffers -------------------------------------------------

struct SignatureCase {
    const char* name;
    Bytes bytes;
    bool gzip;
    bool gxz;
};

Bytes withPrefix(const char* prefix, size_t size)
{
    Bytes b(size, 0);
    // The copy is limited to size, so a buffer shorter than the prefix is not overrun.
    std::memcpy(b.data(), prefix, std::min(size, std::strlen(prefix)));
    return b;
}

TEST(ZipUtilsSignature, RecognisesGzipAndGxzByTheirFirstBytes)
{
    // Two bytes settle gzip, but GXZ needs its full 16-byte header, so 15 bytes are refused
    // despite an intact signature. Being recognised does not mean being readable: the enciphered
    // form counts as GXZ here, yet inflating it fails further below.
    const SignatureCase cases[] = {
        {"gzip magic", {0x1F, 0x8B}, true, false},
        {"gzip magic, one byte", {0x1F}, false, false},
        {"wrong second byte", {0x1F, 0x8C, 0, 0}, false, false},
        {"plain GXZ", withPrefix("GXZ!", 16), false, true},
        {"enciphered GXZ", withPrefix("GXZp", 16), false, true},
        {"GXZ one byte short", withPrefix("GXZ!", 15), false, false},
        {"other fourth byte", withPrefix("GXZ?", 16), false, false},
        {"another signature", withPrefix("ABC!", 16), false, false},
        {"empty", {}, false, false},
    };
    for (const auto& c : cases) {
        const auto size = static_cast<std::int64_t>(c.bytes.size());
        EXPECT_EQ(ZipUtils::isGZipBuffer(c.bytes.data(), size), c.gzip) << c.name;
        EXPECT_EQ(ZipUtils::isGXZBuffer(c.bytes.data(), size), c.gxz) << c.name;
    }
    // The sizes are large enough to pass a length check, so the null pointer itself has to be
    // noticed.
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    EXPECT_FALSE(ZipUtils::isGXZBuffer(nullptr, 16));
}

// ---- zlib and gzip -------------------------------------------------------

struct RoundTripCase {
    size_t size;
    // The starting size of the output buffer. It may affect how often the buffer grows, but not
    // the result.
    std::int64_t hint;
};

class ZipUtilsInflate : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ZipUtilsInflate, ZlibAndGzipRoundTrip)
{
    const Bytes content = patterned(GetParam().size);
    for (const Bytes& stream : {zlibOf(content), gzipOf(content)}) {
        Output out;
        const std::int64_t n = ZipUtils::inflateMemorySized(stream.data(), std::int64_t(stream.size()), &out.bytes,
                                                            GetParam().hint);
        // Length and pointer are asserted first, since memcmp would otherwise read content.size()
        // bytes from a buffer that may be shorter or absent.
        ASSERT_EQ(n, std::int64_t(content.size()));
        ASSERT_NE(out.bytes, nullptr);
        EXPECT_EQ(std::memcmp(out.bytes, content.data(), content.size()), 0);
    }
}

// In numbers: 300000 exceeds 262144 but fits in 524288 after one doubling, and growing from 1 to
// hold 100000 takes 17 doublings, to 131072.
INSTANTIATE_TEST_SUITE_P(Sizes, ZipUtilsInflate,
                         ::testing::Values(RoundTripCase{1, ZipUtils::DEFAULT_INFLATE_HINT},
                                           // needs one doubling of the default 256 KB
                                           RoundTripCase{300000, ZipUtils::DEFAULT_INFLATE_HINT},
                                           // many doublings from a tiny start
                                           RoundTripCase{100000, 1},
                                           // ends exactly at the end of the first buffer
                                           RoundTripCase{4096, 4096},
                                           // a hint of nothing still inflates
                                           RoundTripCase{5000, 0}));

TEST(ZipUtilsInflate, DefaultEntryInflatesGzip)
{
    const Bytes content = patterned(300000);
    const Bytes stream = gzipOf(content);
    Output out;
    ASSERT_EQ(ZipUtils::inflateMemory(stream.data(), std::int64_t(stream.size()), &out.bytes), 300000);
    EXPECT_EQ(std::memcmp(out.bytes, content.data(), content.size()), 0);
}

TEST(ZipUtilsInflate, BadStreamsFailWithNothingReturned)
{
    const Bytes content = patterned(70000);
    const Bytes zlib = zlibOf(content);
    const Bytes gzip = gzipOf(content);

    Bytes corrupted = zlib;
    corrupted[corrupted.size() / 2] ^= 0xFF;
    Bytes badChecksum = gzip;
    // The gzip trailer is eight bytes, the CRC-32 followed by the length, so the sixth byte from
    // the end is the third byte of the checksum.
    badChecksum[badChecksum.size() - 6] ^= 0x01;  // the CRC-32 in the trailer

    // A stream that asks for a preset dictionary.
    Bytes needsDictionary;
    {
        z_stream s{};
        deflateInit(&s, Z_DEFAULT_COMPRESSION);
        // This has to happen before the first deflate call, so that the zlib header records that a
        // dictionary is needed. Inflating then stops and asks for it.
        deflateSetDictionary(&s, reinterpret_cast<const Bytef*>("dictionary"), 10);
        unsigned char buf[256];
        s.next_in = const_cast<unsigned char*>(content.data());
        s.avail_in = 100;
        s.next_out = buf;
        s.avail_out = sizeof buf;
        // One call is enough to finish, because 100 input bytes fit easily into the 256-byte
        // buffer.
        deflate(&s, Z_FINISH);
        needsDictionary.assign(buf, buf + (sizeof buf - s.avail_out));
        deflateEnd(&s);
    }

    // zlib data ends in a 4-byte checksum and gzip data in an 8-byte trailer. The rows that cut
    // off just these still hold all the content, and must be refused all the same because the
    // stream never reaches its end.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"zlib cut in half", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2)},
        {"zlib without its checksum", Bytes(zlib.begin(), zlib.end() - 4)},
        {"zlib header only", Bytes(zlib.begin(), zlib.begin() + 2)},
        {"gzip cut in half", Bytes(gzip.begin(), gzip.begin() + gzip.size() / 2)},
        {"gzip without its trailer", Bytes(gzip.begin(), gzip.end() - 8)},
        {"gzip magic only", {0x1F, 0x8B}},
        {"corrupted data", corrupted},
        {"wrong gzip checksum", badChecksum},
        {"preset dictionary", needsDictionary},
        {"not compressed", patterned(1000)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        // With 1024 the output buffer has to grow before a late fault is met, so a grown buffer
        // must be released too. The default hint holds all 70000 bytes from the start.
        for (const std::int64_t hint : {std::int64_t(1024), ZipUtils::DEFAULT_INFLATE_HINT}) {
            Output out;
            EXPECT_EQ(ZipUtils::inflateMemorySized(c.bytes.data(), std::int64_t(c.bytes.size()), &out.bytes, hint), 0)
                << c.name << ", hint " << hint;
            EXPECT_EQ(out.bytes, nullptr) << c.name << ", hint " << hint;
        }
    }
}

TEST(ZipUtilsInflate, OutputMayReachTheCapButNotPassIt)
{
    const Bytes content = patterned(10000);
    const Bytes stream = zlibOf(content);
    // By doubling, a hint of 1 goes from 8192 to 16384 and 3000 goes from 6000 to 12000, so
    // neither lands on 10000, and the last hint starts above it. The content's size must decide,
    // not the buffer's.
    for (const std::int64_t hint : {std::int64_t(1), std::int64_t(3000), std::int64_t(1 << 20)}) {
        Output exact;
        EXPECT_EQ(ZipUtils::inflateMemorySized(stream.data(), std::int64_t(stream.size()), &exact.bytes, hint, 10000),
                  10000)
            << "hint " << hint;
        Output over;
        EXPECT_EQ(ZipUtils::inflateMemorySized(stream.data(), std::int64_t(stream.size()), &over.bytes, hint, 9999), 0)
            << "hint " << hint;
        EXPECT_EQ(over.bytes, nullptr);
    }
}

TEST(ZipUtilsInflate, BombBeyondTheDefaultCapFails)
{
    // Well under a megabyte of gzip that would inflate to one byte more than
    // allowed.
    const Bytes bomb = deflateStream(nullptr, size_t(ZipUtils::MAX_INFLATED_SIZE) + 1, 31);
    // Confirms that the input itself is small, so only the size of its output can be the reason
    // for the refusal.
    ASSERT_LT(bomb.size(), 1000000u);
    Output out;
    EXPECT_EQ(ZipUtils::inflateMemory(bomb.data(), std::int64_t(bomb.size()), &out.bytes), 0);
    EXPECT_EQ(out.bytes, nullptr);
}

TEST(ZipUtilsInflate, EmptyStreamGivesNothing)
{
    // The stream is well formed but holds no bytes. The result is the same as for a failure, 0 and
    // null, so a caller cannot tell the two apart.
    const Bytes stream = zlibOf({});
    Output out;
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), std::int64_t(stream.size()), &out.bytes), 0);
    EXPECT_EQ(out.bytes, nullptr);
}

// ---- GXZ containers ------------------------------------------------------

Bytes containerOf(const Bytes& content)
{
    Bytes container;
    std::string error;
    // The ASSERT macros work only in functions returning void, so a failure is recorded here and
    // the container is returned regardless.
    EXPECT_TRUE(gxz::makeContainer(content.data(), content.size(), container, &error)) << error;
    return container;
}

// Stores v with its highest byte first: 20001 is 0x4E21 and becomes 00 00 4E 21. The buffer must
// reach at least to at + 4.
void putBigEndian32(Bytes& b, size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v >> 24);
    b[at + 1] = static_cast<unsigned char>(v >> 16);
    b[at + 2] = static_cast<unsigned char>(v >> 8);
    b[at + 3] = static_cast<unsigned char>(v);
}

TEST(ZipUtilsGXZ, WriterAndReaderRoundTrip)
{
    // Zeros compress near deflate's limit: the reader's ratio check must
    // still let them through.
    for (const Bytes& content : {patterned(1), patterned(50000), Bytes(4 << 20, 0)}) {
        const Bytes container = containerOf(content);
        ASSERT_TRUE(ZipUtils::isGXZBuffer(container.data(), std::int64_t(container.size())));

        // The first 12 of the 16 header bytes: the signature, the compression type at 4, the
        // version at 6 and four zeros. The length at 12 depends on the content and is left out.
        const unsigned char header[12] = {'G', 'X', 'Z', '!', 0, 0, 0, gxz::VERSION, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(container.data(), header, sizeof header), 0);

        Output out;
        ASSERT_EQ(ZipUtils::inflateGXZBuffer(container.data(), std::int64_t(container.size()), &out.bytes),
                  std::int64_t(content.size()));
        EXPECT_EQ(std::memcmp(out.bytes, content.data(), content.size()), 0);
    }
}

TEST(ZipUtilsGXZ, WriterRefusesEmptyContent)
{
    Bytes container;
    std::string error;
    // The pointer is valid, so the zero length alone must cause the refusal.
    const unsigned char byte = 0;
    EXPECT_FALSE(gxz::makeContainer(&byte, 0, container, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ZipUtilsGXZ, BadContainersFailWithNothingReturned)
{
    const Bytes content = patterned(20000);
    const Bytes good = containerOf(content);
    // Each edit works on a fresh copy, so damage from one row cannot leak into the next.
    const auto changed = [&](auto edit) {
        Bytes b = good;
        edit(b);
        return b;
    };
    const auto withLength = [&](std::uint32_t length) {
        return changed([&](Bytes& b) { putBigEndian32(b, 12, length); });
    };

    // The stored length must match the stream exactly, so one byte more or less is an error.
    // Deflate expands data by at most about 1032 times, so the payload of roughly 10 KB could
    // never fill the claimed 64 MiB.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"header only, cut", Bytes(good.begin(), good.begin() + 15)},
        {"header without payload", Bytes(good.begin(), good.begin() + 16)},
        {"payload cut short", Bytes(good.begin(), good.end() - 10)},
        {"corrupted payload", changed([](Bytes& b) { b[b.size() / 2] ^= 0xFF; })},
        {"enciphered", changed([](Bytes& b) { b[3] = 'p'; })},
        {"another signature", changed([](Bytes& b) { std::memcpy(b.data(), "ABC!", 4); })},
        {"GXA signature", changed([](Bytes& b) { b[2] = 'A'; })},
        {"version 3", changed([](Bytes& b) { b[7] = 3; })},
        {"version 0x0102", changed([](Bytes& b) { b[6] = 1; b[7] = 2; })},
        {"compression type 1", changed([](Bytes& b) { b[5] = 1; })},
        {"length 0", withLength(0)},
        {"length one more than the stream holds", withLength(20001)},
        {"length one less than the stream holds", withLength(19999)},
        {"length beyond what the payload could hold", withLength(64u << 20)},
        {"length beyond the cap", withLength(std::uint32_t(ZipUtils::MAX_INFLATED_SIZE) + 1)},
        {"length 4 GiB", withLength(0xFFFFFFFFu)},
    };
    for (const auto& c : cases) {
        Output out;
        EXPECT_EQ(ZipUtils::inflateGXZBuffer(c.bytes.data(), std::int64_t(c.bytes.size()), &out.bytes), -1) << c.name;
        EXPECT_EQ(out.bytes, nullptr) << c.name;
    }
    Output out;
    EXPECT_EQ(ZipUtils::inflateGXZBuffer(nullptr, 100, &out.bytes), -1);
    EXPECT_EQ(out.bytes, nullptr);
}

TEST(ZipUtilsGXZ, OlderVersionsStillRead)
{
    const Bytes content = patterned(1000);
    for (const unsigned char version : {0, 1, 2}) {
        Bytes container = containerOf(content);
        // Only the low version byte is patched, so versions 0 to 2 must accept the same layout the
        // writer produces, while version 3 is refused in the test above.
        container[7] = version;
        Output out;
        EXPECT_EQ(ZipUtils::inflateGXZBuffer(container.data(), std::int64_t(container.size()), &out.bytes), 1000)
            << int(version);
    }
}

}  // namespace zip_utils_test
