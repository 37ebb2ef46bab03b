/*
 * Checks who owns the buffer of a gx::Data as it is copied, moved, taken out or handed in. Copying
 * must give a separate buffer, while moves, takeBuffer and fastSet pass the same pointer along,
 * which the tests show by comparing addresses. Buffers that leave a Data are freed by the test
 * with std::free, and those handed over for good come from std::malloc.
 */
#include "foundation/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace data_test {

// Leaks and double frees are caught by the sanitizer build, so several tests
// only need to run their ownership paths.
class DataTest : public ::testing::Test {
protected:
    static constexpr unsigned char kBytes[5] = {1, 2, 3, 4, 5};

    static gx::Data filled()
    {
        gx::Data d;
        d.copy(kBytes, sizeof kBytes);
        return d;
    }

    // The size is checked first, so that memcmp does not read past the buffer. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    static void expectBytes(const gx::Data& d, const unsigned char* bytes, std::int64_t size)
    {
        ASSERT_EQ(d.getSize(), size);
        ASSERT_NE(d.getBytes(), nullptr);
        EXPECT_EQ(std::memcmp(d.getBytes(), bytes, static_cast<size_t>(size)), 0);
    }
};

TEST_F(DataTest, DefaultAndSharedNullAreEmpty)
{
    gx::Data d;
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(gx::Data::Null.isNull());
}

TEST_F(DataTest, CopyMakesAnIndependentBuffer)
{
    gx::Data a = filled();
    gx::Data b(a);
    expectBytes(b, kBytes, 5);
    EXPECT_NE(a.getBytes(), b.getBytes());
    b.getBytes()[0] = 99;
    EXPECT_EQ(a.getBytes()[0], 1);
}

TEST_F(DataTest, CopyOfNothingLeavesItEmpty)
{
    struct Case {
        const unsigned char* bytes;
        std::int64_t size;
    };
    // Each case starts from a filled object, so the copy must also drop the old content when the
    // new size is zero or negative or the source is null.
    for (Case c : {Case{kBytes, 0}, Case{kBytes, -4}, Case{nullptr, 3}}) {
        gx::Data d = filled();
        d.copy(c.bytes, c.size);
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(d.getBytes(), nullptr);
        EXPECT_EQ(d.getSize(), 0);
    }
    gx::Data empty;
    gx::Data copied(empty);
    EXPECT_EQ(copied.getBytes(), nullptr);
}

TEST_F(DataTest, CopyFromItsOwnBytes)
{
    gx::Data d = filled();
    // The source is the object's own buffer, so the old one may be freed only after the bytes have
    // been copied.
    d.copy(d.getBytes(), d.getSize());
    expectBytes(d, kBytes, 5);

    // The source now starts inside the buffer: from 1, 2, 3, 4, 5 it takes 2, 3, 4.
    d.copy(d.getBytes() + 1, 3);
    expectBytes(d, kBytes + 1, 3);
}

TEST_F(DataTest, MoveHandsTheBufferOver)
{
    gx::Data a = filled();
    unsigned char* bytes = a.getBytes();

    gx::Data b(std::move(a));
    EXPECT_EQ(b.getBytes(), bytes);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getBytes(), nullptr);

    gx::Data c = filled();  // its old buffer must be freed by the assignment
    c = std::move(b);
    EXPECT_EQ(c.getBytes(), bytes);
    EXPECT_EQ(c.getSize(), 5);
    EXPECT_TRUE(b.isNull());
}

TEST_F(DataTest, SelfMoveAssignmentKeepsTheData)
{
    gx::Data d = filled();
    gx::Data& alias = d;
    // Freeing the old buffer before taking over the source's would destroy the data, since both
    // are the same.
    d = std::move(alias);
    expectBytes(d, kBytes, 5);
}

TEST_F(DataTest, TakeBufferEmptiesWithoutFreeing)
{
    gx::Data d = filled();
    std::int64_t size = -1;
    // The caller becomes the owner and must free the buffer. The size argument is optional, as the
    // second call shows.
    unsigned char* bytes = d.takeBuffer(&size);
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(std::memcmp(bytes, kBytes, 5), 0);
    std::free(bytes);

    gx::Data e = filled();
    bytes = e.takeBuffer();
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(e.getBytes(), nullptr);
    std::free(bytes);
}

TEST_F(DataTest, FastSetTakesOverAMallocBuffer)
{
    auto* bytes = static_cast<unsigned char*>(std::malloc(5));
    std::memcpy(bytes, kBytes, 5);
    gx::Data d;
    d.fastSet(bytes, 5);
    EXPECT_EQ(d.getBytes(), bytes);
    expectBytes(d, kBytes, 5);
    // freed by d's destructor
}

TEST_F(DataTest, FastSetCanLendAndDropABorrowedBuffer)
{
    unsigned char text[] = "hello";
    gx::Data d;
    d.fastSet(text, 5);
    EXPECT_FALSE(d.isNull());
    // Has to happen before d is destroyed, because the destructor would free the stack array.
    d.fastSet(nullptr, 0);  // nothing freed: the buffer is on the stack
    EXPECT_TRUE(d.isNull());
}

// Being null depends on the size too, not on the pointer alone, and the pointer can still be read
// back.
TEST_F(DataTest, NonNullPointerWithSizeZeroIsNull)
{
    auto* bytes = static_cast<unsigned char*>(std::malloc(1));
    gx::Data d;
    d.fastSet(bytes, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), bytes);
}

}  // namespace data_test
