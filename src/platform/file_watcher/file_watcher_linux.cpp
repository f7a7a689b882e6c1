// The watcher's thread over an inotify instance: it waits on the instance and
// on a stop signal, and ends (releasing the handler) once stopped.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/file_watcher/file_watcher.hpp"
#include "platform/file_watcher/inotify_tree.hpp"

namespace quorvex::platform {

namespace {

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// What the watcher and its thread share; the thread holds it to its end.
struct WatcherShared {
    std::unique_ptr<InotifyTree> tree;
    int stop_fd = -1;
    // Set by the release: records read after it are not passed on, even when
    // the thread is still draining the descriptor.
    std::atomic<bool> stopped{false};
    FileChangeHandler handler;  // used and released by the thread only
    ~WatcherShared() {
        if (stop_fd >= 0) ::close(stop_fd);
    }
};

void run_watcher_thread(std::shared_ptr<WatcherShared> shared) {
    for (;;) {
        pollfd fds[2] = {{shared->tree->fd(), POLLIN, 0}, {shared->stop_fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            shared->handler(fail("Failed to wait for file-system changes: " + errno_text(errno)));
            break;
        }
        if (fds[1].revents != 0) break;
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
            shared->handler(fail("The file-system change watcher stopped working"));
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            shared->tree->read_available([&](Result<FileChange> change) {
                if (!shared->stopped.load()) shared->handler(std::move(change));
            });
        }
    }
    shared->handler = nullptr;
}

class InotifyWatcher final : public FileWatcher {
public:
    explicit InotifyWatcher(std::shared_ptr<WatcherShared> shared) : shared_(std::move(shared)) {}
    ~InotifyWatcher() override {
        shared_->stopped.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(shared_->stop_fd, &one, sizeof one);
    }
    Status watch(const std::filesystem::path& folder, bool recursive) override {
        return shared_->tree->watch(folder, recursive);
    }

private:
    std::shared_ptr<WatcherShared> shared_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> FileWatcher::create(FileChangeHandler handler) {
    auto tree = InotifyTree::open();
    if (!tree) return std::unexpected(std::move(tree.error()));
    auto shared = std::make_shared<WatcherShared>();
    shared->tree = std::move(*tree);
    shared->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->stop_fd < 0) return fail(errno_text(errno));
    shared->handler = std::move(handler);
    try {
        std::thread(run_watcher_thread, shared).detach();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return std::unique_ptr<FileWatcher>(new InotifyWatcher(std::move(shared)));
}

}  // namespace quorvex::platform
