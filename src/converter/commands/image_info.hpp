#pragma once
// get_image_info and estimate_size: image facts from the header when the
// probe knows the format, from a full decode otherwise; no guard, no cache.

#include <cstdint>
#include <string>

#include "common/error.hpp"
#include "records/conversion_options.hpp"
#include "records/image_info.hpp"
#include "records/json/writers.hpp"

namespace quorvex::converter {

// The records and their JSON forms live with the other page records.
using records::ImageInfo;
using records::serialize_image_info;
using records::serialize_size_estimate;
using records::SizeEstimate;

Result<ImageInfo> get_image_info(const std::string& path);
Result<SizeEstimate> estimate_size(const std::string& path, const records::ConversionOptions& options);

// The estimate from the facts: source size, file length and lower-cased extension.
SizeEstimate estimate_from_facts(std::uint32_t source_width, std::uint32_t source_height, std::uint64_t file_length,
                                 const std::string& extension, const records::ConversionOptions& options);

}  // namespace quorvex::converter
