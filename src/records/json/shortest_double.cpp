/*
 * Formats a finite double as the shortest digits that read back to the same value. It takes those
 * digits from std::to_chars in scientific form and lays them out as a plain decimal when the
 * decimal exponent allows, otherwise in exponent notation. float_display screens out NaN and the
 * infinities first and writes them as words.
 */
#include "records/json/shortest_double.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace quorvex::records::json_detail {

void append_shortest_finite(std::string& out, double value) {
    // The sign comes from signbit, so -0.0 prints as "-0.0".
    if (std::signbit(value)) out.push_back('-');
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        out += "0.0";
        return;
    }

    // The shortest round-trip digits come from to_chars in scientific form:
    // d[.ddd]e±XX. Split them into the digit string and the exponent.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    if (ec != std::errc{}) {
        out += "0.0";
        return;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_pos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_pos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // from_chars rejects a leading '+', so it is skipped. For example, 12.34 gives "1.234e+01",
    // digits "1234", exponent 1, kk 2 and k -2, and the second branch writes "12.34".
    std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
    const int k = kk - length;

    if (k >= 0 && kk <= 16) {
        // 1234e7 -> 12340000000.0
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // 1234e-2 -> 12.34
        out.append(digits, 0, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 1234e-6 -> 0.001234
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        // 1e30, 1.234e33, 1.5e-7
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out += std::to_string(kk - 1);
    }
}

std::string float_display(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string out;
    append_shortest_finite(out, value);
    return out;
}

}  // namespace quorvex::records::json_detail
