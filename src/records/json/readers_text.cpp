/*
 * Reads records from JSON text through a TextSource. Thin json_detail wrappers run the generic
 * read_value for each record type, and settings_from_json_text turns the settings file's text into
 * an AppSettings or the error text.
 */
#include "records/json/readers.hpp"
#include "records/json/record_readers.hpp"
#include "records/json/text_readers.hpp"
#include "records/json/text_source.hpp"

namespace quorvex::records {
namespace json_detail {

bool options_from_json_text(TextSource& source, ConversionOptions& out) { return read_value(source, out); }
bool resize_mode_from_json_text(TextSource& source, ResizeMode& out) { return read_value(source, out); }
bool presets_from_json_text(TextSource& source, std::vector<ConversionPreset>& out) {
    return read_value(source, out);
}
bool macros_from_json_text(TextSource& source, std::vector<Macro>& out) { return read_value(source, out); }
bool theme_from_json_text(TextSource& source, Theme& out) { return read_value(source, out); }
bool window_position_from_json_text(TextSource& source,
                                    std::optional<std::pair<std::int32_t, std::int32_t>>& out) {
    return read_value(source, out);
}
bool window_size_from_json_text(TextSource& source, std::optional<std::pair<std::uint32_t, std::uint32_t>>& out) {
    return read_value(source, out);
}

}  // namespace json_detail

ReadResult<AppSettings> settings_from_json_text(std::string_view text) {
    json_detail::TextSource source(text);
    AppSettings out;
    // The || short-circuits, so finish runs only after a complete read. Either failure yields the
    // source's error text, which includes its line and column when a place was recorded.
    if (!json_detail::read_value(source, out) || !source.finish()) return std::unexpected(source.error().text());
    return out;
}

}  // namespace quorvex::records
