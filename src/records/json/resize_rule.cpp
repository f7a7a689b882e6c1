/*
 * Reads the numbers of a ResizeMode once the tag is known, looking up the tag's key names, count
 * and too-short text in kPayloads. The array form is read by position and must hold exactly count
 * elements. The object form is read by key, ignoring unknown keys and rejecting duplicates. Both
 * forms fill a two-slot uint32 array from which the rule is built.
 */
#include "records/json/resize_rule.hpp"

#include <cstdint>
#include <string>

#include "records/json/read_messages.hpp"
#include "records/json/value_source.hpp"

namespace quorvex::records::json_detail {
namespace {

struct VariantPayload {
    std::array<std::string_view, 2> keys;
    std::size_t count;
    std::string_view too_short;
};

// Indexed like kResizeTags.
constexpr std::array<VariantPayload, 7> kPayloads = {{
    {{}, 0, ""},
    {{"value", ""}, 1, "struct variant ResizeMode::Percentage with 1 element"},
    {{"width", "height"}, 2, "struct variant ResizeMode::Exact with 2 elements"},
    {{"max_width", "max_height"}, 2, "struct variant ResizeMode::FitWithin with 2 elements"},
    {{"width", ""}, 1, "struct variant ResizeMode::Width with 1 element"},
    {{"height", ""}, 1, "struct variant ResizeMode::Height with 1 element"},
    {{"width", "height"}, 2, "struct variant ResizeMode::Cover with 2 elements"},
}};

bool read_u32(const nlohmann::json& value, std::uint32_t& out, ReadError& error) {
    std::int64_t number = 0;
    ValueSource source(value, error);
    if (!source.read_int(kU32, number)) return false;
    out = static_cast<std::uint32_t>(number);
    return true;
}

}  // namespace

bool read_resize_payload(const TaggedContent& content, ResizeMode& out, ReadError& error) {
    const VariantPayload& payload = kPayloads[content.tag];
    std::array<std::uint32_t, 2> values{};

    if (content.from_array) {
        for (std::size_t i = 0; i < payload.count; ++i) {
            // Too few elements: "exact" with [100] fails at i = 1 with the two-element message.
            if (i >= content.elements.size()) return error.fail(invalid_length(i, payload.too_short));
            if (!read_u32(content.elements[i], values[i], error)) return false;
        }
        // Too many elements: [1, 2, 3] for "exact" reports length 3 against a sequence of 2.
        if (content.elements.size() > payload.count) {
            return error.fail(invalid_length(content.elements.size(), elements_in_sequence(payload.count)));
        }
    } else {
        std::array<bool, 2> seen{};
        for (const auto& [key, value] : content.members) {
            std::size_t index = 0;
            while (index < payload.count && payload.keys[index] != key) ++index;
            // For "none", whose count is 0, every member is skipped.
            if (index == payload.count) continue;  // keys the variant does not define
            if (seen[index]) return error.fail(duplicate_field(key));
            if (!read_u32(value, values[index], error)) return false;
            seen[index] = true;
        }
        for (std::size_t i = 0; i < payload.count; ++i) {
            if (!seen[i]) return error.fail(missing_field(payload.keys[i]));
        }
    }

    // The tag becomes the Kind, so Kind must follow the order of kResizeTags. Slots a variant does
    // not use stay 0, e.g. values[1] for "percentage".
    out = ResizeMode{static_cast<ResizeMode::Kind>(content.tag), values[0], values[1]};
    return true;
}

}  // namespace quorvex::records::json_detail
