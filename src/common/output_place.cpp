/*
 * Builds OutputPlace values for the four ways a file's folder is found, and opens that folder.
 * open_output_folder first gets a base folder: a descriptor the caller opened, one shared through
 * SharedOutputFolder, or the folder path opened with open_making_folders. A confined place then
 * enters its sub_folders with enter_folders_below. A place the program named is rejected when its
 * name already is a link.
 */
#include "common/output_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "common/text.hpp"

namespace quorvex {

namespace fs = std::filesystem;

namespace {

// "a/b/", "a/." and "a/.." name folders: they are looked up as such.
fs::path name_in_folder(const fs::path& path) {
    const fs::path name = path.filename();
    // A path ending in a separator has an empty filename, so "a/b/" gives the name "." in the
    // folder "a/b".
    return name.empty() ? fs::path(".") : name;
}

}  // namespace

OutputPlace::OutputPlace(const fs::path& output_path)
    : path(output_path), folder(output_path.parent_path()), name(name_in_folder(output_path)) {}

OutputPlace OutputPlace::named_by_program(const fs::path& output_path) {
    OutputPlace place(output_path);
    place.refuses_link_as_file = true;
    return place;
}

OutputPlace OutputPlace::confined(const fs::path& root, const fs::path& sub_folders, const fs::path& output_path) {
    OutputPlace place = named_by_program(output_path);
    place.folder = root;
    place.sub_folders = sub_folders;
    place.confined_below = true;
    return place;
}

OutputPlace OutputPlace::in_folder(std::shared_ptr<const FolderFd> folder, const fs::path& output_path) {
    OutputPlace place = named_by_program(output_path);
    place.opened = std::move(folder);
    return place;
}

OutputPlace OutputPlace::in_shared_folder(std::shared_ptr<const SharedOutputFolder> folder, const fs::path& output_path) {
    OutputPlace place = named_by_program(output_path);
    place.shared = std::move(folder);
    return place;
}

Result<std::shared_ptr<const FolderFd>> SharedOutputFolder::open(const std::string& failure_context) const {
    const std::lock_guard lock(mutex_);
    // The first successful caller's descriptor is kept and handed to every later one, all under
    // the lock, so two writers never both make the folder.
    if (opened_) return opened_;
    auto folder = open_making_folders(folder_.empty() ? fs::path(".") : folder_);
    if (!folder) return std::unexpected(folder_failure(failure_context, folder.error()));
    opened_ = std::make_shared<const FolderFd>(std::move(*folder));
    return opened_;
}

Result<FolderFd> open_output_folder(const OutputPlace& place, const std::string& failure_context) {
    Result<FolderFd> folder = [&]() -> Result<FolderFd> {
        // An empty `below` reopens the given descriptor as ".", so the returned FolderFd is owned
        // apart from the shared one.
        if (place.opened) return enter_folders_below(*place.opened, place.folder, {}, failure_context);
        if (place.shared) {
            auto shared = place.shared->open(failure_context);
            if (!shared) return std::unexpected(std::move(shared).error());
            return enter_folders_below(**shared, place.folder, {}, failure_context);
        }
        // A bare file name goes into the working folder.
        auto named = open_making_folders(place.folder.empty() ? fs::path(".") : place.folder);
        if (!named) return std::unexpected(folder_failure(failure_context, named.error()));
        return named;
    }();
    if (folder && place.confined_below)
        folder = enter_folders_below(*folder, place.folder, place.sub_folders, failure_context);
    if (!folder || !place.refuses_link_as_file) return folder;
    struct stat st {};
    // Looked up with AT_SYMLINK_NOFOLLOW in the opened folder, so a link at the name is seen
    // rather than its target; a missing name passes.
    if (::fstatat(folder->get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return fail("Output file is a link, refusing to write through it: " + to_lossy_utf8(place.path.native()));
    return folder;
}

}  // namespace quorvex
