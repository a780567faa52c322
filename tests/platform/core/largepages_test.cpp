#include "platform/core/largepages.h"

#include "platform/core/blocksupply.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

} // namespace

// Every byte of a block is usable, the large ones start on a 2 MiB boundary, and each goes
// back by the size it was taken with (a block freed the wrong way would fail here, or under
// the sanitizers).
TEST(LargeBlocks, WholeBlockIsWritableAndLargeOnesStartOnTheLargePage)
{
    for (const std::size_t bytes : {std::size_t{1}, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 5 * kMiB + 123}) {
        auto *p = static_cast<unsigned char *>(platform::AllocateLargeBlock(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        if (bytes >= 2 * kMiB) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * kMiB), 0u) << bytes;
        }
        std::memset(p, 0xA5, bytes);
        EXPECT_EQ(p[0], 0xA5);
        EXPECT_EQ(p[bytes - 1], 0xA5);
        platform::FreeLargeBlock(p, bytes);
    }
    platform::FreeLargeBlock(nullptr, 8 * kMiB);
}

// A vector that grows through the 2 MiB mark and shrinks back keeps its contents: the table
// moves between the two kinds of block.
TEST(LargeBlocks, VectorKeepsItsValuesAcrossBothKindsOfBlock)
{
    std::vector<std::uint64_t, platform::LargePageAllocator<std::uint64_t>> v;
    for (std::uint64_t i = 0; i < 600'000; ++i) // 4.8 MB
        v.push_back(i * 7);
    v.resize(1000);
    v.shrink_to_fit();
    ASSERT_EQ(v.size(), 1000u);
    for (std::uint64_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(v[i], i * 7) << i;
    EXPECT_THROW(v.reserve(v.max_size()), std::bad_alloc); // refused, not a block too small
}

// Blocks from the supply are whole, zeroed, on the large-page boundary and each its own, for
// as many as are asked, beyond those made ahead; the ones not taken go with the supply.
TEST(LargeBlocks, SupplyGivesFreshWholeBlocks)
{
    const auto supply = platform::LargeBlockSupply::start(2 * kMiB);
    ASSERT_NE(supply, nullptr);
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 6; ++i) {
        auto *p = static_cast<unsigned char *>(supply->take());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * kMiB), 0u);
        EXPECT_EQ(p[0] | p[4096] | p[2 * kMiB - 1], 0);
        std::memset(p, i + 1, 2 * kMiB);
        blocks.push_back(p);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(blocks[i][0], i + 1);
        EXPECT_EQ(blocks[i][2 * kMiB - 1], i + 1);
        platform::FreeLargeBlock(blocks[i], 2 * kMiB);
    }
}
