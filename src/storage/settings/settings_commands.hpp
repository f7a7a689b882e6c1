#pragma once
// The bodies of the settings, preset and macro commands. Each returns the
// record for the command table to write, or an error whose outermost message
// is the text the page receives.

#include <string>
#include <vector>

#include "common/error.hpp"
#include "records/results.hpp"
#include "records/settings.hpp"

namespace quorvex::settings {

Result<records::AppSettings> get_settings();
Status save_settings(const records::AppSettings& settings);

Result<std::vector<records::ConversionPreset>> get_presets();
Status save_preset(const records::ConversionPreset& preset);
Status delete_preset(const std::string& name);

Result<std::vector<records::Macro>> get_macros();
Status save_macro(const records::Macro& macro);
Status delete_macro(const std::string& name);

}  // namespace quorvex::settings
