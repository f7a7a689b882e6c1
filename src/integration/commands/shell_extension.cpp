/*
 * Builds, writes, removes and detects the per-user desktop entry that offers the convert action
 * for image files. The MIME list maps each offered extension through a fixed table and drops
 * repeats. Enabling and disabling both work in the user's applications folder and refresh the
 * desktop database after a successful change. Detection reads the entry back and looks for
 * image/png in its MimeType value.
 */
#include "integration/commands/shell_extension.hpp"

#include <algorithm>
#include <utility>

#include "common/text.hpp"
#include "platform/desktop_entry/desktop_entry.hpp"

namespace quorvex::integration {
namespace {

namespace fs = std::filesystem;

// The themed icon installed with the program (packaging/install-desktop.sh).
constexpr std::string_view PROGRAM_ICON = "com.halvorn.quorvex";

std::string_view mime_type_of(std::string_view extension) {
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},
        {"webp", "image/webp"}, {"gif", "image/gif"},   {"bmp", "image/bmp"},
        {"tiff", "image/tiff"}, {"tif", "image/tiff"},  {"ico", "image/vnd.microsoft.icon"},
        {"avif", "image/avif"}, {"heic", "image/heic"}, {"heif", "image/heif"},
    };
    for (const auto& [ext, mime] : table)
        if (ext == extension) return mime;
    // An extension missing from the table gives an empty view. Every entry of
    // SHELL_EXTENSION_TYPES is in the table.
    return {};
}

Result<fs::path> entry_dir() {
    return with_context(platform::user_applications_dir(), "Couldn't find the applications folder");
}

}  // namespace

std::string shell_entry_file_name() { return std::string(SHELL_VERB) + ".desktop"; }

std::vector<std::string_view> shell_extension_mime_types() {
    std::vector<std::string_view> types;
    for (const auto extension : SHELL_EXTENSION_TYPES) {
        const auto mime = mime_type_of(extension);
        // jpg and jpeg share image/jpeg, and tiff and tif share image/tiff, so the twelve
        // extensions give ten types.
        if (std::find(types.begin(), types.end(), mime) == types.end()) types.push_back(mime);
    }
    return types;
}

std::string shell_entry_text(const fs::path& program) {
    const std::string exe = to_lossy_utf8(program.native());
    std::string mime_list;
    for (const auto mime : shell_extension_mime_types()) mime_list += std::string(mime) + ";";
    // The program path is quoted as a single Exec argument and then escaped for a desktop-file
    // value. %f asks the launcher for one file path. Each type ends in ';', as in
    // "image/png;image/jpeg;".
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(SHELL_MENU_TEXT) + "\n"
           "Icon=" + std::string(PROGRAM_ICON) + "\n"
           "Exec=" + platform::escape_desktop_value(platform::quote_exec_argument(exe)) + " %f\n"
           "Terminal=false\n"
           "MimeType=" + mime_list + "\n";
}

Status enable_shell_extension_for(const fs::path& program) {
    auto dir = entry_dir();
    if (!dir) return std::unexpected(std::move(dir.error()));
    auto written = platform::write_desktop_entry(*dir, shell_entry_file_name(), shell_entry_text(program));
    if (!written) return written;
    platform::refresh_desktop_database(*dir);
    return {};
}

Status set_shell_extension(bool enabled) {
    if (enabled) {
        auto program = platform::current_executable();
        if (!program) return fail("Couldn't resolve current_exe: " + program.error().outermost());
        return enable_shell_extension_for(*program);
    }
    auto dir = entry_dir();
    if (!dir) return std::unexpected(std::move(dir.error()));
    auto removed = platform::remove_desktop_entry(*dir / shell_entry_file_name());
    if (!removed) return removed;
    platform::refresh_desktop_database(*dir);
    return {};
}

bool is_shell_extension_registered() {
    auto dir = entry_dir();
    if (!dir) return false;
    const auto text = platform::read_desktop_entry(*dir / shell_entry_file_name());
    if (!text) return false;
    const auto mime_list = platform::desktop_entry_value(*text, "MimeType");
    if (!mime_list) return false;
    std::string_view rest = *mime_list;
    // Splits the list on ';' and compares whole items, so only an exact "image/png" counts. A
    // trailing ';' leaves rest empty, which ends the loop.
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        if (rest.substr(0, semicolon) == "image/png") return true;
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return false;
}

}  // namespace quorvex::integration
