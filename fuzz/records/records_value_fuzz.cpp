// Parsed arguments of any shape go through every record reader: each must
// give a record or an error text, and a record that was read must be written
// and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/json.hpp"

namespace {

using namespace quorvex::records;

// Does nothing when the first read failed; otherwise writes the record, parses the written text
// with exceptions off, reads it again and aborts unless the second record equals the first.
template <class T, class Read>
void check_round_trip(const ReadResult<T>& first, Read read_again, std::string (*write)(const T&)) {
    if (!first) return;
    const auto again = read_again(nlohmann::json::parse(write(*first), nullptr, false));
    if (!again || !(*again == *first)) std::abort();
}

// Plain functions whose address fits the writer pointer that check_round_trip takes.
std::string write_settings(const AppSettings& s) { return serialize_settings(s); }
std::string write_options(const ConversionOptions& o) { return serialize_options(o); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // With exceptions off, text that is not JSON gives a discarded value, and such input ends here
    // before any reader runs.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return 0;

    // Only options and settings are round-tripped; the readers after these are called for their
    // own sake, so any crash in them shows, and their answers are dropped.
    check_round_trip(options_from_json_value(value), options_from_json_value, write_options);
    check_round_trip(settings_from_json_value(value), settings_from_json_value, write_settings);
    (void)resize_mode_from_json_value(value);
    (void)preset_from_json_value(value);
    (void)presets_from_json_value(value);
    (void)macro_from_json_value(value);
    (void)macros_from_json_value(value);
    (void)theme_from_json_value(value);
    (void)window_position_from_json_value(value);
    (void)window_size_from_json_value(value);
    (void)size_specs_from_json_value(value);
    (void)batch_request_from_json_value(value);
    (void)multisize_request_from_json_value(value);
    (void)watch_config_from_json_value(value);
    (void)string_from_json_value(value);
    (void)bool_from_json_value(value);
    // libFuzzer takes a return of 0 as an input that was handled.
    return 0;
}
