/*
 * Builds the fixed preset and macro tables through one helper that sets only the fields in which
 * they differ, and lists the built-in macros ahead of the custom ones. The tables are
 * namespace-scope constants filled by function calls, so they get their values during start-up
 * initialisation, not at compile time.
 */
#include "storage/settings/builtin_entries.hpp"

#include <string>

namespace quorvex::settings {
namespace {

using records::ConversionOptions;
using records::OutputFormat;
using records::ResizeMode;

// Every built-in shares Yuv420, lanczos, a locked aspect ratio and no upscaling,
// which are the option defaults.
ConversionOptions builtin_options(OutputFormat format, std::uint8_t quality, std::uint8_t speed, bool lossless,
                                  bool strip_metadata, ResizeMode resize = ResizeMode::none()) {
    // Starts from the option defaults, so every field not assigned below keeps its default; those
    // defaults are what all the built-ins share.
    ConversionOptions options;
    options.format = format;
    options.quality = quality;
    options.speed = speed;
    options.lossless = lossless;
    options.stripMetadata = strip_metadata;
    // Defaults to ResizeMode::none(); only Social Media, Web 1920 and Thumbnail 400 pass another
    // mode.
    options.resize = resize;
    return options;
}

records::ConversionPreset builtin_preset(std::string name, std::string description, ConversionOptions options) {
    // The final true is the member that marks the entry as built-in.
    return {std::move(name), std::move(description), options, true};
}

records::Macro builtin_macro(std::string name, std::string description, std::string suffix,
                             ConversionOptions options) {
    // std::nullopt leaves the output folder unset, so macro_output_path writes beside the input;
    // the suffix follows, and the final true marks the macro as built-in.
    return {std::move(name), std::move(description), options, std::nullopt, std::move(suffix), true};
}

}  // namespace

// The size must match the count of initialisers, because fewer would leave value-initialised
// entries at the end. For example, Social Media is AVIF at quality 80 and speed 6, with metadata
// stripped, fitted within 1080 by 1080.
const std::array<records::ConversionPreset, 7> BUILTIN_PRESETS = {
    builtin_preset("Web Optimized", "Balanced quality and size for web use",
                   builtin_options(OutputFormat::Avif, 75, 6, false, true)),
    builtin_preset("High Quality", "Maximum quality with larger file sizes",
                   builtin_options(OutputFormat::Avif, 90, 4, false, false)),
    builtin_preset("Maximum Compression", "Smallest file size possible",
                   builtin_options(OutputFormat::Avif, 50, 6, false, true)),
    builtin_preset("WebP Compatible", "Wide browser support", builtin_options(OutputFormat::Webp, 80, 4, false, true)),
    builtin_preset("PNG Lossless", "No quality loss (larger files)",
                   builtin_options(OutputFormat::Png, 100, 4, true, false)),
    builtin_preset("JPEG Universal", "Maximum compatibility", builtin_options(OutputFormat::Jpg, 85, 4, false, true)),
    builtin_preset("Social Media", "Optimized for social media platforms",
                   builtin_options(OutputFormat::Avif, 80, 6, false, true, ResizeMode::fit_within(1080, 1080))),
};

// Each description restates the format, quality, size and suffix given here, so a change to one
// needs the same change to the other.
const std::array<records::Macro, 3> BUILTIN_MACROS = {
    builtin_macro("Web 1920", "Cap to 1920px on longest dim, AVIF q=80, suffix _web", "_web",
                  builtin_options(OutputFormat::Avif, 80, 6, false, true, ResizeMode::fit_within(1920, 1920))),
    builtin_macro("Thumbnail 400", "Resize to 400px wide, WebP q=75, suffix _thumb", "_thumb",
                  builtin_options(OutputFormat::Webp, 75, 4, false, true, ResizeMode::width(400))),
    builtin_macro("Lossless PNG", "Re-encode as lossless PNG, preserve metadata, suffix _lossless", "_lossless",
                  builtin_options(OutputFormat::Png, 100, 4, true, false)),
};

// Copies the built-ins first, so two custom macros give five entries, with the built-ins at
// indexes 0 to 2. A custom macro that shares a built-in's name is listed twice.
std::vector<records::Macro> all_macros(const std::vector<records::Macro>& custom_macros) {
    std::vector<records::Macro> macros(BUILTIN_MACROS.begin(), BUILTIN_MACROS.end());
    macros.insert(macros.end(), custom_macros.begin(), custom_macros.end());
    return macros;
}

}  // namespace quorvex::settings
