#pragma once
// Reads records straight from JSON text (the settings file), in document
// order, seeing duplicate keys and reporting where each failure stands.
// The reading methods match those of ValueSource so one set of record
// rules serves both; the lexing underneath is in text_lexing.cpp.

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

// Syntax error texts.
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";

class TextSource {
public:
    using FieldReader = FunctionRef<bool(std::size_t, TextSource&)>;
    using ElementReader = FunctionRef<bool(TextSource&)>;

    explicit TextSource(std::string_view text) : text_(text) {}

    ReadError& error() { return error_; }

    bool read_bool(bool& out);
    bool read_string(std::string& out);
    bool read_int(IntKind kind, std::int64_t& out);
    bool read_nullable(bool& is_null);
    bool read_struct(const RecordShape& shape, FieldReader on_field);
    bool read_seq(std::string_view expecting, ElementReader on_element);
    bool read_tuple(std::string_view expecting, std::size_t count, FieldReader on_element);
    bool read_unit_enum(std::span<const std::string_view> names, std::size_t& index);
    bool read_tagged(std::span<const std::string_view> tags, std::string_view expecting, TaggedContent& out);

    // After the top-level value: only white space may follow.
    bool finish();

private:
    // --- lexing (text_lexing.cpp) ---
    int peek() const {
        return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
    }
    int peek_or_null() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : 0; }
    void eat() { ++index_; }
    int next() { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_++]) : -1; }
    int skip_whitespace();

    TextPosition position_of(std::size_t index) const;
    // A syntax error where the reader stands (after the last byte read) ...
    bool syntax_error(std::string_view message);
    // ... or at the byte it looks at without having read it.
    bool peek_syntax_error(std::string_view message);
    // Places a failure that has no position yet where the reader stands.
    void place_error();

    bool parse_ident(std::string_view rest);
    bool parse_number(bool positive, Number& out);
    bool parse_str(std::string& out);
    bool parse_escape(std::string& out);
    bool parse_unicode_escape(std::string& out);
    bool decode_hex_escape(std::uint16_t& out);
    bool ignore_str();
    bool ignore_escape();
    bool ignore_number();
    bool ignore_value();
    // "invalid type" for the value ahead, which is read to name it.
    bool peek_invalid_type(std::string_view expected);

    // --- structure (text_source.cpp) ---
    bool enter_nested();
    void leave_nested() { ++remaining_depth_; }
    bool parse_object_colon();
    bool end_seq();
    bool end_map();
    // Steps over the comma before an entry (none before the first); `c` is
    // the byte ahead, updated past the comma.
    bool pass_separator(bool& first, int& c, std::string_view missing_comma, std::string_view eof);
    // Before each element: whether one follows (false at "]").
    bool next_element(bool& first, bool& present);
    // Before each key: whether one follows (false at "}"); reads the key.
    bool next_key(bool& first, bool& present, std::string& key);
    // From the opening "[" through the closing "]", each element read by `on_element`.
    bool visit_seq(ElementReader on_element);
    bool visit_struct_map(const RecordShape& shape, FieldReader on_field);
    bool visit_struct_seq(const RecordShape& shape, FieldReader on_field);
    bool read_variant_identifier(std::span<const std::string_view> names, std::size_t& index);
    bool read_unit();
    bool visit_tagged_seq(std::span<const std::string_view> tags, TaggedContent& out);
    bool visit_tagged_map(std::span<const std::string_view> tags, TaggedContent& out);
    // Reads any value whole; containers are kept only as empty placeholders.
    bool capture_value(nlohmann::json& out);

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    ReadError error_;
};

}  // namespace quorvex::records::json_detail
