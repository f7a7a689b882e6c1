#pragma once
// The addresses the page may open with the system handler: e-mail,
// telephone and web addresses only.

#include <string_view>

#include "common/error.hpp"

namespace quorvex::desktop {

inline constexpr std::string_view kOpenerPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

bool opener_allows(std::string_view address);
// Success, or the validation error naming the refused address.
Status check_opener_address(std::string_view address);

}  // namespace quorvex::desktop
