/*
 * Decides which paths the page may reach by comparing canonical paths, component by component,
 * with a list of allowed folders. The folders are canonicalised once, when the scope is built.
 * resolve canonicalises the path it is asked about by name, while open decides on the path its
 * descriptor reports. Both end in the same containment test.
 */
#include "app/desktop/folder_scope.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/user_dirs/user_dirs.hpp"

namespace quorvex::desktop {

namespace fs = std::filesystem;

namespace {

// When the lookup of a folder fails, that error is returned, and for_user leaves the folder out.
Result<fs::path> user_folder(ScopeFolder folder) {
    switch (folder) {
        case ScopeFolder::Home: return platform::home_dir();
        case ScopeFolder::Document: return platform::documents_dir();
        case ScopeFolder::Download: return platform::downloads_dir();
        case ScopeFolder::Picture: return platform::pictures_dir();
        case ScopeFolder::Desktop: return platform::desktop_dir();
        case ScopeFolder::AppData: return platform::app_data_dir();
        case ScopeFolder::Temp: return platform::temp_dir();
    }
    return fail("unknown folder");
}

// Compares components, not text, so /home/ann does not contain /home/annex. With the folder /a/b,
// the path /a/b/c passes, while the path /a fails because nothing in it matches b.
bool is_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator of the folder
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

std::string scope_pattern_text(ScopeFolder folder) {
    switch (folder) {
        case ScopeFolder::Home: return "$HOME/**";
        case ScopeFolder::Document: return "$DOCUMENT/**";
        case ScopeFolder::Download: return "$DOWNLOAD/**";
        case ScopeFolder::Picture: return "$PICTURE/**";
        case ScopeFolder::Desktop: return "$DESKTOP/**";
        case ScopeFolder::AppData: return "$APPDATA/**";
        case ScopeFolder::Temp: return "$TEMP/**";
    }
    return "";
}

FolderScope::FolderScope(std::vector<fs::path> folders) {
    for (auto& folder : folders) {
        // Empty and relative folders are dropped. weakly_canonical resolves links in the existing
        // part of the path, and if it fails the folder is normalised lexically instead, so it is
        // still kept.
        if (folder.empty() || !folder.is_absolute()) continue;
        std::error_code ec;
        fs::path canonical = fs::weakly_canonical(folder, ec);
        folders_.push_back(ec ? folder.lexically_normal() : canonical);
    }
}

FolderScope FolderScope::for_user(std::span<const ScopeFolder> folders) {
    std::vector<fs::path> paths;
    for (auto folder : folders) {
        if (auto path = user_folder(folder)) paths.push_back(*path);
    }
    return FolderScope(std::move(paths));
}

Result<fs::path> FolderScope::resolve(const fs::path& path) const {
    if (!path.is_absolute()) return fail("Path is outside the allowed folders: " + path.string());
    std::error_code ec;
    // canonical needs the path to exist, so a missing entry fails here with the lookup's error
    // rather than as outside.
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return fail("Failed to resolve path " + path.string() + ": " + ec.message());
    if (!contains(canonical)) return fail("Path is outside the allowed folders: " + path.string());
    return canonical;
}

Result<ScopedFile> FolderScope::open(const fs::path& path) const {
    if (!path.is_absolute()) return fail("Path is outside the allowed folders: " + path.string());
    // O_NONBLOCK keeps the open from blocking on a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail("Failed to open " + path.string() + ": " + std::generic_category().message(errno));
    ScopedFile opened{FileHandle(fd), {}};
    // The containment test below uses the path the descriptor reports, not the path that was asked
    // for.
    auto real = descriptor_path(opened.file);
    if (!real) return fail(std::move(real.error()), "Failed to open " + path.string());
    if (!contains(*real)) return fail("Path is outside the allowed folders: " + path.string());
    opened.path = std::move(*real);
    return opened;
}

bool FolderScope::contains(const fs::path& canonical) const {
    // Being inside any one folder is enough. With no folders, nothing is inside.
    return std::any_of(folders_.begin(), folders_.end(),
                       [&](const fs::path& folder) { return is_within(canonical, folder); });
}

}  // namespace quorvex::desktop
