#pragma once
// Opening a folder one name at a time, each relative to the folder above, so
// that the folder a file is then written into is the folder that was
// checked: a name swapped for a link afterwards changes nothing. Folders the
// walk makes are entered without following links, and so is everything below
// them. Every single name must fit the system's limit; the whole path may be
// of any length.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "common/regular_file.hpp"

namespace quorvex {

// An open folder (O_PATH): a place to make, open and rename entries in.
class FolderFd : public FileHandle {
public:
    FolderFd() : FileHandle(-1) {}
    explicit FolderFd(int fd) : FileHandle(fd) {}

    int get() const { return fd(); }
};

// A folder walk's failure as every front end shows it, one message:
// "<context>: <the system's reason>".
Error folder_failure(std::string_view context, const Error& walk_error);

// Opens `folder` (not empty: "." is the working folder), making the missing ones. The
// folders that exist are entered as the system resolves them, links included,
// as the user chose the path; a link that leads nowhere fails as missing. An
// error's innermost message is the system's, under one naming the folder:
// "Cannot make folder <path>".
Result<FolderFd> open_making_folders(const std::filesystem::path& folder);

// Enters `below` from `from` (which shows as `from_path`), name by name,
// making the missing folders; none may be a link or anything but a folder:
// "Output folder is a link or not a folder, refusing to write through it:
// <path>", an error of its own. Other failures are folder_failure's message.
Result<FolderFd> enter_folders_below(const FolderFd& from, const std::filesystem::path& from_path,
                                     const std::filesystem::path& below, const std::string& failure_context);

}  // namespace quorvex
