#pragma once
// The names of the enumerations' values, in declaration order (the order of
// the enum values and of the names listed in "unknown variant" texts).

#include <array>
#include <string_view>

#include "records/conversion_options.hpp"

namespace quorvex::records::json_detail {

inline constexpr auto kFormatNames = [] {
    std::array<std::string_view, kOutputFormats.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kOutputFormats[i].name;
    return names;
}();
inline constexpr std::array<std::string_view, 3> kChromaNames = {"Yuv444", "Yuv422", "Yuv420"};
inline constexpr std::array<std::string_view, 4> kAlgorithmNames = {"nearest", "bilinear", "bicubic", "lanczos"};
inline constexpr std::array<std::string_view, 3> kThemeNames = {"system", "light", "dark"};

}  // namespace quorvex::records::json_detail
