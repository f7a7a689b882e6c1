#pragma once
// The folders the page may reach (asset protocol, folder listing). A path is
// inside when its canonical form (links and ".." resolved) lies in or below
// one of the canonical folders, so no link or ".." leads out of them.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quorvex::desktop {

// The folder patterns of the configuration; each covers "<folder>/**".
enum class ScopeFolder { Home, Document, Download, Picture, Desktop, AppData, Temp };

// "$HOME/**", "$DOCUMENT/**", ...
std::string scope_pattern_text(ScopeFolder folder);

class FolderScope {
public:
    explicit FolderScope(std::vector<std::filesystem::path> folders);
    // Looks the folders up for the current user; a folder that cannot be
    // determined is left out.
    static FolderScope for_user(std::span<const ScopeFolder> folders);

    // The canonical path of an existing entry inside the scope, or an error
    // ("Path is outside the allowed folders: ..." or the lookup's failure).
    Result<std::filesystem::path> resolve(const std::filesystem::path& path) const;

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

private:
    std::vector<std::filesystem::path> folders_;  // canonical where they exist
};

}  // namespace quorvex::desktop
