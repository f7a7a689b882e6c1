#pragma once
// The folders the page may reach (asset protocol, folder listing). A path is
// inside when its canonical form (links and ".." resolved) lies in or below
// one of the canonical folders, so no link or ".." leads out of them.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/regular_file.hpp"

namespace quorvex::desktop {

// The folder patterns of the configuration; each covers "<folder>/**".
enum class ScopeFolder { Home, Document, Download, Picture, Desktop, AppData, Temp };

// "$HOME/**", "$DOCUMENT/**", ...
std::string scope_pattern_text(ScopeFolder folder);

// A file opened inside the scope, and the path its descriptor leads to.
struct ScopedFile {
    FileHandle file;
    std::filesystem::path path;
};

class FolderScope {
public:
    explicit FolderScope(std::vector<std::filesystem::path> folders);
    // Looks the folders up for the current user; a folder that cannot be
    // determined is left out.
    static FolderScope for_user(std::span<const ScopeFolder> folders);

    // The canonical path of an existing entry inside the scope, or an error
    // ("Path is outside the allowed folders: ..." or the lookup's failure).
    Result<std::filesystem::path> resolve(const std::filesystem::path& path) const;

    // Opens `path` for reading (never waiting on a named pipe) and decides on
    // the file actually opened: the descriptor's own path must lie inside, so
    // a link swapped in after an earlier look at the path cannot lead out.
    // Read only through the descriptor. What it opened may still be a folder
    // or a device (require_regular_file tells).
    Result<ScopedFile> open(const std::filesystem::path& path) const;

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

private:
    bool contains(const std::filesystem::path& canonical) const;

    std::vector<std::filesystem::path> folders_;  // canonical where they exist
};

}  // namespace quorvex::desktop
