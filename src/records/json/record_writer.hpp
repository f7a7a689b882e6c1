/*
 * Overloads of write_value emit each type as JsonWriter events. Scalars go through the writer's
 * typed calls, enums go out as their names and empty optionals as null. Vectors and pairs become
 * arrays, mapped records become objects, and tagged variants become objects led by their tag.
 * These shapes mirror the ones the read_value overloads accept. compact_text wraps one such write
 * in json_text to obtain the string.
 */
#pragma once
// The writing rules of every record: the keys of its field mapping
// (record_fields.hpp) in order, each value by its type.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "records/json/record_fields.hpp"
#include "records/json/writers.hpp"

namespace quorvex::records::json_detail {

// Declarations first, so that the templates below find one another.
inline void write_value(JsonWriter& writer, bool value);
inline void write_value(JsonWriter& writer, const std::string& text);
inline void write_value(JsonWriter& writer, const std::filesystem::path& path);
inline void write_value(JsonWriter& writer, double value);
template <class Int>
    requires std::is_integral_v<Int>
void write_value(JsonWriter& writer, Int value);
inline void write_value(JsonWriter& writer, OutputFormat format);
inline void write_value(JsonWriter& writer, ChromaSubsampling chroma);
inline void write_value(JsonWriter& writer, ResizeAlgorithm algorithm);
inline void write_value(JsonWriter& writer, Theme theme);
inline void write_value(JsonWriter& writer, const ResizeMode& resize);
template <class T>
void write_value(JsonWriter& writer, const std::optional<T>& value);
template <class T>
void write_value(JsonWriter& writer, const std::vector<T>& items);
template <class T>
void write_value(JsonWriter& writer, const std::pair<T, T>& pair);
template <MappedRecord T>
void write_value(JsonWriter& writer, const T& record);
template <TaggedVariant V>
void write_value(JsonWriter& writer, const V& record);

inline void write_value(JsonWriter& writer, bool value) { writer.boolean(value); }
inline void write_value(JsonWriter& writer, const std::string& text) { writer.string(text); }
inline void write_value(JsonWriter& writer, const std::filesystem::path& path) { writer.string(path.string()); }
inline void write_value(JsonWriter& writer, double value) { writer.f64(value); }

template <class Int>
    requires std::is_integral_v<Int>
void write_value(JsonWriter& writer, Int value) {
    // Signedness picks the writer call, so int32 -5 goes out through i64, and a uint64 count above
    // the int64 range stays exact through u64.
    if constexpr (std::is_signed_v<Int>) writer.i64(value);
    else writer.u64(value);
}

inline void write_value(JsonWriter& writer, OutputFormat format) { writer.string(format_name(format)); }
inline void write_value(JsonWriter& writer, ChromaSubsampling chroma) { writer.string(chroma_name(chroma)); }
inline void write_value(JsonWriter& writer, ResizeAlgorithm algorithm) { writer.string(algorithm_name(algorithm)); }
inline void write_value(JsonWriter& writer, Theme theme) { writer.string(theme_name(theme)); }
inline void write_value(JsonWriter& writer, const ResizeMode& resize) { write_json(writer, resize); }

template <class T>
void write_value(JsonWriter& writer, const std::optional<T>& value) {
    // An empty optional is written as null, which the optional reader turns back into an empty
    // value.
    if (value) write_value(writer, *value);
    else writer.null();
}

template <class T>
void write_value(JsonWriter& writer, const std::vector<T>& items) {
    writer.begin_array();
    for (const auto& item : items) write_value(writer, item);
    writer.end_array();
}

template <class T>
void write_value(JsonWriter& writer, const std::pair<T, T>& pair) {
    // A pair is a two-element array, first then second, which is the shape the pair reader asks
    // read_tuple for.
    writer.begin_array();
    write_value(writer, pair.first);
    write_value(writer, pair.second);
    writer.end_array();
}

// The members of a record, without the braces around them.
template <MappedRecord T>
void write_members(JsonWriter& writer, const T& record) {
    // The comma fold writes key then value for each entry in tuple order, so the JSON key order is
    // the mapping's order.
    std::apply(
        [&](const auto&... field) {
            ((writer.key(field.key), write_value(writer, record.*field.member)), ...);
        },
        RecordFields<T>::fields);
}

template <MappedRecord T>
void write_value(JsonWriter& writer, const T& record) {
    writer.begin_object();
    write_members(writer, record);
    writer.end_object();
}

// The tag first, then the alternative's own members.
template <TaggedVariant V>
void write_value(JsonWriter& writer, const V& record) {
    writer.begin_object();
    writer.key(TaggedRecords<V>::key);
    // The tag string is picked by the alternative's index; for example, index 2 of WatchEvent
    // writes "error".
    writer.string(TaggedRecords<V>::tags[record.index()]);
    // Using write_members rather than write_value puts the alternative's fields in the same object
    // as the tag, which is the layout the tagged reader splits apart.
    std::visit([&](const auto& alternative) { write_members(writer, alternative); }, record);
    writer.end_object();
}

// The compact text of a record.
template <class T>
std::string compact_text(const T& record) {
    return json_text([&](JsonWriter& writer) { write_value(writer, record); });
}

}  // namespace quorvex::records::json_detail
