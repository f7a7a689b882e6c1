/*
 * Plain value records describing an image and a predicted conversion result, compared member by
 * member through their defaulted equality.
 */
#pragma once
// What get_image_info and estimate_size answer about an image.

#include <cstdint>
#include <string>

namespace quorvex::records {

struct ImageInfo {
    std::string path;
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t size = 0;
    std::string format;
    bool hasAlpha = false;
    std::uint8_t bitDepth = 8;
    bool operator==(const ImageInfo&) const = default;
};

// Default-constructed, every number is zero, so an estimate never filled in compares equal to
// SizeEstimate{}.
struct SizeEstimate {
    std::uint64_t estimatedSize = 0;
    double estimatedReduction = 0.0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    bool operator==(const SizeEstimate&) const = default;
};

}  // namespace quorvex::records
