// One file converted with a named macro. Works alone: no conversion guard, no
// decode cache, no events and no statistics, so it may run beside anything.

#include "converter/commands/run_macro.hpp"

#include "converter/commands/conversion_admission.hpp"
#include "converter/formats/pipeline.hpp"
#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/macro_output_path.hpp"
#include "storage/settings/settings_change.hpp"
#include "storage/settings/settings_commands.hpp"

namespace quorvex::converter {
namespace {

using settings::all_macros;
using settings::load_settings_locked;
using settings::macro_output_path;

// Built-ins come first, so a custom macro bearing a built-in's name never runs.
Result<records::Macro> find_macro(const std::string& name) {
    // The settings lock is released here, before any image work.
    auto settings = load_settings_locked();
    if (!settings) return std::unexpected(std::move(settings.error()));
    for (auto& macro : all_macros(settings->customMacros)) {
        if (macro.name == name) return std::move(macro);
    }
    return fail("Macro not found: " + name);
}

}  // namespace

Result<records::ConversionResult> run_macro(const std::string& name, const std::string& input_path) {
    auto macro = find_macro(name);
    if (!macro) return std::unexpected(std::move(macro.error()));

    auto output_path = macro_output_path(*macro, input_path);
    if (!output_path) return std::unexpected(std::move(output_path.error()));

    // An output that names the input itself (empty suffix, same extension, no
    // output folder) is refused by the engine before anything is written.
    // The file name is the macro's, never a link someone left in the folder.
    const auto admitted = admit_conversion(input_path, macro->options);
    return decode_and_convert(input_path, OutputPlace::named_by_program(*output_path), macro->options);
}

}  // namespace quorvex::converter
