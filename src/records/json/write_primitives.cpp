#include <charconv>
#include <cmath>

#include "records/json/shortest_double.hpp"
#include "records/json_write.hpp"

namespace quorvex::records {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t valid_utf8_length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4;
    else return 0;
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    const unsigned char b1 = byte(i + 1);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogates
    if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b1 > 0x8F) return 0;  // above U+10FFFF
    return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = valid_utf8_length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

void append_json_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    json_detail::append_shortest_finite(out, value);
}

void append_json_u64(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_i64(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void append_json_null(std::string& out) { out += "null"; }

void JsonWriter::new_line() {
    out_.push_back('\n');
    out_.append(2 * has_members_.size(), ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_members_.empty()) return;  // the outermost value
    if (has_members_.back()) out_.push_back(',');
    has_members_.back() = true;
    if (pretty_) new_line();
}

void JsonWriter::key(std::string_view name) {
    if (!has_members_.empty()) {
        if (has_members_.back()) out_.push_back(',');
        has_members_.back() = true;
    }
    if (pretty_) new_line();
    append_json_string(out_, name);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::begin_object() {
    before_value();
    out_.push_back('{');
    has_members_.push_back(false);
}

void JsonWriter::end_object() {
    const bool had_members = has_members_.back();
    has_members_.pop_back();
    if (pretty_ && had_members) new_line();
    out_.push_back('}');
}

void JsonWriter::begin_array() {
    before_value();
    out_.push_back('[');
    has_members_.push_back(false);
}

void JsonWriter::end_array() {
    const bool had_members = has_members_.back();
    has_members_.pop_back();
    if (pretty_ && had_members) new_line();
    out_.push_back(']');
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::u64(std::uint64_t value) {
    before_value();
    append_json_u64(out_, value);
}

void JsonWriter::i64(std::int64_t value) {
    before_value();
    append_json_i64(out_, value);
}

void JsonWriter::f64(double value) {
    before_value();
    append_json_double(out_, value);
}

void JsonWriter::boolean(bool value) {
    before_value();
    append_json_bool(out_, value);
}

void JsonWriter::null() {
    before_value();
    append_json_null(out_);
}

}  // namespace quorvex::records
