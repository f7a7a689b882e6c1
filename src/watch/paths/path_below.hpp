#pragma once
// Paths of the watched tree compared by their components, not as text:
// "in/Holiday2" does not lie below "in/Holiday".

#include <filesystem>
#include <optional>

namespace quorvex::watch {

// The components of `path` after those of `folder` (empty for `folder`
// itself), when `path` lies at or below `folder`.
std::optional<std::filesystem::path> relative_below(const std::filesystem::path& path,
                                                    const std::filesystem::path& folder);

}  // namespace quorvex::watch
