/*
 * Reads a file's length and extension plus its image facts, then either returns them as ImageInfo
 * or turns them into a rough output-size estimate. read_facts is the shared first step, and both
 * public commands stop at its first error. estimate_size swaps the dimensions for the picture's
 * orientation before calling estimate_from_facts. estimate_from_facts touches no files: it scales
 * the file length by the planned change in pixel area and by a per-format factor.
 */
#include "converter/commands/image_info.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "common/text.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/orient/orientation.hpp"
#include "converter/formats/pipeline.hpp"
#include "converter/formats/resize/plan.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

// The image facts with the file's byte length and extension from input_file_facts, kept together
// so one read serves both commands.
struct FileFacts {
    ImageFacts image;
    std::uint64_t length = 0;
    std::string extension;
};

// Trailing slashes are dropped, but a lone "/" is kept, so "/img/cat.png/" becomes "/img/cat.png".
std::string trimmed_path(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return trimmed;
}

// The file name when there is one and it is valid UTF-8, else "".
std::string name_of(const std::string& path) {
    const fs::path name = fs::path(trimmed_path(path)).filename();
    // "." and ".." are path steps, not file names, so they give "" like a missing name.
    if (name.empty() || name == "." || name == "..") return {};
    const std::string text = name.string();
    return is_valid_utf8(text) ? text : std::string{};
}


Result<FileFacts> read_facts(const std::string& path) {
    // The file's facts are read first, so an error from them is returned before the image is
    // looked at.
    auto file = input_file_facts(path, path);
    if (!file) return std::unexpected(std::move(file.error()));
    auto image = image_facts_of_file(path);
    if (!image) return std::unexpected(std::move(image.error()));
    return FileFacts{*image, file->length, std::move(file->extension)};
}

// The integer part of a non-negative double, saturating; NaN and negatives give 0.
std::uint64_t saturating_u64(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    // 2^64 and above do not fit, and casting such a double to uint64 would be undefined behaviour,
    // hence the clamp.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

}  // namespace

Result<ImageInfo> get_image_info(const std::string& path) {
    auto facts = read_facts(path);
    if (!facts) return std::unexpected(std::move(facts.error()));
    // The name is "" when the path has no valid UTF-8 file name; the extension goes in the format
    // field.
    return ImageInfo{path,          name_of(path),    facts->image.width,    facts->image.height,
                     facts->length, facts->extension, facts->image.has_alpha, facts->image.bit_depth};
}

Result<SizeEstimate> estimate_size(const std::string& path, const records::ConversionOptions& options) {
    auto facts = read_facts(path);
    if (!facts) return std::unexpected(std::move(facts.error()));
    // The conversion plans on the picture as it will be written: turned upright.
    const Dimensions written = turned_size({facts->image.width, facts->image.height}, output_turn(path));
    return estimate_from_facts(written.width, written.height, facts->length, facts->extension, options);
}

SizeEstimate estimate_from_facts(std::uint32_t source_width, std::uint32_t source_height, std::uint64_t file_length,
                                 const std::string& extension, const records::ConversionOptions& options) {
    const ResizePlan plan = plan_resize(source_width, source_height, options.resize, options.lockAspectRatio,
                                        options.preventUpscale);
    // Ratio of planned output pixels to source pixels, e.g. 4000x3000 planned to 2000x1500 gives
    // 0.25; a zero side gives 1.0 instead of dividing by zero.
    const double ratio = (source_width == 0 || source_height == 0)
                             ? 1.0
                             : (static_cast<double>(plan.output_width) * static_cast<double>(plan.output_height)) /
                                   (static_cast<double>(source_width) * static_cast<double>(source_height));
    // Quality 80 gives q = 0.8.
    const double q = static_cast<double>(options.quality) / 100.0;
    double factor = 1.0;
    // Lossy formats shrink more at lower quality: Jpg at q 0.8 gives 0.8*0.45+0.15 = 0.51. Png
    // ignores quality: 1.0 from a PNG source, 3.5 from anything else.
    switch (options.format) {
        case records::OutputFormat::Avif: factor = q * 0.25 + 0.15; break;
        case records::OutputFormat::Webp: factor = q * 0.3 + 0.2; break;
        case records::OutputFormat::Png: factor = extension == "png" ? 1.0 : 3.5; break;
        case records::OutputFormat::Jpg: factor = q * 0.45 + 0.15; break;
    }
    // E.g. ratio 0.25, 2,000,000 bytes, Jpg at 80: 0.25*2,000,000*0.51 = 255,000.
    const double raw = ratio * static_cast<double>(file_length) * factor;
    SizeEstimate estimate;
    // The estimate is never below 1024 bytes, however small the raw figure.
    estimate.estimatedSize = std::max<std::uint64_t>(saturating_u64(raw), 1024);
    if (file_length != 0) {
        const double length = static_cast<double>(file_length);
        // (2,000,000 - 255,000) / 2,000,000 * 100 = 87.25; an estimate larger than the file gives
        // 0, and a zero-length file leaves the reduction as SizeEstimate initializes it.
        const double reduction = (length - static_cast<double>(estimate.estimatedSize)) / length * 100.0;
        estimate.estimatedReduction = reduction < 0.0 ? 0.0 : reduction;
    }
    estimate.outputWidth = plan.output_width;
    estimate.outputHeight = plan.output_height;
    return estimate;
}

}  // namespace quorvex::converter
