#pragma once
// Another process holding an advisory lock (flock, as the program takes the
// settings lock file) on a file until the holder goes out of scope.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace quorvex::test {

class LockHolder {
public:
    // Returns once the child holds the lock; held() says whether it does.
    explicit LockHolder(const std::filesystem::path& file) {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            // Only async-signal-safe calls: the test process has threads.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &locked, 1);
            char byte = 0;
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char locked = 'n';
        held_ = child_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 'y';
        ::close(ready[0]);
    }

    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }

    // Ends the child, and with it the lock.
    void release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        child_ = -1;
        held_ = false;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace quorvex::test
