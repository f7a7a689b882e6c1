/*
 * Reads typed values out of a parsed nlohmann::json tree for a record reader, and reports every
 * mismatch through a shared ReadError. A ValueSource points at one JSON node. The compound readers
 * (struct, sequence, tuple) make a child ValueSource for each member or element over the same
 * ReadError and pass it to a caller-supplied callback that reads the field's own type. A read
 * returns false once an error is recorded, and a callback returning false stops the walk at once,
 * so the first failure ends the whole read.
 */
#include "records/json/value_source.hpp"

#include <cstdint>

namespace quorvex::records::json_detail {

// Folds the nlohmann number kinds into Number. Any non-negative integer becomes Unsigned, whether
// the parser stored it signed or unsigned, so only negative integers are Signed: 5 gives Unsigned
// u=5, -3 gives Signed i=-3, and 2.5 gives Float. Callers test is_number first, because the last
// branch reads anything else as a double.
Number number_of(const nlohmann::json& value) {
    Number n;
    if (value.is_number_unsigned()) {
        n.kind = Number::Kind::Unsigned;
        n.u = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i >= 0) {
            n.kind = Number::Kind::Unsigned;
            n.u = static_cast<std::uint64_t>(i);
        } else {
            n.kind = Number::Kind::Signed;
            n.i = i;
        }
    } else {
        n.kind = Number::Kind::Float;
        n.f = value.get<double>();
    }
    return n;
}

std::string found_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return std::string(kFoundNull);
        case nlohmann::json::value_t::boolean: return found_bool(value.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return found_number(number_of(value));
        case nlohmann::json::value_t::string: return found_string(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return std::string(kFoundSequence);
        case nlohmann::json::value_t::object: return std::string(kFoundMap);
        case nlohmann::json::value_t::binary: return "byte array";
        // A discarded value has no text of its own, so it falls through to the null text below.
        case nlohmann::json::value_t::discarded: break;
    }
    return std::string(kFoundNull);
}

// Each type mismatch on the current node is reported here, so the message names what was actually
// found; for example, a string node read as a boolean reports the string.
bool ValueSource::fail_type(std::string_view expected) {
    return error_->fail(invalid_type(found_value(*value_), expected));
}

bool ValueSource::read_bool(bool& out) {
    if (!value_->is_boolean()) return fail_type(kBoolean);
    out = value_->get<bool>();
    return true;
}

bool ValueSource::read_string(std::string& out) {
    if (!value_->is_string()) return fail_type(kString);
    out = value_->get_ref<const std::string&>();
    return true;
}

// Only the number test happens here; the range check against the IntKind and its message come from
// number_to_int.
bool ValueSource::read_int(IntKind kind, std::int64_t& out) {
    if (!value_->is_number()) return fail_type(kind.name);
    std::string message;
    if (!number_to_int(number_of(*value_), kind, out, message)) return error_->fail(std::move(message));
    return true;
}

bool ValueSource::read_u64(std::uint64_t& out) {
    if (!value_->is_number()) return fail_type(kU64);
    const Number number = number_of(*value_);
    // A negative integer has the right type but is out of range, so it is an invalid value, while
    // a float is an invalid type: -1 gives invalid value and 1.5 gives invalid type.
    switch (number.kind) {
        case Number::Kind::Unsigned: out = number.u; return true;
        case Number::Kind::Signed: return error_->fail(invalid_value(found_number(number), kU64));
        case Number::Kind::Float: break;
    }
    return error_->fail(invalid_type(found_number(number), kU64));
}

bool ValueSource::read_f64(double& out) {
    if (!value_->is_number()) return fail_type(kF64);
    // Integer nodes pass too and are converted to double.
    out = value_->get<double>();
    return true;
}

bool ValueSource::read_nullable(bool& is_null) {
    // Never fails and never moves to another node; when is_null is false, the caller reads the
    // value from this same source.
    is_null = value_->is_null();
    return true;
}

bool ValueSource::read_struct(const RecordShape& shape, FieldReader on_field) {
    if (value_->is_object()) {
        std::uint32_t seen = 0;
        // Members arrive in the parsed object's order. A key that field_index cannot match (it
        // returns fields.size()) is skipped without error. Each matched field sets its bit in
        // seen, so resolve_missing can handle the fields that never appeared.
        for (auto it = value_->begin(); it != value_->end(); ++it) {
            const std::size_t index = field_index(shape, it.key());
            if (index == shape.fields.size()) continue;
            ValueSource field(it.value(), *error_);
            if (!on_field(index, field)) return false;
            seen |= 1u << index;
        }
        return resolve_missing(shape, seen, *error_);
    }
    // The array form is positional: element i fills field i.
    if (value_->is_array()) {
        const std::size_t length = value_->size();
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            // Running past the end is allowed only for fields whose missing rule is Default. With
            // three fields and a two-element array, field 2 is skipped if it defaults; otherwise
            // the read fails with the shape's too_short text.
            if (i >= length) {
                if (shape.fields[i].missing == WhenMissing::Default) continue;
                return error_->fail(invalid_length(length, shape.too_short));
            }
            ValueSource field((*value_)[i], *error_);
            if (!on_field(i, field)) return false;
        }
        // Elements past the last field are an error, not ignored.
        if (length > shape.fields.size()) return error_->fail(invalid_length(length, kFewerElementsInArray));
        return true;
    }
    return fail_type(shape.expecting);
}

bool ValueSource::read_seq(std::string_view expecting, ElementReader on_element) {
    if (!value_->is_array()) return fail_type(expecting);
    for (const auto& element : *value_) {
        ValueSource item(element, *error_);
        if (!on_element(item)) return false;
    }
    return true;
}

bool ValueSource::read_tuple(std::string_view expecting, std::size_t count, FieldReader on_element) {
    // Needs exactly count elements: fewer fails at the first absent index, and more fails after
    // all count elements were read.
    if (!value_->is_array()) return fail_type(expecting);
    const std::size_t length = value_->size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= length) return error_->fail(invalid_length(i, expecting));
        ValueSource item((*value_)[i], *error_);
        if (!on_element(i, item)) return false;
    }
    if (length > count) return error_->fail(invalid_length(length, kFewerElementsInArray));
    return true;
}

bool ValueSource::variant_identifier(const nlohmann::json& value, std::span<const std::string_view> names,
                                     std::size_t& index) {
    // name_index returns names.size() when the string matches no name, and that case is reported
    // as an unknown variant listing the accepted names.
    if (!value.is_string()) return error_->fail(invalid_type(found_value(value), kVariantIdentifier));
    const auto& name = value.get_ref<const std::string&>();
    index = name_index(names, name);
    if (index == names.size()) return error_->fail(unknown_variant(name, names));
    return true;
}

bool ValueSource::read_unit_enum(std::span<const std::string_view> names, std::size_t& index) {
    // Accepts either the bare name "Name" or a one-member map {"Name": null}; the map's value must
    // be null because a unit variant carries no content.
    if (value_->is_string()) return variant_identifier(*value_, names, index);
    if (!value_->is_object()) return fail_type(kStringOrMap);
    if (value_->size() != 1) return error_->fail(invalid_value(kFoundMap, "map with a single key"));
    const auto it = value_->begin();
    index = name_index(names, it.key());
    if (index == names.size()) return error_->fail(unknown_variant(it.key(), names));
    if (!it.value().is_null()) return error_->fail(invalid_type(found_value(it.value()), kUnit));
    return true;
}

bool ValueSource::read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                              std::string_view expecting, TaggedContent& out) {
    // Array form is [tag, content...]: the first element is the tag and the rest are kept in order
    // as elements. An empty array has no tag, which is reported as a missing field.
    if (value_->is_array()) {
        out.from_array = true;
        if (value_->empty()) return error_->fail(missing_field(tag_key));
        if (!variant_identifier((*value_)[0], tags, out.tag)) return false;
        out.elements.assign(value_->begin() + 1, value_->end());
        return true;
    }
    if (value_->is_object()) {
        bool have_tag = false;
        // In object form the tag may be any member under tag_key; every other member goes into
        // out.members in object order, for the caller to read once the tag is known.
        for (auto it = value_->begin(); it != value_->end(); ++it) {
            if (it.key() == tag_key) {
                if (!variant_identifier(it.value(), tags, out.tag)) return false;
                have_tag = true;
            } else {
                out.members.emplace_back(it.key(), it.value());
            }
        }
        if (!have_tag) return error_->fail(missing_field(tag_key));
        return true;
    }
    return fail_type(expecting);
}

}  // namespace quorvex::records::json_detail
