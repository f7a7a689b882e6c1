#pragma once
// Readers of the settings file's parts at the text reader's current
// position; settings_from_json_text (readers.hpp) strings them together.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "records/conversion_options.hpp"
#include "records/json/text_source.hpp"
#include "records/settings.hpp"

namespace quorvex::records::json_detail {

bool options_from_json_text(TextSource& source, ConversionOptions& out);
bool resize_mode_from_json_text(TextSource& source, ResizeMode& out);
bool presets_from_json_text(TextSource& source, std::vector<ConversionPreset>& out);
bool macros_from_json_text(TextSource& source, std::vector<Macro>& out);
bool theme_from_json_text(TextSource& source, Theme& out);
bool window_position_from_json_text(TextSource& source, std::optional<std::pair<std::int32_t, std::int32_t>>& out);
bool window_size_from_json_text(TextSource& source, std::optional<std::pair<std::uint32_t, std::uint32_t>>& out);

}  // namespace quorvex::records::json_detail
