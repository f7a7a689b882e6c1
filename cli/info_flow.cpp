/*
 * Runs the info command: input_file_facts gives the file's length and extension, then
 * image_facts_of_file gives dimensions, bit depth and alpha, and six labelled lines are printed.
 * Either failure stops the description and gets the outer message "Failed to read <path>".
 */
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "common/text.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "flows.hpp"
#include "format_size.hpp"

namespace quorvex::cli {

namespace {

namespace fs = std::filesystem;

Result<std::string> describe(const fs::path& path) {
    const std::string text = to_lossy_utf8(path.native());

    auto file = converter::input_file_facts(path, text);
    if (!file) return std::unexpected(std::move(file.error()));
    const std::uint64_t length = file->length;
    const std::string file_name = path.filename().native();
    // The name line is left empty when the file name's bytes are not valid UTF-8.
    const std::string name = is_valid_utf8(file_name) ? file_name : std::string();

    // Only reached after the file facts were read, so a missing file never gets probed as an
    // image.
    auto facts = converter::image_facts_of_file(path);
    if (!facts) return std::unexpected(std::move(facts.error()));

    std::string out;
    out += "file:     " + text + "\n";
    out += "name:     " + name + "\n";
    out += fmt::format("size:     {} ({} bytes)\n", format_size(length), length);
    out += "format:   " + file->extension + "\n";
    out += fmt::format("dims:     {}\u00d7{}\n", facts->width, facts->height);
    // E.g. depth 8 with alpha prints "8-bit + alpha"; without alpha, just "8-bit".
    out += fmt::format("color:    {}-bit{}\n", facts->bit_depth, facts->has_alpha ? " + alpha" : "");
    return out;
}

}  // namespace

Status run_info(const InfoCommand& command) {
    auto lines = describe(command.input);
    if (!lines) return fail(std::move(lines.error()), "Failed to read " + to_lossy_utf8(command.input.native()));
    std::fputs(lines->c_str(), stdout);
    return {};
}

}  // namespace quorvex::cli
