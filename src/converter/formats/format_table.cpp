/*
 * Looks extensions and names up in the header's tables by linear scan and returns the first entry
 * that matches, or nothing; callers must pass the extension already lower-cased and without the
 * dot.
 */
#include "converter/formats/format_table.hpp"

namespace quorvex::converter {

const InputExtension* find_input_extension(std::string_view lower_extension) {
    for (const InputExtension& input : kInputExtensions)
        if (input.extension == lower_extension) return &input;
    return nullptr;
}

std::optional<records::OutputFormat> output_format_from_extension(std::string_view lower_extension) {
    // Checked before the output table, so "jpeg" maps to JPEG even though that format's table
    // entry carries a different extension.
    if (lower_extension == "jpeg") return records::OutputFormat::Jpg;
    for (const auto& output : records::kOutputFormats)
        if (output.extension == lower_extension) return output.format;
    return std::nullopt;
}

std::optional<records::OutputFormat> output_format_from_name(std::string_view name) {
    for (const auto& output : records::kOutputFormats)
        if (output.name == name) return output.format;
    return std::nullopt;
}

}  // namespace quorvex::converter
