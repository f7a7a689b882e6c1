/*
 * Builds the error texts of JSON reading. Each found value gets a name, such as a boolean, an
 * integer, a floating point number or a quoted string, which is set into fixed frames such as
 * "invalid type: {found}, expected {expected}". number_to_int checks a parsed number against an
 * integer kind's range and produces the text that readers report when the number does not fit.
 */
#include "records/json/read_messages.hpp"

#include <cstdio>

#include "common/text.hpp"
#include "records/json/shortest_double.hpp"

namespace quorvex::records::json_detail {
namespace {

void append_code_point_escape(std::string& out, std::uint32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
    out += buffer;
}

std::string found_but_expected(std::string_view lead, std::string_view found, std::string_view expected) {
    std::string out(lead);
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

}  // namespace

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_number(const Number& number) {
    switch (number.kind) {
        case Number::Kind::Unsigned: return "integer `" + std::to_string(number.u) + "`";
        case Number::Kind::Signed: return "integer `" + std::to_string(number.i) + "`";
        case Number::Kind::Float: return "floating point `" + float_display(number.f) + "`";
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

// The string quoted with the escapes of a debug rendering: quotes,
// backslashes and line controls by their short forms, other controls as
// \u{hex}; text that is not UTF-8 shows as U+FFFD.
std::string found_string(std::string_view value) {
    std::string out = "string \"";
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\0': out += "\\0"; break;
                default:
                    if (c < 0x20 || c == 0x7F) append_code_point_escape(out, c);
                    else out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // A multi-byte sequence. On success the decoder has moved i past it, so the bytes from
        // start are copied unchanged.
        const std::size_t start = i;
        const auto cp = decode_utf8(value, i);
        if (!cp) {
            out += "\xEF\xBF\xBD";  // one per byte
            ++i;
        } else if (*cp >= 0x80 && *cp <= 0x9F) {
            append_code_point_escape(out, *cp);
        } else {
            out.append(value.substr(start, i - start));
        }
    }
    out.push_back('"');
    return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return found_but_expected("invalid type: ", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return found_but_expected("invalid value: ", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    std::string out = "invalid length " + std::to_string(length) + ", expected ";
    out += expected;
    return out;
}

std::string missing_field(std::string_view key) {
    std::string out = "missing field `";
    out += key;
    out += '`';
    return out;
}

std::string duplicate_field(std::string_view key) {
    std::string out = "duplicate field `";
    out += key;
    out += '`';
    return out;
}

// Names are joined with commas, so "x" against {"a", "b"} gives "unknown variant `x`, expected one
// of `a`, `b`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    std::string out = "unknown variant `";
    out += name;
    out += "`, expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

bool number_to_int(const Number& number, IntKind kind, std::int64_t& out, std::string& message) {
    switch (number.kind) {
        case Number::Kind::Unsigned:
            // All the kinds have a non-negative max, so the cast keeps the comparison exact. For
            // example, 300 against kU8 fails with "invalid value: integer `300`, expected u8".
            if (number.u <= static_cast<std::uint64_t>(kind.max)) {
                out = static_cast<std::int64_t>(number.u);
                return true;
            }
            message = invalid_value(found_number(number), kind.name);
            return false;
        case Number::Kind::Signed:
            // A negative value fails an unsigned kind's zero minimum, so -1 against kU32 is an
            // invalid value, not an invalid type.
            if (number.i >= kind.min && number.i <= kind.max) {
                out = number.i;
                return true;
            }
            message = invalid_value(found_number(number), kind.name);
            return false;
        // A float is rejected as the wrong type, not as out of range.
        case Number::Kind::Float:
            message = invalid_type(found_number(number), kind.name);
            return false;
    }
    return false;
}

std::string elements_in_sequence(std::size_t count) {
    // A count of 1 gives "1 element in sequence"; 3 gives "3 elements in sequence".
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace quorvex::records::json_detail
