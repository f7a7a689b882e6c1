#pragma once
// The resize rule's tag values and the reading of its payload once the tag
// is known. The payload is read the same way from both sources.

#include <array>
#include <string_view>

#include "records/conversion_options.hpp"
#include "records/json/read_error.hpp"
#include "records/json/record_shape.hpp"

namespace quorvex::records::json_detail {

inline constexpr std::array<std::string_view, 7> kResizeTags = {
    "none", "percentage", "exact", "fitWithin", "width", "height", "cover"};
inline constexpr std::string_view kResizeExpecting = "internally tagged enum ResizeMode";

// Builds the rule of variant `content.tag` from the other members (or array
// elements) of `content`.
bool read_resize_payload(const TaggedContent& content, ResizeMode& out, ReadError& error);

}  // namespace quorvex::records::json_detail
