/*
 * Formats JSON scalars and streams nested objects and arrays. The append_ functions each write one
 * scalar to a string. JsonWriter calls them after placing commas, line breaks and indentation; it
 * keeps one has_members_ flag per open container and an after_key_ flag, so a value that follows
 * key() gets no separator of its own. Each begin_ must be paired with the matching end_, and each
 * key must be followed by exactly one value.
 */
#include <charconv>
#include <cmath>

#include "common/text.hpp"
#include "records/json/shortest_double.hpp"
#include "records/json_write.hpp"

namespace quorvex::records {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are handled one UTF-8 sequence at a time: a valid sequence is copied
        // whole, and an invalid one is replaced by U+FFFD with its step.length bytes skipped.
        if (c >= 0x80) {
            const Utf8Step step = utf8_step(text, i);
            if (step.valid) out.append(text.substr(i, step.length));
            else out += "\xEF\xBF\xBD";
            i += step.length;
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
    // 24 bytes hold the longest results, which are 20 digits for the largest uint64 and 20
    // characters with the sign for the smallest int64, so to_chars always has room.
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
    // Indent is two spaces per open container.
    out_.append(2 * has_members_.size(), ' ');
}

void JsonWriter::before_value() {
    // A value right after key() stays on the key's line with no comma; clearing the flag lets the
    // next member get its separator.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_members_.empty()) return;  // the outermost value
    if (has_members_.back()) out_.push_back(',');
    has_members_.back() = true;
    if (pretty_) new_line();
}

// key() writes the comma and line break for a new member itself, because before_value skips them
// for the value that follows.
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
    // The entry is popped before the line break, so the closing bracket sits at the parent's
    // indent. An empty container gets no break and stays "{}". In pretty layout, {"a":1} comes out
    // as "{\n  \"a\": 1\n}".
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
