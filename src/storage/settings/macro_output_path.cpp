#include "storage/settings/macro_output_path.hpp"

namespace quorvex::settings {

Result<std::filesystem::path> macro_output_path(const records::Macro& macro, const std::string& input_path) {
    const std::filesystem::path input(input_path);
    const std::filesystem::path file_name = input.filename();
    // A root, a trailing separator, "." or ".." names no file.
    if (file_name.empty() || file_name == "." || file_name == "..") {
        return fail("Input path has no filename: " + input_path);
    }

    std::filesystem::path folder = macro.outputDir ? std::filesystem::path(*macro.outputDir) : input.parent_path();
    std::string output_name = file_name.stem().string();
    output_name += macro.filenameSuffix;
    output_name += '.';
    output_name += records::extension_of(macro.options.format);
    return folder / output_name;
}

}  // namespace quorvex::settings
