/*
 * Checks format_size against exact expected texts. Zero alone prints without decimals, other
 * counts get two, units step by 1024 up to GB, and even UINT64_MAX still prints in GB.
 */
#include "format_size.hpp"

#include <gtest/gtest.h>

namespace quorvex::cli {
namespace {

TEST(FormatSize, MatchesTheDocumentedTexts) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1.00 B"},
        {500, "500.00 B"},
        {1023, "1023.00 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},  // unit chosen before rounding
        {1048576, "1.00 MB"},
        {1572864, "1.50 MB"},
        {307200, "300.00 KB"},
        {1099511627776ULL, "1024.00 GB"},  // GB is the largest unit
        {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace quorvex::cli
