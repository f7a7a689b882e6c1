// Structure of the settings text: records as objects or arrays, lists,
// pairs, enumerations and the tagged resize rule, read in document order.
// A failure that a record raises (missing or duplicate field, a value out
// of range) is placed where the reader stands once the enclosing value has
// been closed, which is where a streaming reader notices it.

#include <cstdint>

#include "records/json/text_source.hpp"

namespace quorvex::records::json_detail {

bool TextSource::finish() {
    // Runs after the top-level value; anything but white space after it fails.
    if (skip_whitespace() >= 0) return peek_syntax_error(kTrailingCharacters);
    return true;
}

bool TextSource::enter_nested() {
    // The depth counter starts at 128 and each container entered lowers it. The 128th nested
    // container fails with its bracket still unread, so at most 127 levels are accepted.
    // ignore_value does not use this counter.
    if (--remaining_depth_ == 0) return peek_syntax_error(kRecursionLimitExceeded);
    eat();
    return true;
}

bool TextSource::parse_object_colon() {
    const int c = skip_whitespace();
    if (c == ':') {
        eat();
        return true;
    }
    return peek_syntax_error(c < 0 ? kEofWhileParsingObject : kExpectedColon);
}

// Also runs after a failed read. In that case its own error is dropped, because the first failure
// wins, but the bytes it eats still move the place later given to that failure.
bool TextSource::end_seq() {
    const int c = skip_whitespace();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        // A comma followed by "]" is reported as a trailing comma. Any other value is reported as
        // trailing characters, which is how a record read in array form rejects elements beyond
        // its fields.
        return peek_syntax_error(skip_whitespace() == ']' ? kTrailingComma : kTrailingCharacters);
    }
    return peek_syntax_error(c < 0 ? kEofWhileParsingList : kTrailingCharacters);
}

bool TextSource::end_map() {
    const int c = skip_whitespace();
    if (c == '}') {
        eat();
        return true;
    }
    // In an object any comma at this point counts as a trailing comma, whatever follows it.
    if (c == ',') return peek_syntax_error(kTrailingComma);
    return peek_syntax_error(c < 0 ? kEofWhileParsingObject : kTrailingCharacters);
}

bool TextSource::pass_separator(bool& first, int& c, std::string_view missing_comma,
                                std::string_view eof) {
    // While `first` is set, a comma is neither consumed nor accepted. It is left in `c`, and the
    // caller rejects it as the start of an entry, for example "[,1]" or "{,".
    if (c == ',' && !first) {
        eat();
        c = skip_whitespace();
        return true;
    }
    if (c < 0) return peek_syntax_error(eof);
    if (!first) return peek_syntax_error(missing_comma);
    first = false;
    return true;
}

bool TextSource::next_element(bool& first, bool& present) {
    int c = skip_whitespace();
    // A "]" reached directly, after "[" or after an element, ends the list. A "]" after a comma is
    // caught below as a trailing comma.
    if (c == ']') {
        present = false;
        return true;
    }
    if (!pass_separator(first, c, kExpectedListCommaOrEnd, kEofWhileParsingList)) return false;
    if (c == ']') return peek_syntax_error(kTrailingComma);
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    present = true;
    return true;
}

bool TextSource::next_key(bool& first, bool& present, std::string& key) {
    int c = skip_whitespace();
    // A "}" reached directly ends the object. After a comma, "}" is reported as a trailing comma
    // and any non-string as "key must be a string".
    if (c == '}') {
        present = false;
        return true;
    }
    if (!pass_separator(first, c, kExpectedObjectCommaOrEnd, kEofWhileParsingObject)) return false;
    if (c == '"') {
        eat();
        if (!parse_str(key)) return false;
        present = true;
        return true;
    }
    if (c == '}') return peek_syntax_error(kTrailingComma);
    return peek_syntax_error(c < 0 ? kEofWhileParsingValue : kKeyMustBeAString);
}

bool TextSource::read_bool(bool& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c == 't' || c == 'f') {
        eat();
        if (!parse_ident(c == 't' ? "rue" : "alse")) return false;
        out = c == 't';
        return true;
    }
    return peek_invalid_type(kBoolean);
}

bool TextSource::read_string(std::string& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c != '"') return peek_invalid_type(kString);
    eat();
    return parse_str(out);
}

bool TextSource::read_int(IntKind kind, std::int64_t& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    // Only a '-' or a digit can start the value; anything else is read in full and reported as an
    // invalid type naming the expected integer kind.
    if (c != '-' && (c < '0' || c > '9')) return peek_invalid_type(kind.name);
    if (c == '-') eat();
    Number number;
    if (!parse_number(c != '-', number)) return false;
    std::string message;
    // number_to_int checks the value against the range of `kind`. Its message carries no position,
    // so it is placed just after the number.
    if (number_to_int(number, kind, out, message)) return true;
    error_.fail(std::move(message));
    place_error();
    return false;
}

bool TextSource::read_nullable(bool& is_null) {
    // Only peeks. A value other than null is left unread for the caller, and an 'n' that does not
    // spell null fails as "expected ident".
    is_null = skip_whitespace() == 'n';
    if (!is_null) return true;
    eat();
    return parse_ident("ull");
}

// Accepts a record in either object or array form. Failures from field readers or missing fields
// have no position and are placed by place_error.
bool TextSource::read_struct(const RecordShape& shape, FieldReader on_field) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    bool ok = false;
    if (c == '[' || c == '{') {
        if (!enter_nested()) return false;
        ok = c == '[' ? visit_struct_seq(shape, on_field) : visit_struct_map(shape, on_field);
        leave_nested();
        // The closing bracket is looked for even after a failure, which
        // moves the place given to the failure past it.
        const bool closed = c == '[' ? end_seq() : end_map();
        ok = ok && closed;
    } else {
        peek_invalid_type(shape.expecting);
    }
    if (!ok) place_error();
    return ok;
}

bool TextSource::visit_struct_map(const RecordShape& shape, FieldReader on_field) {
    // One bit per field index marks fields already read, so the mask covers indices 0 to 31.
    std::uint32_t seen = 0;
    bool first = true;
    std::string key;
    for (;;) {
        bool present = false;
        if (!next_key(first, present, key)) return false;
        if (!present) break;
        const std::size_t index = field_index(shape, key);
        if (index == shape.fields.size()) {
            // The value of a key that the shape does not define is skipped whatever its shape, and
            // it is not checked against the depth limit.
            if (!parse_object_colon() || !ignore_value()) return false;
            continue;
        }
        // A duplicate is caught before its colon, so its value is never read. The failure has no
        // position here; read_struct places it.
        if (seen >> index & 1u) return error_.fail(duplicate_field(key));
        if (!parse_object_colon() || !on_field(index, *this)) return false;
        seen |= 1u << index;
    }
    // The mask of fields seen goes to resolve_missing, which deals with the fields whose bits are
    // unset.
    return resolve_missing(shape, seen, error_);
}

bool TextSource::visit_struct_seq(const RecordShape& shape, FieldReader on_field) {
    bool first = true;
    std::size_t given = 0;
    // At most one element per field is read; extra elements are left for end_seq, which reports
    // trailing characters.
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
        bool present = false;
        if (!next_element(first, present)) return false;
        if (!present) {
            // The message counts the values given, not the field that lacks one.
            if (shape.fields[i].missing == WhenMissing::Default) continue;
            return error_.fail(invalid_length(given, shape.too_short));
        }
        ++given;
        if (!on_field(i, *this)) return false;
    }
    return true;
}

bool TextSource::read_seq(std::string_view expecting, ElementReader on_element) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c != '[') return peek_invalid_type(expecting);
    const bool ok = visit_seq(on_element);
    // visit_seq has already looked for the closing "]", so a failure raised by an element reader
    // is placed after that point.
    if (!ok) place_error();
    return ok;
}

bool TextSource::visit_seq(ElementReader on_element) {
    if (!enter_nested()) return false;
    bool ok = true;
    bool first = true;
    for (;;) {
        bool present = false;
        if (!next_element(first, present) || (present && !on_element(*this))) {
            ok = false;
            break;
        }
        if (!present) break;
    }
    // The depth is restored before end_seq, and end_seq runs even after a failure.
    leave_nested();
    const bool closed = end_seq();
    return ok && closed;
}

bool TextSource::read_tuple(std::string_view expecting, std::size_t count, FieldReader on_element) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c != '[') return peek_invalid_type(expecting);
    if (!enter_nested()) return false;
    bool ok = true;
    bool first = true;
    // Exactly `count` elements are wanted. With count 2, "[5]" fails as invalid_length(1, …), and
    // a third element is rejected by end_seq as trailing characters.
    for (std::size_t i = 0; ok && i < count; ++i) {
        bool present = false;
        if (!next_element(first, present)) {
            ok = false;
        } else if (!present) {
            ok = error_.fail(invalid_length(i, expecting));
        } else {
            ok = on_element(i, *this);
        }
    }
    leave_nested();
    const bool closed = end_seq();
    ok = ok && closed;
    if (!ok) place_error();
    return ok;
}

bool TextSource::read_variant_identifier(std::span<const std::string_view> names, std::size_t& index) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c != '"') return peek_invalid_type(kVariantIdentifier);
    eat();
    std::string name;
    if (!parse_str(name)) return false;
    // name_index returns names.size() when the name is not in `names`; the unknown name is then
    // reported together with the list of allowed names.
    index = name_index(names, name);
    if (index < names.size()) return true;
    error_.fail(unknown_variant(name, names));
    place_error();
    return false;
}

bool TextSource::read_unit() {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    if (c != 'n') return peek_invalid_type(kUnit);
    eat();
    return parse_ident("ull");
}

// In text an enumeration is a string, or an object with exactly one key
// whose value is null; anything else is malformed rather than mistyped.
bool TextSource::read_unit_enum(std::span<const std::string_view> names, std::size_t& index) {
    const int c = skip_whitespace();
    if (c == '"') return read_variant_identifier(names, index);
    // An enumeration's value must be a string or an object, so any other value is a syntax error
    // rather than an invalid type.
    if (c != '{') return peek_syntax_error(c < 0 ? kEofWhileParsingValue : kExpectedValue);
    if (!enter_nested()) return false;
    // The key is read as a variant name, and its value must be null. "{}" fails because
    // read_variant_identifier finds "}" instead of a string.
    const bool ok = read_variant_identifier(names, index) && parse_object_colon() && read_unit();
    leave_nested();
    if (!ok) return false;
    const int after = skip_whitespace();
    if (after == '}') {
        eat();
        return true;
    }
    // Anything after the null other than "}" fails, including a second key. Unlike the other end
    // checks, this error is placed past the byte.
    return syntax_error(after < 0 ? kEofWhileParsingObject : kExpectedValue);
}

bool TextSource::read_tagged(std::span<const std::string_view> tags, std::string_view expecting,
                             TaggedContent& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_syntax_error(kEofWhileParsingValue);
    bool ok = false;
    if (c == '[' || c == '{') {
        if (!enter_nested()) return false;
        ok = c == '[' ? visit_tagged_seq(tags, out) : visit_tagged_map(tags, out);
        leave_nested();
        const bool closed = c == '[' ? end_seq() : end_map();
        ok = ok && closed;
    } else if (c == 'n' || c == 't' || c == 'f' || c == '"' || c == '-' || (c >= '0' && c <= '9')) {
        peek_invalid_type(expecting);
    } else {
        return peek_syntax_error(kExpectedValue);
    }
    if (!ok) place_error();
    return ok;
}

bool TextSource::visit_tagged_seq(std::span<const std::string_view> tags, TaggedContent& out) {
    out.from_array = true;
    bool first = true;
    bool present = false;
    // In array form the first element must be the tag, and "[]" fails as a missing tag. Every
    // later element is captured, in order, into `elements`.
    if (!next_element(first, present)) return false;
    if (!present) return error_.fail(missing_field(kTagKey));
    if (!read_variant_identifier(tags, out.tag)) return false;
    for (;;) {
        if (!next_element(first, present)) return false;
        if (!present) return true;
        if (!capture_value(out.elements.emplace_back())) return false;
    }
}

bool TextSource::visit_tagged_map(std::span<const std::string_view> tags, TaggedContent& out) {
    bool have_tag = false;
    bool first = true;
    std::string key;
    for (;;) {
        bool present = false;
        if (!next_key(first, present, key)) return false;
        if (!present) break;
        // The tag may come at any place among the keys, but only once.
        if (key == kTagKey) {
            if (have_tag) return error_.fail(duplicate_field(kTagKey));
            if (!parse_object_colon() || !read_variant_identifier(tags, out.tag)) return false;
            have_tag = true;
        } else {
            // Every other member is kept with its key in document order, repeated keys included.
            // The key string is moved out, and the next call to next_key clears it before reading
            // into it again.
            auto& member = out.members.emplace_back(std::move(key), nullptr);
            if (!parse_object_colon() || !capture_value(member.second)) return false;
        }
    }
    if (!have_tag) return error_.fail(missing_field(kTagKey));
    return true;
}

bool TextSource::capture_value(nlohmann::json& out) {
    const int c = skip_whitespace();
    bool ok = true;
    switch (c) {
        case -1: return peek_syntax_error(kEofWhileParsingValue);
        case 'n': eat(); ok = parse_ident("ull"); out = nullptr; break;
        case 't': eat(); ok = parse_ident("rue"); out = true; break;
        case 'f': eat(); ok = parse_ident("alse"); out = false; break;
        case '"': {
            eat();
            std::string text;
            ok = parse_str(text);
            out = std::move(text);
            break;
        }
        case '[': {
            out = nlohmann::json::array();
            nlohmann::json ignored;
            // Array elements are still read and checked for syntax, and visit_seq counts the
            // depth, but each one is discarded into `ignored`.
            ok = visit_seq([&](TextSource& source) { return source.capture_value(ignored); });
            break;
        }
        case '{': {
            // Objects count against the depth limit here, because visit_seq is not used for them.
            if (!enter_nested()) return false;
            out = nlohmann::json::object();
            bool first = true;
            std::string key;
            nlohmann::json ignored;
            for (;;) {
                bool present = false;
                if (!next_key(first, present, key) ||
                    (present && (!parse_object_colon() || !capture_value(ignored)))) {
                    ok = false;
                    break;
                }
                if (!present) break;
            }
            leave_nested();
            const bool closed = end_map();
            ok = ok && closed;
            break;
        }
        default: {
            if (c != '-' && (c < '0' || c > '9')) return peek_syntax_error(kExpectedValue);
            if (c == '-') eat();
            Number number;
            ok = parse_number(c != '-', number);
            if (!ok) break;
            // The number keeps its parsed kind: Unsigned, Signed or Float becomes an unsigned
            // integer, a signed integer or a double in the JSON value.
            switch (number.kind) {
                case Number::Kind::Unsigned: out = number.u; break;
                case Number::Kind::Signed: out = number.i; break;
                case Number::Kind::Float: out = number.f; break;
            }
        }
    }
    if (!ok) place_error();
    return ok;
}

}  // namespace quorvex::records::json_detail
