/*
 * Plain result records with zero defaults and defaulted member-wise equality. BatchResult gathers
 * per-file ConversionResult and FailedConversion entries alongside running totals.
 */
#pragma once
// Results and progress records that the desktop commands write as JSON.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::records {

struct ConversionResult {
    std::string outputPath;
    std::uint64_t originalSize = 0;
    std::uint64_t newSize = 0;
    // Equality compares this double exactly, so two results that differ only in rounding are
    // unequal.
    double reductionPercent = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t durationMs = 0;
    bool operator==(const ConversionResult&) const = default;
};

struct FailedConversion {
    std::string path;
    std::string error;
    bool operator==(const FailedConversion&) const = default;
};

// The totals are stored fields, not computed from the two lists here, so whatever fills a
// BatchResult must keep them consistent.
struct BatchResult {
    std::vector<ConversionResult> successful;
    std::vector<FailedConversion> failed;
    std::uint64_t totalOriginalSize = 0;
    std::uint64_t totalNewSize = 0;
    std::uint64_t totalBytesSaved = 0;
    std::uint64_t totalDurationMs = 0;
    bool operator==(const BatchResult&) const = default;
};

struct ConversionProgress {
    std::string currentFile;
    std::uint64_t currentIndex = 0;
    std::uint64_t totalFiles = 0;
    double percent = 0.0;
    std::string status;
    std::uint64_t bytesSaved = 0;
    bool operator==(const ConversionProgress&) const = default;
};

}  // namespace quorvex::records
