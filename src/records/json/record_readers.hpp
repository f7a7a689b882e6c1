/*
 * Overload resolution on the target type picks the reading rule. Scalars call a primitive of the
 * source, and optionals, vectors and pairs recurse into the element sources that the source hands
 * to a callback. Enums turn a name's position into the enumerator, records walk their field
 * mapping by index, and tagged variants are repacked and read again. Src must offer read_bool,
 * read_int, read_seq, read_struct and the other primitives used here, while the variant overload
 * takes only ValueSource. Every overload returns false at the first failure and leaves the message
 * in the source's error, with `out` possibly half filled.
 */
#pragma once
// The reading rules of every record, written once for both sources
// (ValueSource for parsed arguments, TextSource for the settings file).
// Each read_value overload fills `out`, which starts at the record's
// defaults, and reports failures through the source's error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/json/enum_names.hpp"
#include "records/json/read_messages.hpp"
#include "records/json/record_fields.hpp"
#include "records/json/record_shape.hpp"
#include "records/json/resize_rule.hpp"
#include "records/json/value_source.hpp"

namespace quorvex::records::json_detail {

// Declarations first, so that the templates below find one another.
template <class Src> bool read_value(Src& src, bool& out);
template <class Src> bool read_value(Src& src, std::string& out);
template <class Src> bool read_value(Src& src, std::uint8_t& out);
template <class Src> bool read_value(Src& src, std::uint32_t& out);
template <class Src> bool read_value(Src& src, std::int32_t& out);
template <class Src, class T> bool read_value(Src& src, std::optional<T>& out);
template <class Src, class T> bool read_value(Src& src, std::vector<T>& out);
template <class Src, class T> bool read_value(Src& src, std::pair<T, T>& out);
template <class Src> bool read_value(Src& src, OutputFormat& out);
template <class Src> bool read_value(Src& src, ChromaSubsampling& out);
template <class Src> bool read_value(Src& src, ResizeAlgorithm& out);
template <class Src> bool read_value(Src& src, Theme& out);
template <class Src> bool read_value(Src& src, ResizeMode& out);
template <class Src> bool read_value(Src& src, std::uint64_t& out);
template <class Src> bool read_value(Src& src, double& out);
template <class Src> bool read_value(Src& src, std::filesystem::path& out);
template <class Src, MappedRecord T> bool read_value(Src& src, T& out);
template <TaggedVariant V> bool read_value(ValueSource& src, V& out);

// --- values ---

template <class Src>
bool read_value(Src& src, bool& out) {
    return src.read_bool(out);
}

template <class Src>
bool read_value(Src& src, std::string& out) {
    return src.read_string(out);
}

template <class Src, class Int>
bool read_integer(Src& src, IntKind kind, Int& out) {
    // Every integer kind arrives through one int64. The kind tells the source which range to
    // accept, so each wrapper below passes the kind that matches its Int before the narrowing
    // cast.
    std::int64_t value = 0;
    if (!src.read_int(kind, value)) return false;
    out = static_cast<Int>(value);
    return true;
}

template <class Src>
bool read_value(Src& src, std::uint8_t& out) {
    return read_integer(src, kU8, out);
}

template <class Src>
bool read_value(Src& src, std::uint32_t& out) {
    return read_integer(src, kU32, out);
}

template <class Src>
bool read_value(Src& src, std::int32_t& out) {
    return read_integer(src, kI32, out);
}

// Counts and sizes of results, which only parsed values carry.
template <class Src>
bool read_value(Src& src, std::uint64_t& out) {
    return src.read_u64(out);
}

template <class Src>
bool read_value(Src& src, double& out) {
    return src.read_f64(out);
}

template <class Src>
bool read_value(Src& src, std::filesystem::path& out) {
    std::string text;
    if (!src.read_string(text)) return false;
    out = std::move(text);
    return true;
}

template <class Src, class T>
bool read_value(Src& src, std::optional<T>& out) {
    bool is_null = false;
    // Null resets the optional and counts as success. Otherwise a default T is emplaced and read
    // in place, so a failed read leaves the optional engaged.
    if (!src.read_nullable(is_null)) return false;
    if (is_null) {
        out.reset();
        return true;
    }
    return read_value(src, out.emplace());
}

template <class Src, class T>
bool read_value(Src& src, std::vector<T>& out) {
    // Clearing first makes the JSON list replace the vector's contents; each element is appended
    // before it is read.
    out.clear();
    return src.read_seq(kSequence, [&](Src& element) { return read_value(element, out.emplace_back()); });
}

// The window pairs: arrays of exactly two numbers.
template <class Src, class T>
bool read_value(Src& src, std::pair<T, T>& out) {
    // read_tuple is told the count 2 and calls back with position 0 for first and 1 for second.
    return src.read_tuple(kPair, 2, [&](std::size_t i, Src& element) {
        return read_value(element, i == 0 ? out.first : out.second);
    });
}

template <class Src, class Enum, std::size_t N>
bool read_enum(Src& src, const std::array<std::string_view, N>& names, Enum& out) {
    std::size_t index = 0;
    if (!src.read_unit_enum(names, index)) return false;
    // The position in the name table becomes the enumerator, so each table must list its names in
    // the order of the enumerator values, starting at 0.
    out = static_cast<Enum>(index);
    return true;
}

template <class Src>
bool read_value(Src& src, OutputFormat& out) {
    return read_enum(src, kFormatNames, out);
}

template <class Src>
bool read_value(Src& src, ChromaSubsampling& out) {
    return read_enum(src, kChromaNames, out);
}

template <class Src>
bool read_value(Src& src, ResizeAlgorithm& out) {
    return read_enum(src, kAlgorithmNames, out);
}

template <class Src>
bool read_value(Src& src, Theme& out) {
    return read_enum(src, kThemeNames, out);
}

template <class Src>
bool read_value(Src& src, ResizeMode& out) {
    TaggedContent content;
    if (!src.read_tagged(kResizeTags, kResizeExpecting, content)) return false;
    // The tag has already been taken out of content; read_resize_payload reads the numbers and
    // reports through the same error.
    return read_resize_payload(content, out, src.error());
}

// --- records: each walks its field mapping (record_fields.hpp) ---

template <class Src, MappedRecord T>
bool read_value(Src& src, T& out) {
    // read_struct reports each key's position in the mapping, and visit_field calls back with the
    // entry at that position so the value lands in its member.
    return src.read_struct(shape_of<T>(), [&](std::size_t index, Src& value) {
        return visit_field<T>(index, [&](const auto& field) { return read_value(value, out.*field.member); });
    });
}

// A tagged record: the tag picks the alternative, whose fields are the
// other members (or the array's other elements). Only parsed values carry
// such records.
template <TaggedVariant V>
bool read_value(ValueSource& src, V& out) {
    using Tags = TaggedRecords<V>;
    static const std::string expecting = "internally tagged enum " + std::string(Tags::name);
    TaggedContent content;
    if (!src.read_tagged(Tags::key, Tags::tags, expecting, content)) return false;
    // The members other than the tag are rebuilt into a fresh array or object, so the chosen
    // alternative can be read by the record overload like a standalone record.
    nlohmann::json payload = nlohmann::json::array();
    if (content.from_array) {
        for (auto& element : content.elements) payload.push_back(std::move(element));
    } else {
        payload = nlohmann::json::object();
        for (auto& [key, value] : content.members) payload[key] = std::move(value);
    }
    // The inner source shares src's error, so a failure inside the alternative is reported like
    // any other.
    ValueSource fields(payload, src.error());
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool ok = false;
        (void)((content.tag == I ? (ok = read_value(fields, out.template emplace<I>()), true) : false) || ...);
        return ok;
    }(std::make_index_sequence<std::variant_size_v<V>>{});
}

}  // namespace quorvex::records::json_detail
