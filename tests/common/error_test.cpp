/*
 * Tests the Error chain built by fail and with_context: parse_digit fails with the innermost
 * message, and each wrapper adds an outer message in front. The checks cover chain order, the
 * outermost, innermost and ": "-joined texts, untouched values, and empty errors.
 */
#include "common/error.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

Result<int> parse_digit(char c) {
    // Returning the int directly makes a value Result; fail holds the message instead.
    if (c < '0' || c > '9') return fail(std::string("not a digit: ") + c);
    return c - '0';
}

Result<int> read_config(char c) {
    return with_context(parse_digit(c), "Failed to read config");
}

TEST(Error, ChainIsOutermostFirst) {
    auto r = with_context(read_config('x'), "Failed to start");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), (std::vector<std::string>{"Failed to start", "Failed to read config", "not a digit: x"}));
    EXPECT_EQ(r.error().outermost(), "Failed to start");
    EXPECT_EQ(r.error().innermost(), "not a digit: x");
    EXPECT_EQ(r.error().joined(), "Failed to start: Failed to read config: not a digit: x");
}

TEST(Error, ValuesPassThroughUntouched) {
    auto r = with_context(read_config('7'), "Failed to start");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 7);
}

// A default Error has no messages, so its texts are empty; with one message joined adds no ": "
// separator.
TEST(Error, EmptyErrorHasEmptyTexts) {
    Error e;
    EXPECT_EQ(e.outermost(), "");
    EXPECT_EQ(e.joined(), "");
    e.context("outer");
    EXPECT_EQ(e.joined(), "outer");
}

TEST(Error, FailWithInnerError) {
    Status s = fail(Error("disk full"), "Failed to write output file");
    EXPECT_EQ(s.error().joined(), "Failed to write output file: disk full");
}

}  // namespace
}  // namespace quorvex
