#pragma once
#include <cstdint>
#include <string>

namespace quorvex::cli {

// Human-readable size with two decimals: "0 B", "1.50 KB", "1024.00 KB" for
// 1048575 (the unit is chosen before the quotient is rounded).
std::string format_size(std::uint64_t bytes);

}  // namespace quorvex::cli
