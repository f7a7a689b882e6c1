#pragma once
// EXPECT_OK(result) and ASSERT_OK(result): the Result or Status holds a
// value; on failure the message shows the error's whole chain.

#include <gtest/gtest.h>

namespace quorvex::test {

template <class R>
::testing::AssertionResult holds_value(const char* expression, const R& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expression << " failed: " << result.error().joined();
}

}  // namespace quorvex::test

#define EXPECT_OK(result) EXPECT_PRED_FORMAT1(::quorvex::test::holds_value, result)
#define ASSERT_OK(result) ASSERT_PRED_FORMAT1(::quorvex::test::holds_value, result)
