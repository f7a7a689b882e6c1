#pragma once
// Renditions of local images for the page's thumbnails, kept in memory by
// path, edge, size and modification time, within a byte bound; the least
// recently used go first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <unordered_map>

#include "app/desktop/folder_scope.hpp"
#include "common/error.hpp"

namespace quorvex::desktop {

class ThumbnailCache {
public:
    // `byte_limit` bounds the renditions held; at most `parallel` are made at once.
    ThumbnailCache(std::size_t byte_limit, std::ptrdiff_t parallel);

    // The rendition of the opened file whose shorter side is `edge`; made
    // anew when the file changed since it was cached. The file is read
    // through its descriptor alone. A rendition not cached waits for one of
    // the turns, then for its decode's pixels in the process-wide budget that
    // conversions take too.
    Result<std::shared_ptr<const std::string>> get(const ScopedFile& file, std::uint32_t edge);

    // For tests: called by the asset route right before it opens a file for
    // a rendition, on the thread that makes it. Unset in the program.
    std::function<void(const std::filesystem::path&)> before_open_for_test;
    void before_open(const std::filesystem::path& path) const {
        if (before_open_for_test) before_open_for_test(path);
    }

    std::size_t held_bytes() const;

private:
    struct Entry {
        std::string key;
        std::int64_t modified_ns = 0;  // last write, nanoseconds since the epoch
        std::uintmax_t size = 0;
        std::shared_ptr<const std::string> bytes;
    };
    using Order = std::list<Entry>;  // most recently used first

    std::shared_ptr<const std::string> find(const std::string& key, std::int64_t modified_ns, std::uintmax_t size);
    void keep(Entry entry);

    // Renditions start in the order they were asked for, at most `parallel_`
    // at a time: the page asks for the rows on screen first.
    void wait_for_turn();
    void turn_done();

    std::size_t byte_limit_;
    std::uint64_t parallel_;
    std::mutex turns_mutex_;
    std::condition_variable turns_;
    std::uint64_t tickets_issued_ = 0;
    std::uint64_t renditions_done_ = 0;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> index_;
    std::size_t held_ = 0;
};

}  // namespace quorvex::desktop
