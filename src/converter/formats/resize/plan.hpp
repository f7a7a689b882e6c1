#pragma once
// The resize plan of a conversion: scaled size, output size, crop.

#include <cstdint>

#include "records/conversion_options.hpp"

namespace quorvex::converter {

struct ResizePlan {
    std::uint32_t resize_width = 0;
    std::uint32_t resize_height = 0;
    std::uint32_t output_width = 0;
    std::uint32_t output_height = 0;
    bool crop = false;
    bool operator==(const ResizePlan&) const = default;
};

ResizePlan plan_resize(std::uint32_t source_width, std::uint32_t source_height, const records::ResizeMode& mode,
                       bool lock_aspect_ratio, bool prevent_upscale);

}  // namespace quorvex::converter
