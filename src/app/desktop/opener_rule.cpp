#include "app/desktop/opener_rule.hpp"

#include <array>
#include <string>

namespace quorvex::desktop {

namespace {

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// kOpenerPattern by hand: one of the prefixes, a word character, then at
// least one more character. A line break anywhere refuses the address (the
// pattern's '.' stops at one, and such an address is no single address).
bool opener_allows(std::string_view address) {
    if (address.find_first_of("\r\n") != std::string_view::npos) return false;
    static constexpr std::array<std::string_view, 4> prefixes{"mailto:", "tel:", "http://", "https://"};
    for (auto prefix : prefixes) {
        if (!address.starts_with(prefix)) continue;
        auto rest = address.substr(prefix.size());
        if (rest.size() >= 2 && is_word_char(rest[0])) return true;
    }
    return false;
}

Status check_opener_address(std::string_view address) {
    if (opener_allows(address)) return {};
    return fail("Not allowed to open url " + std::string(address) + ": it does not match the pattern " +
                std::string(kOpenerPattern));
}

}  // namespace quorvex::desktop
