#pragma once
// The file-system change watcher: reports entries of a watched folder that
// are created, written, moved or removed, on a thread of its own, until it is
// released. On Linux it rests on inotify.
//
// What the callers rely on: a file created, copied or moved into the folder
// yields a Create or Modify change with its path; writing to a file yields
// Modify changes (closing it after writing counts as one); each of the two
// names of a rename yields a Modify change; a deletion yields a Remove
// change. A folder renamed or moved inside a recursive watch yields its two
// names and then a FolderRenamed change: its files are not reported again
// (only those of its sub-folders that were not watched yet, such as a folder
// renamed before its watch was in place, come as created), and later changes
// in it come under the new name. One moved in from outside brings its files
// along. Paths are the watched folder, as given, joined with the entry's
// relative name. When the kernel's queue overflows and changes were lost,
// every file of the watched tree is reported as modified, so nothing that
// changed goes unseen. When the watched folder itself is deleted, moved or
// unmounted, a FolderGone change with its path is the last one reported for it.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "common/error.hpp"

namespace quorvex::platform {

enum class FileChangeKind { Create, Modify, Remove, FolderGone, FolderRenamed };

struct FileChange {
    FileChangeKind kind = FileChangeKind::Modify;
    // FolderRenamed: the folder's old path, then its new one.
    std::vector<std::filesystem::path> paths;
    // A writer has created or written the file and not yet closed it; its
    // close comes as a later Modify change without this flag.
    bool still_writing = false;
};

// Called on the watcher's thread with each change, or with an error the
// watcher met while it runs (a folder that could not be watched, a failed read).
using FileChangeHandler = std::function<void(Result<FileChange>)>;

class FileWatcher {
public:
    // Starts the watcher's thread; the handler lives on that thread until the
    // watcher is released.
    static Result<std::unique_ptr<FileWatcher>> create(FileChangeHandler handler);

    // Releasing tells the thread to stop watching and to end; it does not wait
    // for it. The thread releases the handler as it ends.
    virtual ~FileWatcher() = default;

    // Watches `folder`: only its own entries, or, when `recursive`, every
    // sub-folder too, including those that appear later.
    virtual Status watch(const std::filesystem::path& folder, bool recursive) = 0;
};

}  // namespace quorvex::platform
