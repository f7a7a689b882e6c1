#pragma once
// The synchronous half of the Linux watcher: one inotify instance, the
// folders it watches (a watched tree grows as sub-folders appear) and the
// decoding of the kernel's records into changes. The watcher's thread calls
// read_available() whenever the descriptor is readable; tests may call it
// directly to control when the kernel queue is drained.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/error.hpp"
#include "platform/file_watcher/file_watcher.hpp"

namespace quorvex::platform {

class InotifyTree {
public:
    using Emit = std::function<void(Result<FileChange>)>;

    // A non-blocking inotify instance.
    static Result<std::unique_ptr<InotifyTree>> open();
    ~InotifyTree();
    InotifyTree(const InotifyTree&) = delete;
    InotifyTree& operator=(const InotifyTree&) = delete;

    int fd() const { return fd_; }

    // Watches the folder (links followed) and, when recursive, each of its
    // sub-folders (links not followed). Fails when the folder itself or one of
    // its sub-folders cannot be watched; a sub-folder that vanishes meanwhile
    // is skipped.
    Status watch(const std::filesystem::path& folder, bool recursive);

    // Reads every record the kernel holds and passes the changes on, in order.
    void read_available(const Emit& emit);

    // How many times the kernel reported a queue overflow.
    std::uint64_t overflow_count() const;

private:
    struct WatchedFolder {
        std::filesystem::path path;
        bool recursive = false;
    };
    struct Root {
        std::filesystem::path path;
        bool recursive = false;
        int wd = -1;
    };
    // A watched sub-folder's IN_MOVED_FROM, waiting for the IN_MOVED_TO of
    // the same cookie that shows the folder stayed inside the watch.
    struct FolderMove {
        std::uint32_t cookie = 0;
        std::filesystem::path from;
    };

    struct AddedWatch {
        int wd = -1;
        bool is_new = false;  // the folder was not watched before
    };
    // Which files add_tree lists.
    enum class FilesFound { All, OfNewlyWatchedFolders };

    explicit InotifyTree(int fd) : fd_(fd) {}

    // Adds a watch on `folder` and, in a recursive tree, on its sub-folders;
    // the files found below folders watched here join `found` when given.
    // Gives the watch descriptor of `folder`.
    Result<int> add_tree(const std::filesystem::path& folder, bool recursive, bool follow_link,
                         std::vector<std::filesystem::path>* found, FilesFound which = FilesFound::All);
    // A kernel watch follows its folder: one met again under another name was
    // renamed, and the watches below its old name take the new one too.
    Result<AddedWatch> add_one(const std::filesystem::path& folder, bool recursive, bool follow_link);
    void forget_below(const std::filesystem::path& folder);
    // A folder renamed inside the tree keeps its kernel watches; only the
    // paths they stand for change.
    void rename_below(const std::filesystem::path& from, const std::filesystem::path& to);
    // The second half of a folder's move inside the tree: the rename is
    // reported, and the files of folders below it not watched yet (it may have
    // moved before its watch was in place) come as created.
    void follow_folder_rename(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::vector<Result<FileChange>>& out);
    // A folder moved away without a matching IN_MOVED_TO has left the tree.
    void settle_folder_move();
    // The root of `wd` went away: its watches are dropped and its FolderGone
    // change is reported. False when `wd` is no root.
    bool end_root(int wd, std::vector<Result<FileChange>>& out);
    // Every file of every watched tree (watches re-added on the way, since
    // folder creations may have been among the lost records). Roots found
    // gone are ended, and they and watch failures reported into `trouble`.
    std::vector<std::filesystem::path> rescan_after_overflow(std::vector<Result<FileChange>>& trouble);
    void decode(const char* record, std::vector<Result<FileChange>>& out);

    const int fd_;
    mutable std::mutex mutex_;  // guards everything below
    std::vector<Root> roots_;
    std::unordered_map<int, WatchedFolder> folders_;
    std::optional<FolderMove> folder_move_;
    std::uint64_t overflows_ = 0;
};

}  // namespace quorvex::platform
