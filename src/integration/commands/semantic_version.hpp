#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts)
// and their precedence, as release manifests write them.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::integration {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release

    // Precedence: build metadata is ignored; a pre-release ranks below its release.
    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// Nothing when `text` is not a semantic version. A leading "v" is accepted.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace quorvex::integration
