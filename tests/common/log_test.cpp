/*
 * Checks that log records reach only the sink installed with set_sink; a record sent before any
 * sink, or after set_sink({}) clears it, is dropped.
 */
#include "common/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::log {
namespace {

TEST(Log, RecordsReachTheInstalledSinkOnly) {
    std::vector<std::string> lines;
    debug("t", "before any sink {}", 1);  // dropped
    set_sink([&](Level level, std::string_view target, std::string_view message) {
        lines.push_back(std::to_string(static_cast<int>(level)) + "|" + std::string(target) + "|" + std::string(message));
    });
    warn("quorvex_lib::converter::metadata", "Failed to write EXIF onto {}: {}", "a.png", "boom");
    set_sink({});
    info("t", "after removal");
    ASSERT_EQ(lines.size(), 1u);
    // Warn arrives as level 3, and the format arguments are filled into the message.
    EXPECT_EQ(lines[0], "3|quorvex_lib::converter::metadata|Failed to write EXIF onto a.png: boom");
}

}  // namespace
}  // namespace quorvex::log
