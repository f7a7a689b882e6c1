/*
 * Formats a byte count with two decimals, dividing by a power of 1024 picked from the count's
 * logarithm.
 */
#include "format_size.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace quorvex::cli {

std::string format_size(std::uint64_t bytes) {
    if (bytes == 0) return "0 B";
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
    const double x = static_cast<double>(bytes);
    const double p = std::floor(std::log(x) / 6.931471805599453);
    // The index is clamped to 0..3, so kUnits is never read past "GB".
    const unsigned unit = p <= 0.0 ? 0u : static_cast<unsigned>(std::min(p, 3.0));
    return fmt::format("{:.2f} {}", x / std::pow(1024.0, unit), kUnits[unit]);
}

}  // namespace quorvex::cli
