/*
 * Checks the blocks that allocateBigBuffer returns and freeBigBuffer takes back, with sizes around
 * kBigBufferBytes. One test inspects each block alone, one keeps many alive together to expose
 * overlap, and a death test writes just past a block's end.
 */
#include "foundation/BigBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace big_buffer_test {

using gx::allocateBigBuffer;
using gx::freeBigBuffer;
using gx::kBigBufferBytes;

// Heap blocks and mapped ones, on both sides of the threshold and of a page
// and alignment boundary.
const std::size_t kSizes[] = {0,
                              1,
                              15,
                              16,
                              4095,
                              4096,
                              kBigBufferBytes - 1,
                              kBigBufferBytes,
                              kBigBufferBytes + 1,
                              kBigBufferBytes + 4096 - 16,
                              4 * 1024 * 1024 + 3};

TEST(BigBuffer, EveryBlockIsZeroedAlignedAndWritableToItsEnd)
{
    for (std::size_t size : kSizes) {
        auto* block = static_cast<unsigned char*>(allocateBigBuffer(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        // A request for 0 bytes must still return a block with one zeroed, writable byte.
        const std::size_t usable = std::max<std::size_t>(size, 1);
        EXPECT_TRUE(std::all_of(block, block + usable, [](unsigned char b) { return b == 0; })) << size;
        std::memset(block, 0xA5, usable);
        EXPECT_EQ(block[usable - 1], 0xA5) << size;
        freeBigBuffer(block);
    }
    freeBigBuffer(nullptr);
}

TEST(BigBuffer, BlocksLiveSideBySideWithoutSharingBytes)
{
    unsigned char* blocks[2 * (sizeof kSizes / sizeof kSizes[0])] = {};
    size_t count = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t size : kSizes) {
            blocks[count] = static_cast<unsigned char*>(allocateBigBuffer(size));
            ASSERT_NE(blocks[count], nullptr);
            // Fill values run from 1 to 22 (11 sizes, two passes), so each block has its own
            // pattern and none matches fresh zeroed memory.
            std::memset(blocks[count], int(count + 1), std::max<std::size_t>(size, 1));
            ++count;
        }
    for (size_t i = 0; i < count; ++i) {
        // Maps a block back to its size: block 13 is 13 % 11 = 2, size 15.
        const std::size_t size = std::max<std::size_t>(kSizes[i % (count / 2)], 1);
        EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + size, [i](unsigned char b) { return b == i + 1; })) << i;
        // Freed while later blocks are still unchecked, so a release that damages a neighbour
        // shows up too.
        freeBigBuffer(blocks[i]);
    }
}

TEST(BigBufferDeathTest, WritingPastAMappedBlockFaults)
{
    const std::size_t size = kBigBufferBytes + 4096;  // a whole number of pages and alignments
    auto* block = static_cast<volatile unsigned char*>(allocateBigBuffer(size));
    ASSERT_NE(block, nullptr);
    // The write runs in a child process, so this process survives and still has the block to free.
    // The volatile pointer keeps the compiler from dropping the store.
    EXPECT_DEATH(block[size] = 1, "");
    freeBigBuffer(const_cast<unsigned char*>(block));
}

}  // namespace big_buffer_test
