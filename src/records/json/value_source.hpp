#pragma once
// Reads records from a parsed JSON value (command arguments). Objects are
// visited in byte order of their keys, as the parsed object keeps them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/json/function_ref.hpp"
#include "records/json/read_error.hpp"
#include "records/json/read_messages.hpp"
#include "records/json/record_shape.hpp"

namespace quorvex::records::json_detail {

class ValueSource {
public:
    using FieldReader = FunctionRef<bool(std::size_t, ValueSource&)>;
    using ElementReader = FunctionRef<bool(ValueSource&)>;

    ValueSource(const nlohmann::json& value, ReadError& error) : value_(&value), error_(&error) {}

    ReadError& error() { return *error_; }

    bool read_bool(bool& out);
    bool read_string(std::string& out);
    bool read_int(IntKind kind, std::int64_t& out);
    bool read_u64(std::uint64_t& out);
    bool read_f64(double& out);
    // Whether the value is null; nullable fields read their value otherwise.
    bool read_nullable(bool& is_null);
    bool read_struct(const RecordShape& shape, FieldReader on_field);
    bool read_seq(std::string_view expecting, ElementReader on_element);
    bool read_tuple(std::string_view expecting, std::size_t count, FieldReader on_element);
    bool read_unit_enum(std::span<const std::string_view> names, std::size_t& index);
    bool read_tagged(std::span<const std::string_view> tags, std::string_view expecting, TaggedContent& out) {
        return read_tagged(kTagKey, tags, expecting, out);
    }
    // The same with the tag under `tag_key`.
    bool read_tagged(std::string_view tag_key, std::span<const std::string_view> tags, std::string_view expecting,
                     TaggedContent& out);

private:
    bool fail_type(std::string_view expected);
    bool variant_identifier(const nlohmann::json& value, std::span<const std::string_view> names, std::size_t& index);

    const nlohmann::json* value_;
    ReadError* error_;
};

// How a parsed value is named in "invalid type" texts.
std::string found_value(const nlohmann::json& value);
// The number held by a parsed value (which must be a number).
Number number_of(const nlohmann::json& value);

}  // namespace quorvex::records::json_detail
