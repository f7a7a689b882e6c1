/*
 * Opens input files as read-only descriptors and records a stamp of their metadata at the open, so
 * a reader can later ask whether the file was written while it read. open and duplicate both end
 * in stamped, which uses settled_stamp to wait until the file's change time lies before the coarse
 * clock. read_some reads from the current position and read_at at an offset; both retry on EINTR
 * and loop over short reads until the buffer is full or the file ends. unchanged compares the
 * opening stamp with a fresh fstat through written_between.
 */
#include "converter/formats/decode/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <new>
#include <thread>

namespace quorvex::converter::decode_io {
namespace {

// Must run right after the failing call, before anything else can change errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// A write sets the file's times from a clock that moves once a tick (1 to
// 10 ms), so a second write within the tick of the first may leave them as
// they were. A file written in the current tick is stamped once that tick
// has passed: every later write then shows. A change time ahead of the clock
// (the clock was set back) is taken as it is after a few ticks.
constexpr int kMostTickWaits = 30;

// Strictly earlier: equal times count as not before.
bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Returns the stamp at once when the clock cannot be read; otherwise sleeps 1 ms a round while the
// change time is not yet before now, for at most kMostTickWaits rounds. Example: a file changed in
// the current tick is stamped on the first round after the coarse clock has moved past it.
std::expected<FileStamp, std::error_code> settled_stamp(int fd) {
    for (int waits = 0;; ++waits) {
        struct stat metadata {};
        if (::fstat(fd, &metadata) != 0) return std::unexpected(last_error());
        struct timespec now {};
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || before(metadata.st_ctim, now) ||
            waits == kMostTickWaits)
            return stamp_of(metadata);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

FileStamp stamp_of(const struct stat& metadata) {
    return FileStamp{metadata.st_dev,          metadata.st_ino,          metadata.st_size,
                     metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec, metadata.st_ctim.tv_sec,
                     metadata.st_ctim.tv_nsec, metadata.st_nlink,        metadata.st_mode,
                     metadata.st_uid,          metadata.st_gid};
}

// Example: stamps that differ only in the change time count as written; if the mode moved with it,
// as a chmod moves it, they do not.
bool written_between(const FileStamp& before, const FileStamp& after) {
    if (before.device != after.device || before.inode != after.inode || before.size != after.size ||
        before.modified_s != after.modified_s || before.modified_ns != after.modified_ns)
        return true;
    const bool change_time_moved = before.changed_s != after.changed_s || before.changed_ns != after.changed_ns;
    const bool explained = before.links != after.links || before.mode != after.mode ||
                           before.owner != after.owner || before.group != after.group;
    return change_time_moved && !explained;
}

std::expected<InputFile, std::error_code> InputFile::stamped(FileHandle file) {
    const auto stamp = settled_stamp(file.fd());
    if (!stamp) return std::unexpected(stamp.error());
    return InputFile(std::move(file), *stamp);
}

std::expected<InputFile, std::error_code> InputFile::open(const std::filesystem::path& path) {
    auto file = open_regular_file(path);
    if (!file) return std::unexpected(file.error());
    return stamped(std::move(*file));
}

std::expected<InputFile, std::error_code> InputFile::duplicate(const FileHandle& file) {
    // F_DUPFD_CLOEXEC takes the lowest free descriptor and marks it close-on-exec.
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(last_error());
    // Owning the new descriptor at once closes it on every early return below.
    FileHandle copy(fd);
    if (auto regular = require_regular_file(copy); !regular) return std::unexpected(regular.error());
    // The duplicate shares the position with the caller's descriptor.
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(last_error());
    return stamped(std::move(copy));
}

// An error ends the call with that error even after some bytes were read.
std::expected<std::size_t, std::error_code> InputFile::read_some(std::uint8_t* out, std::size_t capacity) {
    std::size_t done = 0;
    while (done < capacity) {
        const ssize_t n = ::read(fd(), out + done, capacity - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::expected<std::size_t, std::error_code> InputFile::read_at(std::uint64_t offset, std::uint8_t* out,
                                                              std::size_t capacity) {
    constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // offset + capacity must fit in off_t, checked by subtracting so nothing wraps; example: an
    // offset at the largest off_t with capacity 1 is refused as value_too_large.
    if (offset > kMaxOffset || capacity > kMaxOffset - offset)
        return std::unexpected(std::make_error_code(std::errc::value_too_large));
    std::size_t done = 0;
    while (done < capacity) {
        // pread leaves the shared position alone; the offset advances by what has been read so
        // far.
        const ssize_t n = ::pread(fd(), out + done, capacity - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Asks fstat each time, so it can differ from the size in the opening stamp.
std::expected<std::uint64_t, std::error_code> InputFile::length() const {
    struct stat metadata {};
    if (::fstat(fd(), &metadata) != 0) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(metadata.st_size);
}

bool InputFile::unchanged() const {
    struct stat metadata {};
    // Compares with the stamp taken at the open, not with any earlier call.
    return ::fstat(fd(), &metadata) == 0 && !written_between(opened_, stamp_of(metadata));
}

}  // namespace quorvex::converter::decode_io
