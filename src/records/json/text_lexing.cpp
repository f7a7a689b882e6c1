// Lexing of the settings text: white space, literals, numbers and strings,
// skipping of values that no record defines, and error positions.

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "common/text.hpp"
#include "records/json/text_source.hpp"

namespace quorvex::records::json_detail {
namespace {

// Takes an int so that the results of peek() (-1 at the end) and peek_or_null() (0 at the end) can
// be passed straight in; neither counts as a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is not a hex digit, so the caller can note the bad digit and still
// step over all four bytes.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a number literal that does not fit a double is too large (rather
// than too small): its first significant digit stands at or above 10^0.
bool overflows(std::string_view literal) {
    // A leading '-' is skipped; the sign plays no part in deciding between too large and too
    // small.
    std::size_t i = literal.starts_with('-') ? 1 : 0;
    long long position = 0;  // decimal exponent of the first significant digit, plus one
    bool found = false;
    long long leading_fraction_zeros = 0;
    while (i < literal.size() && is_digit(literal[i])) {
        if (found || literal[i] != '0') {
            found = true;
            ++position;
        }
        ++i;
    }
    if (i < literal.size() && literal[i] == '.') {
        ++i;
        while (i < literal.size() && is_digit(literal[i])) {
            if (!found) {
                if (literal[i] == '0') ++leading_fraction_zeros;
                else found = true;
            }
            ++i;
        }
        // This is reached only when no digit before the point was significant. For example,
        // "0.00012" counts three zeros after the point, so position becomes -3, because the 1
        // stands at 10^-4.
        if (position == 0) position = -leading_fraction_zeros;
    }
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
        while (i < literal.size() && is_digit(literal[i])) {
            // Accumulation stops once the exponent reaches 10^9, so a very long exponent cannot
            // overflow long long while the sign still decides the outcome.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // For "123.4e5", position 3 plus exponent 5 gives 8, which is above zero and so too large. For
    // "0.00012e-400", -3 plus -400 is not above zero, so the value is too small.
    return position + exponent > 0;
}

}  // namespace

// Returns the first byte that is not white space, without consuming it, or -1 at the end of the
// text. Only space, newline, tab and carriage return are skipped.
int TextSource::skip_whitespace() {
    for (;;) {
        const int c = peek();
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            eat();
        } else {
            return c;
        }
    }
}

TextPosition TextSource::position_of(std::size_t index) const {
    const std::string_view before = text_.substr(0, index);
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < line_start; ++i) {
        if (before[i] == '\n') ++line;
    }
    return {line, index - line_start};
}

bool TextSource::syntax_error(std::string_view message) {
    // The first failure wins. Later errors raised while callers unwind are dropped, and false is
    // still returned.
    if (error_.failed()) return false;
    return error_.fail_at(std::string(message), position_of(index_));
}

bool TextSource::peek_syntax_error(std::string_view message) {
    if (error_.failed()) return false;
    // The position is taken one byte past the reader, as if the byte ahead had been read. It is
    // clamped to the text length, so an error at the end of the text points at the end.
    return error_.fail_at(std::string(message), position_of(std::min(text_.size(), index_ + 1)));
}

void TextSource::place_error() {
    // Failures raised through error_.fail carry no position; only those are placed here, and a
    // position already set is kept.
    if (error_.failed() && !error_.positioned()) error_.place(position_of(index_));
}

// Called after the first letter of null, true or false has been eaten; `rest` holds the letters
// still expected. Each byte is consumed before it is compared, so a mismatch is reported just past
// the wrong byte.
bool TextSource::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        const int c = next();
        if (c < 0) return syntax_error(kEofWhileParsingValue);
        if (c != static_cast<unsigned char>(expected)) return syntax_error(kExpectedIdent);
    }
    return true;
}

// Called at the first digit, or just after a '-' that has been read.
bool TextSource::parse_number(bool positive, Number& out) {
    // For a negative number the literal starts at the '-' one byte back, so the text later given
    // to from_chars includes the sign.
    const std::size_t start = positive ? index_ : index_ - 1;
    const int first = next();
    if (first < 0) return syntax_error(kEofWhileParsingValue);
    std::uint64_t significand = 0;
    bool too_long = false;
    if (first == '0') {
        // A leading zero may not be followed by another digit; "01" fails at the second digit.
        if (is_digit(peek_or_null())) return peek_syntax_error(kInvalidNumber);
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        for (int c = peek_or_null(); is_digit(c); c = peek_or_null()) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // significand * 10 + digit fits in 64 bits exactly when significand <= (max - digit) /
            // 10. Once that fails, later digits are still consumed but no longer added, and the
            // literal is read again as a double. For example, 18446744073709551616 becomes a
            // Float.
            if (!too_long && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) too_long = true;
            if (!too_long) significand = significand * 10 + digit;
            eat();
        }
    } else {
        return syntax_error(kInvalidNumber);
    }

    bool is_float = too_long;
    if (peek_or_null() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek_or_null())) {
            eat();
            any_digit = true;
        }
        if (!any_digit) {
            // "1." with no digit after the point gives "invalid number" if more text follows, and
            // an EOF error if the text ends there.
            return peek_syntax_error(peek() >= 0 ? kInvalidNumber : kEofWhileParsingValue);
        }
        is_float = true;
    }
    if (const int e = peek_or_null(); e == 'e' || e == 'E') {
        eat();
        if (const int sign = peek_or_null(); sign == '+' || sign == '-') eat();
        // An exponent needs at least one digit after its optional sign. That digit is consumed
        // before the check, so the error sits past it.
        const int digit = next();
        if (digit < 0) return syntax_error(kEofWhileParsingValue);
        if (!is_digit(digit)) return syntax_error(kInvalidNumber);
        while (is_digit(peek_or_null())) eat();
        is_float = true;
    }

    if (!is_float) {
        // Non-negative integers are stored as Unsigned. "-0" has a zero significand and is also
        // stored as Unsigned 0.
        if (positive || significand == 0) {
            out = {Number::Kind::Unsigned, significand, 0, 0.0};
            return true;
        }
        if (significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
            // Magnitudes up to 2^63 fit int64 when negative. The value is computed as -(s - 1) - 1
            // so that 2^63 itself is never negated: s = 9223372036854775808 yields INT64_MIN.
            out = {Number::Kind::Signed, 0, -static_cast<std::int64_t>(significand - 1) - 1, 0.0};
            return true;
        }
        // Below the signed 64-bit range: kept as a floating-point number.
    }
    // The literal is the whole consumed text including the sign. from_chars reads it with correct
    // rounding and should consume all of it, since the grammar was already checked above.
    const std::string_view literal = text_.substr(start, index_ - start);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // from_chars reports out of range both for values too large and for values too small.
    // overflows() tells the two apart. Values too small become a zero with the literal's sign:
    // "1e-400" gives 0.0 and "-1e-400" gives -0.0.
    if (ec == std::errc::result_out_of_range) {
        if (overflows(literal)) return syntax_error(kNumberOutOfRange);
        value = positive ? 0.0 : -0.0;
    } else if (ec != std::errc{}) {
        return syntax_error(kInvalidNumber);
    }
    out = {Number::Kind::Float, 0, 0, value};
    return true;
}

// Called just after the opening quote.
bool TextSource::parse_str(std::string& out) {
    // Runs of ordinary bytes are copied in bulk. The scan stops only at a quote, a backslash or a
    // byte below 0x20, so bytes from 0x80 up are copied unchanged.
    out.clear();
    for (;;) {
        const std::size_t start = index_;
        while (index_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        out.append(text_.substr(start, index_ - start));
        if (index_ == text_.size()) return syntax_error(kEofWhileParsingString);
        const char c = text_[index_];
        if (c == '"') {
            ++index_;
            return true;
        }
        if (c == '\\') {
            ++index_;
            if (!parse_escape(out)) return false;
            continue;
        }
        // The control byte is consumed first, so the reported column includes it.
        ++index_;
        return syntax_error(kControlCharacter);
    }
}

// Called just after the backslash; each simple escape appends its single byte.
bool TextSource::parse_escape(std::string& out) {
    const int c = next();
    switch (c) {
        case -1: return syntax_error(kEofWhileParsingString);
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': return parse_unicode_escape(out);
        default: return syntax_error(kInvalidEscape);
    }
}

bool TextSource::decode_hex_escape(std::uint16_t& out) {
    // With fewer than four bytes left, the reader moves to the end so that the EOF error is placed
    // there.
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return syntax_error(kEofWhileParsingString);
    }
    unsigned value = 0;
    bool valid = true;
    for (std::size_t k = 0; k < 4; ++k) {
        const int digit = hex_value(text_[index_ + k]);
        if (digit < 0) valid = false;
        value = value * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
    }
    // All four bytes are consumed even if one of them is invalid, so "invalid escape" is reported
    // after the whole group.
    index_ += 4;
    if (!valid) return syntax_error(kInvalidEscape);
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool TextSource::parse_unicode_escape(std::string& out) {
    std::uint16_t first = 0;
    if (!decode_hex_escape(first)) return false;
    // A trailing surrogate that appears first is rejected with the same message as an unpaired
    // leading one.
    if (first >= 0xDC00 && first <= 0xDFFF) return syntax_error(kLoneSurrogate);
    if (first < 0xD800 || first > 0xDBFF) {
        // Any code unit outside the surrogate range is encoded directly as UTF-8.
        append_utf8(out, first);
        return true;
    }
    // A leading surrogate needs a trailing one in the next escape.
    for (const char expected : {'\\', 'u'}) {
        const int c = peek();
        if (c < 0) return syntax_error(kEofWhileParsingString);
        eat();
        if (c != expected) return syntax_error(kUnexpectedEndOfHexEscape);
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return syntax_error(kLoneSurrogate);
    // For example, D83D followed by DE00 gives (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
    append_utf8(out, ((static_cast<std::uint32_t>(first) - 0xD800) << 10 | (second - 0xDC00u)) + 0x10000);
    return true;
}

bool TextSource::ignore_str() {
    for (;;) {
        while (index_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        if (index_ == text_.size()) return syntax_error(kEofWhileParsingString);
        const char c = text_[index_];
        if (c == '"') {
            ++index_;
            return true;
        }
        if (c != '\\') return syntax_error(kControlCharacter);
        ++index_;
        if (!ignore_escape()) return false;
    }
}

bool TextSource::ignore_escape() {
    const int c = next();
    switch (c) {
        case -1: return syntax_error(kEofWhileParsingString);
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        case 'u': {
            std::uint16_t ignored = 0;
            return decode_hex_escape(ignored);
        }
        default: return syntax_error(kInvalidEscape);
    }
}

// Follows the same grammar as parse_number but builds no value and checks no range; any sign has
// already been eaten by the caller. At the end of the text nothing is eaten, and the result is
// "invalid number".
bool TextSource::ignore_number() {
    const int first = peek();
    if (first >= 0) eat();
    if (first == '0') {
        if (is_digit(peek_or_null())) return peek_syntax_error(kInvalidNumber);
    } else if (first >= '1' && first <= '9') {
        while (is_digit(peek_or_null())) eat();
    } else {
        return syntax_error(kInvalidNumber);
    }
    if (peek_or_null() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek_or_null())) {
            eat();
            any_digit = true;
        }
        if (!any_digit) return peek_syntax_error(kInvalidNumber);
    }
    if (const int e = peek_or_null(); e == 'e' || e == 'E') {
        eat();
        if (const int sign = peek_or_null(); sign == '+' || sign == '-') eat();
        const int digit = peek();
        if (digit >= 0) eat();
        if (!is_digit(digit)) return syntax_error(kInvalidNumber);
        while (is_digit(peek_or_null())) eat();
    }
    return true;
}

// Skips one value of any shape without recursion, so nesting depth in
// members that no record defines costs one byte of stack per level.
bool TextSource::ignore_value() {
    // `frames` is a stack holding the '[' or '{' of each open container, innermost last.
    std::string frames;
    for (;;) {
        int c = skip_whitespace();
        bool opened = false;
        switch (c) {
            // Reached at the start of the top-level value, or when a container holds no value
            // after its bracket or a comma.
            case -1: return peek_syntax_error(kEofWhileParsingValue);
            case 'n': eat(); if (!parse_ident("ull")) return false; break;
            case 't': eat(); if (!parse_ident("rue")) return false; break;
            case 'f': eat(); if (!parse_ident("alse")) return false; break;
            case '-': eat(); if (!ignore_number()) return false; break;
            case '"': eat(); if (!ignore_str()) return false; break;
            case '[':
            case '{':
                eat();
                frames.push_back(static_cast<char>(c));
                opened = true;
                break;
            default:
                if (!is_digit(c)) return peek_syntax_error(kExpectedValue);
                if (!ignore_number()) return false;
        }

        // Close what the value finished and move to the next value.
        bool accept_comma = !opened;
        for (;;) {
            // An empty stack means the outermost value is complete; a top-level scalar returns
            // here at once.
            if (frames.empty()) return true;
            const char frame = frames.back();
            c = skip_whitespace();
            if (c == ',' && accept_comma) {
                eat();
                break;
            }
            // Closing a container finishes a value of the enclosing one, so the loop repeats for
            // that container. Closing right after the opening bracket accepts "[]" and "{}".
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                eat();
                frames.pop_back();
                accept_comma = true;
                continue;
            }
            if (c < 0) return peek_syntax_error(frame == '[' ? kEofWhileParsingList : kEofWhileParsingObject);
            if (accept_comma) {
                return peek_syntax_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
            }
            // Only reached right after an opening bracket; the next value is read with no comma. A
            // mismatched close such as "[}" then fails as "expected value".
            break;
        }
        // In an object, each value must be preceded by a string key and a colon. This applies
        // after "{" and after every comma.
        if (frames.back() == '{') {
            c = skip_whitespace();
            if (c < 0) return peek_syntax_error(kEofWhileParsingObject);
            if (c != '"') return peek_syntax_error(kKeyMustBeAString);
            eat();
            if (!ignore_str()) return false;
            c = skip_whitespace();
            if (c < 0) return peek_syntax_error(kEofWhileParsingObject);
            if (c != ':') return peek_syntax_error(kExpectedColon);
            eat();
        }
    }
}

// The offending scalar is read completely, so the message can describe it, such as the string's
// text or the number. Any syntax error found while reading it is reported instead. A container is
// named without being consumed, so the error lands at its bracket.
bool TextSource::peek_invalid_type(std::string_view expected) {
    std::string found;
    switch (const int c = peek_or_null()) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = kFoundNull;
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = found_bool(true);
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = found_bool(false);
            break;
        case '-': {
            eat();
            Number number;
            if (!parse_number(false, number)) return false;
            found = found_number(number);
            break;
        }
        case '"': {
            eat();
            std::string text;
            if (!parse_str(text)) return false;
            found = found_string(text);
            break;
        }
        case '[': found = kFoundSequence; break;
        case '{': found = kFoundMap; break;
        default: {
            if (!is_digit(c)) return peek_syntax_error(kExpectedValue);
            Number number;
            if (!parse_number(true, number)) return false;
            found = found_number(number);
        }
    }
    error_.fail(invalid_type(found, expected));
    place_error();
    return false;
}

}  // namespace quorvex::records::json_detail
