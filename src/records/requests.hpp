/*
 * Plain request records, each with defaulted member-wise equality, so two requests compare equal
 * only when every member, optionals included, matches.
 */
#pragma once
// Requests that the desktop commands read from JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/conversion_options.hpp"

namespace quorvex::records {

// One output size of a MultiSizeRequest. Width, height and quality may each be empty, and an empty
// optional never equals one holding zero.
struct SizeSpec {
    std::string name;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::string suffix;
    std::optional<std::uint8_t> quality;
    bool operator==(const SizeSpec&) const = default;
};

// skipExisting and preserveStructure start false on a default-constructed request.
struct BatchConversionRequest {
    std::vector<std::string> inputPaths;
    std::string outputDir;
    ConversionOptions options;
    std::optional<std::string> filenamePattern;
    bool skipExisting = false;
    bool preserveStructure = false;
    bool operator==(const BatchConversionRequest&) const = default;
};

struct MultiSizeRequest {
    std::string inputPath;
    std::string outputDir;
    ConversionOptions options;
    std::vector<SizeSpec> sizes;
    bool operator==(const MultiSizeRequest&) const = default;
};

struct WatchConfig {
    std::string watchDir;
    std::string outputDir;
    ConversionOptions options;
    bool recursive = false;
    bool operator==(const WatchConfig&) const = default;
};

}  // namespace quorvex::records
