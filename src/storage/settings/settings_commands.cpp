#include "storage/settings/settings_commands.hpp"

namespace quorvex::settings {

Result<records::AppSettings> get_settings() { return fail("Not implemented"); }
Status save_settings(const records::AppSettings&) { return fail("Not implemented"); }
Result<std::vector<records::ConversionPreset>> get_presets() { return fail("Not implemented"); }
Status save_preset(const records::ConversionPreset&) { return fail("Not implemented"); }
Status delete_preset(const std::string&) { return fail("Not implemented"); }
Result<std::vector<records::Macro>> get_macros() { return fail("Not implemented"); }
Status save_macro(const records::Macro&) { return fail("Not implemented"); }
Status delete_macro(const std::string&) { return fail("Not implemented"); }
Result<records::ConversionResult> run_macro(const std::string&, const std::string&) { return fail("Not implemented"); }

}  // namespace quorvex::settings
