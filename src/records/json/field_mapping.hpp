#pragma once
// How a record is mapped to JSON: its fields listed once, each with its key,
// its member and what a missing key means. The generic reader
// (record_readers.hpp) and writer (record_writer.hpp) walk this list, so a
// record's JSON form is written down in exactly one place (record_fields.hpp).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "records/json/record_shape.hpp"

namespace quorvex::records::json_detail {

template <class Record, class Value>
struct Field {
    std::string_view key;
    Value Record::*member;
    WhenMissing missing;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A field without a default: an optional is null when missing, anything else required.
template <class Record, class Value>
constexpr Field<Record, Value> field(std::string_view key, Value Record::*member) {
    return {key, member, is_optional<Value>::value ? WhenMissing::Nullable : WhenMissing::Required};
}
// A field that takes the record's default when missing.
template <class Record, class Value>
constexpr Field<Record, Value> defaulted(std::string_view key, Value Record::*member) {
    return {key, member, WhenMissing::Default};
}

// Specialised for each record: `name` (as in "struct {name}") and `fields`,
// a tuple of Field in declaration order.
template <class Record>
struct RecordFields;

template <class T>
concept MappedRecord = requires {
    { RecordFields<T>::name } -> std::convertible_to<std::string_view>;
    RecordFields<T>::fields;
};

template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<T>::fields)>>;

// The record's keys and texts as the sources read them.
template <MappedRecord T>
const RecordShape& shape_of() {
    static constexpr std::size_t count = field_count<T>;
    static constexpr auto infos = std::apply(
        [](const auto&... f) { return std::array<FieldInfo, count>{FieldInfo{f.key, f.missing}...}; },
        RecordFields<T>::fields);
    static const std::string expecting = "struct " + std::string(RecordFields<T>::name);
    static const std::string too_short =
        expecting + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
    static const RecordShape shape{expecting, too_short, infos};
    return shape;
}

// Calls visit(field) for the field at `index`; its result, false when out of range.
template <MappedRecord T, class Visit>
bool visit_field(std::size_t index, Visit&& visit) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool result = false;
        (void)((index == I ? (result = visit(std::get<I>(RecordFields<T>::fields)), true) : false) || ...);
        return result;
    }(std::make_index_sequence<field_count<T>>{});
}

// Records written as an object tagged by `key` (the value's kind) followed by
// the alternative's own fields; specialised with `name`, `key` and `tags`
// (one per alternative, in the variant's order).
template <class Variant>
struct TaggedRecords;

template <class T>
concept TaggedVariant = requires {
    TaggedRecords<T>::key;
    TaggedRecords<T>::tags;
};

}  // namespace quorvex::records::json_detail
