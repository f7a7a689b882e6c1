// Arbitrary bytes as the settings file: the text reader must give settings
// or an error text. Settings that were read must survive being written in
// the file's layout and read again, and the same JSON handed over as a
// parsed value must read as the same settings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto settings = settings_from_json_text(text);
    if (!settings) {
        if (settings.error().find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    // Bytes that are not UTF-8 are replaced on writing, so compare the
    // written forms: the second write must equal the first.
    const std::string written = serialize_settings_pretty(*settings);
    const auto again = settings_from_json_text(written);
    if (!again || serialize_settings_pretty(*again) != written) std::abort();

    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_discarded()) {
        const auto from_value = settings_from_json_value(value);
        if (!from_value || !(*from_value == *settings)) std::abort();
    }
    return 0;
}
