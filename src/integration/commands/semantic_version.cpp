/*
 * Parses version text such as "v1.2.3-rc.1+b.5" into a three-number core and a list of pre-release
 * identifiers, and orders two versions by precedence. Build metadata after '+' is checked and then
 * thrown away. The helpers split text on dots and check for digits or identifier characters.
 * parse_number rejects leading zeros and values that do not fit in 64 bits.
 */
#include "integration/commands/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace quorvex::integration {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
    // "0" passes and "01" fails. from_chars reports an error for digits beyond 2^64-1, so those
    // give nothing as well.
    if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto dot = s.find('.');
        // Empty input, or a leading, trailing or doubled dot, gives an empty part, and every
        // caller's check rejects an empty part.
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        s.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_numeric = is_digits(a);
    const bool b_numeric = is_digits(b);
    if (a_numeric && b_numeric) {
        // For "9" against "10", the lengths 1 and 2 put 9 first, where plain text comparison would
        // put it last.
        if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below an alphanumeric one, so "1" comes before "alpha".
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    if (pre_release.empty() || other.pre_release.empty())
        return pre_release.empty() <=> other.pre_release.empty();  // the release is the greater
    const std::size_t shared = std::min(pre_release.size(), other.pre_release.size());
    for (std::size_t i = 0; i < shared; ++i)
        if (auto c = compare_identifiers(pre_release[i], other.pre_release[i]); c != 0) return c;
    // When every shared identifier matches, the longer list ranks higher: 1.0.0-alpha <
    // 1.0.0-alpha.1.
    return pre_release.size() <=> other.pre_release.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    // The '+' part is cut off first so that a '-' inside build metadata, as in "1.0.0+b-1", is not
    // taken for the pre-release dash.
    if (text.starts_with('v')) text.remove_prefix(1);
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        for (const auto part : split_dots(text.substr(plus + 1)))
            if (!is_identifier(part)) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemanticVersion version;
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (const auto part : split_dots(text.substr(dash + 1))) {
            // A numeric pre-release identifier must also pass parse_number, so "01" or one past 64
            // bits is rejected.
            if (!is_identifier(part) || (is_digits(part) && !parse_number(part))) return std::nullopt;
            version.pre_release.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) return std::nullopt;
    const auto major = parse_number(core[0]);
    const auto minor = parse_number(core[1]);
    const auto patch = parse_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace quorvex::integration
