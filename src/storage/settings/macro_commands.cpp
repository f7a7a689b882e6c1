#include <algorithm>

#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/macro_output_path.hpp"
#include "storage/settings/settings_change.hpp"
#include "storage/settings/settings_commands.hpp"

namespace quorvex::settings {
namespace {

void remove_macros_named(std::vector<records::Macro>& macros, const std::string& name) {
    std::erase_if(macros, [&name](const records::Macro& macro) { return macro.name == name; });
}

}  // namespace

Result<std::vector<records::Macro>> get_macros() {
    auto settings = load_settings_locked();
    if (!settings) return std::unexpected(std::move(settings.error()));
    return all_macros(settings->customMacros);
}

// A saved macro is always a custom one, whatever the page claims.
// A suffix that would lead the output out of its folder is refused before the
// settings are touched.
Status save_macro(const records::Macro& macro) {
    if (auto suffix = check_filename_suffix(macro.filenameSuffix); !suffix) return suffix;
    return change_settings([&macro](records::AppSettings& settings) {
        remove_macros_named(settings.customMacros, macro.name);
        settings.customMacros.push_back(macro);
        settings.customMacros.back().isBuiltin = false;
    });
}

Status delete_macro(const std::string& name) {
    return change_settings(
        [&name](records::AppSettings& settings) { remove_macros_named(settings.customMacros, name); });
}

}  // namespace quorvex::settings
