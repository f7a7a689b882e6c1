/*
 * Walks the text one UTF-8 step at a time, escapes each piece according to its kind, and wraps the
 * result in double quotes.
 */
#include "watch/commands/quoted_path.hpp"

#include <fmt/format.h>

#include "common/text.hpp"

namespace quorvex::watch {

namespace {

// The code point of the one valid UTF-8 character that `text` holds.
char32_t code_point(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (text.size()) {
        case 1: return byte(0);
        // Example: the bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
        case 2: return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        case 3: return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        default:
            return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
                   (byte(3) & 0x3Fu);
    }
}

// Refuses the C0 controls below 0x20, DEL (0x7F) and the C1 controls 0x80 to 0x9F; every other
// code point counts as printable.
bool printable(char32_t code) { return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0); }

}  // namespace

std::string quoted_path(std::string_view path) {
    std::string out = "\"";
    for (std::size_t i = 0; i < path.size();) {
        const Utf8Step step = utf8_step(path, i);
        const std::string_view piece = path.substr(i, step.length);
        if (!step.valid) {
            // Each byte of an invalid step is written on its own, so a lone byte 0xFF becomes
            // \xff.
            for (const char c : piece) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        } else if (piece == "\\" || piece == "\"") {
            out += '\\';
            out += piece;
        } else if (const char32_t code = code_point(piece); !printable(code)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
        } else {
            out += piece;
        }
        i += step.length;
    }
    out += '"';
    return out;
}

}  // namespace quorvex::watch
