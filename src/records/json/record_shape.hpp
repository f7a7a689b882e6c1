#pragma once
// What the generic readers need to know about a record: its keys in
// declaration order, what a missing key means, and its expectation texts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/json/read_error.hpp"
#include "records/json/read_messages.hpp"

namespace quorvex::records::json_detail {

enum class WhenMissing : std::uint8_t {
    Required,  // "missing field" as a key; too short as an array
    Nullable,  // null as a key; too short as an array
    Default,   // the record's default, as a key and as a left-off position
};

struct FieldInfo {
    std::string_view key;
    WhenMissing missing;
};

struct RecordShape {
    std::string_view expecting;  // "struct ConversionOptions"
    std::string_view too_short;  // "struct ConversionOptions with 10 elements"
    std::span<const FieldInfo> fields;
};

// The index of `key` among the fields, or fields.size().
inline std::size_t field_index(const RecordShape& shape, std::string_view key) {
    std::size_t i = 0;
    while (i < shape.fields.size() && shape.fields[i].key != key) ++i;
    return i;
}

// Which missing keys of an object fail the read, in declaration order;
// `seen` has bit i set for each field i that was given.
inline bool resolve_missing(const RecordShape& shape, std::uint32_t seen, ReadError& error) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
        if ((seen >> i & 1u) == 0 && shape.fields[i].missing == WhenMissing::Required) {
            return error.fail(missing_field(shape.fields[i].key));
        }
    }
    return true;
}

// The key naming the variant of an internally tagged value.
inline constexpr std::string_view kTagKey = "type";

// The index of `name` among variant names, or names.size().
inline std::size_t name_index(std::span<const std::string_view> names, std::string_view name) {
    std::size_t i = 0;
    while (i < names.size() && names[i] != name) ++i;
    return i;
}

// An internally tagged value split into its tag and the rest, kept in the
// order read: other members of the object, or the array's other elements.
struct TaggedContent {
    std::size_t tag = 0;
    bool from_array = false;
    std::vector<std::pair<std::string, nlohmann::json>> members;
    std::vector<nlohmann::json> elements;
};

}  // namespace quorvex::records::json_detail
