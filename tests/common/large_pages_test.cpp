// Large pixel buffers: mapped blocks and the allocator that picks heap or
// mapping by size.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "common/default_init_allocator.hpp"
#include "common/large_pages.hpp"

namespace quorvex {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

TEST(LargeBlock, IsAlignedZeroFilledAndWritableToItsLastByte) {
    for (const std::size_t bytes : {std::size_t{1}, kLargeBlockBytes, kLargeBlockBytes + 1, 5 * MIB + 123}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<std::uint8_t*>(map_large_block(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * MIB), 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5);
        unmap_large_block(block, bytes);
    }
}

TEST(LargeBlock, ImpossibleSizesGiveNoBlock) {
    EXPECT_EQ(map_large_block(0), nullptr);
    EXPECT_EQ(map_large_block(std::numeric_limits<std::size_t>::max()), nullptr);
    EXPECT_EQ(map_large_block(std::numeric_limits<std::size_t>::max() / 2), nullptr);
}

// A buffer that grows across the threshold moves from the heap to a mapping
// (and back when shrunk to fit); each block must go back the way it came.
TEST(LargePageAllocator, BuffersKeepTheirContentAcrossTheThreshold) {
    UninitVector<std::uint16_t> samples(kLargeBlockBytes / 4);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 7);
    const std::size_t small = samples.size();
    samples.resize(kLargeBlockBytes * 2);
    for (std::size_t i = 0; i < small; ++i) ASSERT_EQ(samples[i], static_cast<std::uint16_t>(i * 7)) << i;
    samples.resize(small);
    samples.shrink_to_fit();
    for (std::size_t i = 0; i < small; ++i) ASSERT_EQ(samples[i], static_cast<std::uint16_t>(i * 7)) << i;
}

TEST(LargePageAllocator, OverflowingCountThrowsInsteadOfWrapping) {
    LargePageAllocator<std::uint64_t> allocator;
    EXPECT_THROW((void)allocator.allocate(std::numeric_limits<std::size_t>::max() / 4), std::bad_array_new_length);
}

}  // namespace
}  // namespace quorvex
