/*
 * Tests parse_call_message, which parses a page's call text with its nesting bounded by
 * MAX_CALL_NESTING. An argument nested past the bound is replaced by a marker that
 * is_too_deep_argument detects, while the other arguments are kept. Nesting past the bound
 * anywhere outside the arguments, or text that is not JSON, yields a discarded value instead.
 */
#include "app/command_call_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::app {
namespace {

using nlohmann::json;

// `levels` arrays, one inside the other.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(CallJson, ArgumentsNestedTooDeepBecomeAMarkerTheRestIsKept) {
    // The call object and "args" are two levels; MAX_CALL_NESTING - 2 more fit.
    const std::size_t room = MAX_CALL_NESTING - 2;
    // Each case puts `path` at some depth beside "n": 1, which must survive in every case.
    const struct {
        const char* name;
        std::string text;
        bool path_too_deep;
    } cases[] = {
        {"at the limit", R"({"cmd":"c","args":{"path":)" + nested(room) + R"(,"n":1}})", false},
        {"one past the limit", R"({"cmd":"c","args":{"path":)" + nested(room + 1) + R"(,"n":1}})", true},
        {"far past it", R"({"cmd":"c","args":{"n":1,"path":[{"a":)" + nested(300'000) + "}]}}", true},
        {"brackets in text count for nothing", R"({"cmd":"c","args":{"path":")" + nested(1000) + R"(","n":1}})",
         false},
    };
    for (const auto& c : cases) {
        const json message = parse_call_message(c.text);
        ASSERT_TRUE(message.is_object()) << c.name;
        EXPECT_EQ(message["cmd"], "c") << c.name;
        EXPECT_EQ(message["args"]["n"], 1) << c.name;
        // Only `path` turns into the marker; for the "far past" case the marker takes the whole
        // array that holds the deep value.
        EXPECT_EQ(is_too_deep_argument(message["args"]["path"]), c.path_too_deep) << c.name;
    }
}

TEST(CallJson, TooDeepOutsideTheArgumentsOrNotJsonIsDiscarded) {
    // Too deep in `id`, in `args` as a whole, in a non-invoke message's options, at the top level,
    // an unclosed array, and truncated text.
    for (const std::string& text : {
             R"({"cmd":"c","id":)" + nested(300'000) + "}",
             R"({"cmd":"c","args":)" + nested(300'000) + "}",
             R"({"kind":"dialog.open","options":{"filters":)" + nested(300'000) + "}}",
             nested(300'000),
             R"({"cmd":"c","args":{"path":)" + std::string(300'000, '['),
             std::string("{\"cmd\":"),
         }) {
        // A discarded value rather than an exception, so the caller can answer the call.
        EXPECT_TRUE(parse_call_message(text).is_discarded()) << text.substr(0, 60);
    }
}

TEST(CallJson, NoTextForgesTheMarker) {
    // Binary values have no JSON text; the nearest lookalikes stay plain values.
    const json message = parse_call_message(R"({"args":{"a":{"bytes":[],"subtype":125},"b":[]}})");
    // An object with `bytes` and `subtype` keys parses as a plain object, and an empty array as an
    // array, so neither is taken for the marker.
    EXPECT_FALSE(is_too_deep_argument(message["args"]["a"]));
    EXPECT_FALSE(is_too_deep_argument(message["args"]["b"]));
}

}  // namespace
}  // namespace quorvex::app
