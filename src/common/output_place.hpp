#pragma once
// Where a conversion writes its file, and opening the folder it goes into
// (see folder_walk): the file is then written relative to that folder.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "common/error.hpp"
#include "common/folder_walk.hpp"

namespace quorvex {

// A folder many conversions write into, opened (and made where missing) by
// the first of them to write and kept open for the others, so that a folder
// one of them made is never looked up by name again.
class SharedOutputFolder {
public:
    explicit SharedOutputFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The open folder; a failure is not kept, the next writer tries again.
    Result<std::shared_ptr<const FolderFd>> open(const std::string& failure_context) const;

private:
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const FolderFd> opened_;
};

// Where one output file goes. A path the user chose follows links, as any
// program would; a file the program names itself in a folder never does:
// whoever may write in that folder could otherwise plant a link at the name
// and have the next run write wherever the user may write.
struct OutputPlace {
    // A path as the user gave it: its folder is opened as named (existing
    // links followed, missing folders made) and a link as the file is
    // written through.
    OutputPlace(const std::filesystem::path& output_path);  // NOLINT: a path is a place

    // The file the program named `output_path`: its folder is opened as
    // named; the file may not be a link.
    static OutputPlace named_by_program(const std::filesystem::path& output_path);
    // `output_path`, the file of its name in the folders `sub_folders` below
    // `root`: the root is opened as named; below it no folder and not the
    // file may be a link.
    static OutputPlace confined(const std::filesystem::path& root, const std::filesystem::path& sub_folders,
                                const std::filesystem::path& output_path);
    // `output_path`, named by the program, in `folder`, a folder the caller
    // opened for it; the file may not be a link.
    static OutputPlace in_folder(std::shared_ptr<const FolderFd> folder, const std::filesystem::path& output_path);
    // The same in `folder`, opened when the file is written.
    static OutputPlace in_shared_folder(std::shared_ptr<const SharedOutputFolder> folder,
                                        const std::filesystem::path& output_path);

    std::filesystem::path path;  // shown and reported
    std::filesystem::path folder;
    std::shared_ptr<const FolderFd> opened;  // set: used instead of opening `folder`
    std::shared_ptr<const SharedOutputFolder> shared;  // set: opened through it instead
    std::filesystem::path sub_folders;
    std::filesystem::path name;  // a single name in the last folder
    bool confined_below = false;
    // The write refuses a link as the file too, should one appear meanwhile.
    bool refuses_link_as_file = false;
};

// The folder `place.name` goes into, made where missing. A refusal ("Output
// folder is a link or not a folder, refusing to write through it: <path>",
// "Output file is a link, refusing to write through it: <path>") is an error
// of its own; any other failure is folder_failure's "<failure_context>: <the
// system's reason>".
Result<FolderFd> open_output_folder(const OutputPlace& place, const std::string& failure_context);

}  // namespace quorvex
