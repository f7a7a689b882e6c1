#pragma once
// The texts of reading failures, and how a value that was found is named in
// them ("integer `5`", "string \"x\"", "map", ...).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvex::records::json_detail {

// A JSON number as the readers see it: an unsigned or negative integer, or
// anything with a fraction or exponent (and integers beyond 64 bits).
struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
};

// The accepted range of an integer field and its name in messages.
struct IntKind {
    std::string_view name;  // "u8", "u32", "i32"
    std::int64_t min;
    std::int64_t max;
};
inline constexpr IntKind kU8{"u8", 0, 255};
inline constexpr IntKind kU32{"u32", 0, 4294967295LL};
inline constexpr IntKind kI32{"i32", -2147483648LL, 2147483647LL};

// Names of found values.
std::string found_bool(bool value);
std::string found_number(const Number& number);
std::string found_string(std::string_view value);
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// Checks a number against an integer kind. On success stores the value; on
// failure returns false and sets `message`.
bool number_to_int(const Number& number, IntKind kind, std::int64_t& out, std::string& message);

// "N element(s) in sequence": the expectation when a sequence has extras.
std::string elements_in_sequence(std::size_t count);

inline constexpr std::string_view kFewerElementsInArray = "fewer elements in array";
inline constexpr std::string_view kVariantIdentifier = "variant identifier";
inline constexpr std::string_view kStringOrMap = "string or map";
inline constexpr std::string_view kUnit = "unit";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kPair = "a tuple of size 2";
inline constexpr std::string_view kU64 = "u64";
inline constexpr std::string_view kF64 = "f64";

}  // namespace quorvex::records::json_detail
