#pragma once
// Building blocks for writing JSON with the project's rules, for every
// record that goes to the page: strings escaped minimally, doubles in their
// shortest round-trip form (non-finite as null), and a writer that lays
// out objects and arrays compactly or, for the settings file, pretty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::records {

// A JSON string: only '"', '\\' and controls below 0x20 are escaped (\b \t
// \n \f \r, others \u00xx); '/' and non-ASCII text stay as they are. Bytes
// that are not UTF-8 become U+FFFD so the output is always valid UTF-8.
void append_json_string(std::string& out, std::string_view text);
std::string json_string_literal(std::string_view text);

// 100.0, -12.5, 0.001, 1e300; NaN and infinities as null.
void append_json_double(std::string& out, double value);
void append_json_u64(std::string& out, std::uint64_t value);
void append_json_i64(std::string& out, std::int64_t value);
void append_json_bool(std::string& out, bool value);
void append_json_null(std::string& out);

// Streams one JSON value into `out`. Compact: no white space at all.
// Pretty: two spaces per level, one member per line, "{}" and "[]" for
// empty containers, no line break after the last closing bracket.
class JsonWriter {
public:
    enum class Layout { Compact, Pretty };

    explicit JsonWriter(std::string& out, Layout layout = Layout::Compact) : out_(out), pretty_(layout == Layout::Pretty) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member of the current object.
    void key(std::string_view name);

    void string(std::string_view text);
    void u64(std::uint64_t value);
    void i64(std::int64_t value);
    void f64(double value);
    void boolean(bool value);
    void null();

private:
    void before_value();
    void new_line();

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    std::vector<bool> has_members_;  // one entry per open container
};

// The text that `write(writer)` produces on a fresh writer of the layout.
template <class Write>
std::string json_text(Write&& write, JsonWriter::Layout layout = JsonWriter::Layout::Compact) {
    std::string out;
    JsonWriter writer(out, layout);
    write(writer);
    return out;
}

}  // namespace quorvex::records
