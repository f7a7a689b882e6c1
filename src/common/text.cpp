/*
 * UTF-8 helpers built on one validator: utf8_step measures the sequence at a byte offset and says
 * whether it is well formed, and decoding, validation, lossy conversion and counting each advance
 * by its result. Case mapping decodes each code point, maps it through towupper_l or towlower_l
 * with a C.UTF-8 locale made once, and encodes it again. Bytes that do not decode are copied
 * unchanged. Without that locale only ASCII letters change.
 */
#include "common/text.hpp"

#include <locale.h>
#include <wctype.h>

namespace quorvex {
namespace {

// The process-independent UTF-8 character table (the global locale is never touched).
locale_t utf8_ctype() {
    // Built once, on first use; newlocale returns null when C.UTF-8 is unavailable, and the
    // callers check for that.
    static const locale_t table = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return table;
}

template <class Map>
std::string map_code_points(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto code = decode_utf8(text, i);
        if (!code) {
            // An undecodable byte is copied as it is and the scan moves on by one byte, so invalid
            // input passes through unchanged.
            out.push_back(text[i++]);
            continue;
        }
        append_utf8(out, map(*code));
    }
    return out;
}

}  // namespace

Utf8Step utf8_step(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {1, true};
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else
        return {1, false};
    std::size_t valid = 1;
    // Stops at the first byte out of range or at the end of text, so `valid` counts the bytes that
    // belong to the sequence; E2 82 followed by 41 gives {2, false}.
    for (; valid < length && i + valid < text.size(); ++valid) {
        const unsigned char b = byte(i + valid);
        if (b < (valid == 1 ? lo : 0x80) || b > (valid == 1 ? hi : 0xBF)) break;
    }
    return {valid, valid == length};
}

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i) {
    const Utf8Step step = utf8_step(text, i);
    if (!step.valid) return std::nullopt;
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // Masks off the length marker of the lead byte, then shifts in six bits per continuation byte:
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = static_cast<unsigned char>(text[i]) & kLeadBits[step.length];
    for (std::size_t k = 1; k < step.length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += step.length;
    return code;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

void append_utf8(std::string& out, char32_t code) {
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

std::string to_lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (step.valid) out.append(bytes.substr(i, step.length));
        else out += "\xEF\xBF\xBD";
        i += step.length;
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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
        // A byte that does not decode counts as one code point and is skipped on its own, as in
        // map_code_points.
        if (!decode_utf8(text, i)) ++i;
        ++count;
    }
    return count;
}

std::string lower_extension(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    // A bare dot or no extension gives an empty result, and so does an extension that is not valid
    // UTF-8.
    if (ext.size() < 2) return {};
    const std::string_view body = std::string_view(ext).substr(1);
    if (!is_valid_utf8(body)) return {};
    return ascii_lower(body);
}

bool stays_in_folder(std::string_view part) {
    // The explicit length of 3 keeps the NUL in the set; a part containing a slash, backslash or
    // NUL could name something outside the folder.
    return part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace quorvex
