#pragma once
// get_image_info and estimate_size: image facts from the header when the
// probe knows the format, from a full decode otherwise; no guard, no cache.

#include <cstdint>
#include <string>

#include "common/error.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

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

struct SizeEstimate {
    std::uint64_t estimatedSize = 0;
    double estimatedReduction = 0.0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    bool operator==(const SizeEstimate&) const = default;
};

Result<ImageInfo> get_image_info(const std::string& path);
Result<SizeEstimate> estimate_size(const std::string& path, const records::ConversionOptions& options);

// The estimate from the facts: source size, file length and lower-cased extension.
SizeEstimate estimate_from_facts(std::uint32_t source_width, std::uint32_t source_height, std::uint64_t file_length,
                                 const std::string& extension, const records::ConversionOptions& options);

std::string serialize_image_info(const ImageInfo& info);
std::string serialize_size_estimate(const SizeEstimate& estimate);

}  // namespace quorvex::converter
