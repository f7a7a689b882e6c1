/*
 * Builds asset-route addresses from paths, percent-encoding every byte except ASCII letters,
 * digits, '.', '-' and '_'.
 */
#pragma once
// Asset addresses as the page writes them: the path through encodeURIComponent.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace quorvex::test {

inline std::string encoded(const std::filesystem::path& p) {
    std::string out;
    for (unsigned char c : p.string()) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            // Four bytes hold '%', two upper-case hex digits and the terminator: '/' becomes
            // "%2F".
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

inline std::string thumbnail_address(const std::filesystem::path& p, int edge) {
    // For edge 96 and the path /a.png this gives "/thumbnail/96/%2Fa.png".
    return "/thumbnail/" + std::to_string(edge) + "/" + encoded(p);
}

}  // namespace quorvex::test
