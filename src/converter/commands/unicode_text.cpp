#include "converter/commands/unicode_text.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>

namespace quorvex::converter {
namespace {

// Decodes one code point at `i`; nothing (and `i` unchanged) for an invalid sequence.
std::optional<char32_t> decode_one(std::string_view text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        code = c & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (cc & 0x3F);
    }
    static constexpr std::uint32_t min_code[] = {0, 0x80, 0x800, 0x10000};
    if (code < min_code[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return static_cast<char32_t>(code);
}

void encode_one(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The process-independent UTF-8 character table (the global locale is never touched).
locale_t utf8_ctype() {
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
            out.push_back(text[i++]);
            continue;
        }
        encode_one(map(*code), out);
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
        if (!decode_one(text, i)) ++i;
        ++count;
    }
    return count;
}

}  // namespace quorvex::converter
