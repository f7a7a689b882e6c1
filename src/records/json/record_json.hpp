#pragma once
// Any record of the field mappings (record_fields.hpp) to and from JSON, for
// callers that work over every record alike. The named readers and writers
// (readers.hpp, writers.hpp) are these, one per record.

#include <string>

#include <nlohmann/json.hpp>

#include "records/json/readers.hpp"
#include "records/json/record_readers.hpp"
#include "records/json/record_writer.hpp"
#include "records/json/value_source.hpp"

namespace quorvex::records {

template <class T>
ReadResult<T> record_from_json_value(const nlohmann::json& value) {
    json_detail::ReadError error;
    json_detail::ValueSource source(value, error);
    T out{};
    if (!json_detail::read_value(source, out)) return std::unexpected(error.text());
    return out;
}

// Compact JSON.
template <class T>
std::string record_to_json(const T& record) {
    return json_detail::compact_text(record);
}

}  // namespace quorvex::records
