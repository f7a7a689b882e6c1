/*
 * Case-maps and counts the code points of UTF-8 text by decoding each sequence with utf8_step,
 * mapping it and re-encoding it. Bytes that start no valid sequence pass through one at a time,
 * unchanged, and each counts as one code point. Case mapping uses a C.UTF-8 locale made once for
 * the process, with an ASCII-only fallback when that locale cannot be made.
 */
#include "converter/commands/unicode_text.hpp"

#include <locale.h>
#include <wctype.h>

#include <optional>

namespace quorvex::converter {
namespace {

// Decodes one code point at `i`; nothing (and `i` unchanged) for an invalid sequence.
std::optional<char32_t> decode_one(std::string_view text, std::size_t& i) {
    const Utf8Step step = utf8_step(text, i);
    if (!step.valid) return std::nullopt;
    // Indexed by sequence length: the payload bits of the lead byte; each continuation byte adds 6
    // bits. "é" (C3 A9): 0xC3&0x1F = 0x03, then (0x03<<6)|(0xA9&0x3F) = 0xE9.
    static constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[i]) & LEAD_BITS[step.length];
    for (std::size_t k = 1; k < step.length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += step.length;
    return code;
}

// The process-independent UTF-8 character table (the global locale is never touched).
locale_t utf8_ctype() {
    // Made once, by a thread-safe static initialization; newlocale gives null when the locale is
    // unavailable, and the mapping lambdas then fall back to ASCII.
    static const locale_t table = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return table;
}

template <class Map>
std::string map_code_points(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto code = decode_one(text, i);
        if (!code) {
            // decode_one leaves `i` in place on failure, so the byte is copied and `i` moved by
            // hand.
            out.push_back(text[i++]);
            continue;
        }
        append_utf8(out, map(*code));
    }
    return out;
}

}  // namespace

std::string unicode_upper(std::string_view text) {
    const locale_t table = utf8_ctype();
    return map_code_points(text, [table](char32_t c) -> char32_t {
        if (table != nullptr) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), table));
        return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
    });
}

std::string unicode_lower(std::string_view text) {
    const locale_t table = utf8_ctype();
    return map_code_points(text, [table](char32_t c) -> char32_t {
        if (table != nullptr) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), table));
        return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
    });
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // On an invalid byte `i` is moved by one by hand, so that byte counts as one code point.
        if (!decode_one(text, i)) ++i;
        ++count;
    }
    return count;
}

}  // namespace quorvex::converter
