/*
 * Runs the convert command: the output format comes from --format or else from the output file's
 * extension, the command's flags become conversion options, and converter::decode_and_convert does
 * the work. A one-line summary of sizes, reduction, time and output dimensions is then printed.
 * Failures come back as an error chain.
 */
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "common/text.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/formats/pipeline.hpp"
#include "flows.hpp"
#include "format_size.hpp"

namespace quorvex::cli {

namespace {

using records::OutputFormat;

// An explicit --format always wins; only without one is the output name's extension consulted.
Result<OutputFormat> choose_format(const ConvertCommand& command) {
    if (command.format) return *command.format;
    // The bytes after the last dot of the file name, whatever the rest of the
    // name holds; only the text shown in the message is made lossy.
    const std::string raw = command.output.filename().extension().native();
    const std::string extension = raw.empty() ? std::string() : ascii_lower(std::string_view(raw).substr(1));
    if (const auto format = converter::output_format_from_extension(extension)) return *format;
    return fail("Cannot infer output format from extension '" +
                (extension.empty() ? std::string("<none>") : to_lossy_utf8(extension)) +
                "'. Use --format avif|webp|png|jpg.");
}

// Fixes what the command line does not expose: 4:2:0 chroma, Lanczos, locked aspect and no
// upscaling.
records::ConversionOptions options_for(const ConvertCommand& command, OutputFormat format) {
    records::ConversionOptions options;
    options.format = format;
    options.quality = command.quality;
    options.speed = command.speed;
    options.lossless = command.lossless;
    options.chromaSubsampling = records::ChromaSubsampling::Yuv420;
    // Metadata is stripped unless --keep-metadata was given.
    options.stripMetadata = !command.keep_metadata;
    // A max_dim of 0 means no resize; 1600 fits the image inside a 1600×1600 box.
    options.resize = command.max_dim == 0 ? records::ResizeMode::none()
                                          : records::ResizeMode::fit_within(command.max_dim, command.max_dim);
    options.resizeAlgorithm = records::ResizeAlgorithm::Lanczos;
    options.lockAspectRatio = true;
    options.preventUpscale = true;
    return options;
}

Result<records::ConversionResult> convert(const ConvertCommand& command, const records::ConversionOptions& options) {
    return converter::decode_and_convert(command.input, command.output, options);
}

}  // namespace

// A format failure is returned as is, without the "Failed to convert" outer message a conversion
// failure gets.
Status run_convert(const ConvertCommand& command) {
    auto format = choose_format(command);
    if (!format) return std::unexpected(std::move(format.error()));

    // Both path texts are made once, so the error message and the summary show the same lossy
    // text.
    const std::string input_text = to_lossy_utf8(command.input.native());
    const std::string output_text = to_lossy_utf8(command.output.native());
    auto result = convert(command, options_for(command, *format));
    if (!result) return fail(std::move(result.error()), "Failed to convert " + input_text + " \u2192 " + output_text);

    // The sizes go through format_size and the reduction is shown with one decimal, e.g. "(62.4%
    // smaller, 130 ms)".
    const std::string lines = fmt::format(
        "{} \u2192 {}\n  {} \u2192 {}  ({:.1f}% smaller, {} ms)\n  output: {}\u00d7{}\n", input_text, output_text,
        format_size(result->originalSize), format_size(result->newSize), result->reductionPercent,
        result->durationMs, result->width, result->height);
    std::fputs(lines.c_str(), stdout);
    return {};
}

}  // namespace quorvex::cli
