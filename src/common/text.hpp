#pragma once
// Text helpers for bytes that are meant to be UTF-8 but may not be (paths).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// One step over UTF-8 text at byte `i`: the length of the valid character
// there, or, where the bytes are not UTF-8, the length of the maximal invalid
// prefix (at least 1), which a lossy conversion replaces by one U+FFFD.
struct Utf8Step {
    std::size_t length = 1;
    bool valid = false;
};
Utf8Step utf8_step(std::string_view text, std::size_t i);

// The code point at byte `i`, with `i` moved past it; nothing (and `i`
// unchanged) where the bytes are not UTF-8.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i);

bool is_valid_utf8(std::string_view bytes);
// Appends one code point (at most U+10FFFF) in UTF-8.
void append_utf8(std::string& out, char32_t code);
// Invalid sequences replaced by U+FFFD, as paths are shown to users.
std::string to_lossy_utf8(std::string_view bytes);
// ASCII letters lower-cased, everything else kept.
std::string ascii_lower(std::string_view text);
// Unicode simple case mapping of UTF-8 text; bytes that are not UTF-8 are
// kept (ASCII-only when the system has no UTF-8 character table).
std::string unicode_upper(std::string_view text);
std::string unicode_lower(std::string_view text);
// Number of code points, each invalid byte counting as one.
std::size_t code_point_count(std::string_view text);

// The text after the last dot of the file name, without the dot and with
// ASCII letters lower-cased; "" when there is none or it is not UTF-8.
std::string lower_extension(const std::filesystem::path& path);

// True when `part` of a file name holds no "/", "\" or NUL: a separator would
// lead the file out of its folder and a NUL would cut the name short.
bool stays_in_folder(std::string_view part);

}  // namespace quorvex
