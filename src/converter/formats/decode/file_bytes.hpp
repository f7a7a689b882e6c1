#pragma once
// An input file's descriptor, read with plain POSIX calls.
// Only regular files are read: a named pipe would block for ever and a device
// may never end, whatever size its metadata reports.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/default_init_allocator.hpp"
#include "common/regular_file.hpp"

namespace quorvex::converter::decode_io {

using ByteBuffer = UninitVector<std::uint8_t>;

// No read of an input goes past this many bytes (the input size ceiling).
inline constexpr std::uint64_t kReadLimit = 2147483648ULL;

// What tells one state of a file from the next: which file it is, its length
// and the times a write sets. Reading changes none of them (the access time
// is left out), so a file merely read elsewhere keeps its stamp.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_s = 0;
    long modified_ns = 0;
    std::int64_t changed_s = 0;
    long changed_ns = 0;
    // The change time also moves when these do, which no write does.
    nlink_t links = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};
FileStamp stamp_of(const struct stat& metadata);

// The file's bytes may have been written between the two stamps: it is
// another file, or its length or last-write time moved, or its change time
// moved with nothing else to account for it (a write whose last-write time
// was put back). A file renamed over or unlinked while it was read, or given
// other permissions, keeps its bytes and counts as unwritten.
bool written_between(const FileStamp& before, const FileStamp& after);

// An open read-only file descriptor, closed on destruction. Its stamp is
// taken at the open, before any byte is read, so that whoever reads through
// it can tell afterwards whether the file was written meanwhile.
class InputFile {
public:
    // Opens without waiting on a named pipe and refuses anything that is not
    // a regular file once open (the path may have changed since its stat).
    static std::expected<InputFile, std::error_code> open(const std::filesystem::path& path);
    // A file the caller has open already (and has decided on): read through
    // a duplicate of its descriptor, from the start, never opened by name.
    // Only regular files are taken, as by open.
    static std::expected<InputFile, std::error_code> duplicate(const FileHandle& file);
    InputFile(InputFile&&) noexcept = default;
    InputFile& operator=(InputFile&&) = delete;

    // Reads up to `capacity` bytes, fewer only at the end of the file.
    std::expected<std::size_t, std::error_code> read_some(std::uint8_t* out, std::size_t capacity);
    // Reads up to `capacity` bytes at `offset` without moving the position;
    // fewer only at the end of the file.
    std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset, std::uint8_t* out, std::size_t capacity);
    // The file's current length.
    std::expected<std::uint64_t, std::error_code> length() const;
    // The file as it was when opened.
    const FileStamp& opened() const { return opened_; }
    // Nothing was written to the file since it was opened; false too when
    // that cannot be told.
    bool unchanged() const;
    // The descriptor, for mapping the file; it stays this object's.
    int fd() const { return file_.fd(); }

private:
    InputFile(FileHandle file, const FileStamp& opened) : file_(std::move(file)), opened_(opened) {}
    static std::expected<InputFile, std::error_code> stamped(FileHandle file);
    FileHandle file_;
    FileStamp opened_;
};

}  // namespace quorvex::converter::decode_io
