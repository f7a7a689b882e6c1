/*
 * Checks a macro's filename suffix and joins the folder, the input stem, the suffix and the
 * format's extension into the output path.
 */
#include "storage/settings/macro_output_path.hpp"

#include "common/text.hpp"

namespace quorvex::settings {

Status check_filename_suffix(const std::string& suffix) {
    if (!stays_in_folder(suffix)) {
        return fail("Filename suffix must not contain \"/\", \"\\\" or a NUL character");
    }
    return {};
}

Result<std::filesystem::path> macro_output_path(const records::Macro& macro, const std::string& input_path) {
    const std::filesystem::path input(input_path);
    const std::filesystem::path file_name = input.filename();
    // A root, a trailing separator, "." or ".." names no file.
    if (file_name.empty() || file_name == "." || file_name == "..") {
        return fail("Input path has no filename: " + input_path);
    }

    if (auto suffix = check_filename_suffix(macro.filenameSuffix); !suffix) {
        return std::unexpected(std::move(suffix.error()));
    }

    std::filesystem::path folder = macro.outputDir ? std::filesystem::path(*macro.outputDir) : input.parent_path();
    // stem() drops only the last extension: input /p/a.tar.gz with suffix _web gives a.tar_web,
    // then a dot and the format's extension.
    std::string output_name = file_name.stem().string();
    output_name += macro.filenameSuffix;
    output_name += '.';
    output_name += records::extension_of(macro.options.format);
    // An absolute outputDir is used as given; a relative one, or an empty parent folder, leaves
    // the result relative to the current folder.
    return folder / output_name;
}

}  // namespace quorvex::settings
