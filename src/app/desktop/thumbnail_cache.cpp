#include "app/desktop/thumbnail_cache.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "converter/commands/conversion_admission.hpp"
#include "converter/formats/thumbnail.hpp"

namespace quorvex::desktop {

namespace fs = std::filesystem;

ThumbnailCache::ThumbnailCache(std::size_t byte_limit, std::ptrdiff_t parallel)
    : byte_limit_(byte_limit), parallel_(static_cast<std::uint64_t>(parallel > 0 ? parallel : 1)) {}

Result<std::shared_ptr<const std::string>> ThumbnailCache::get(const ScopedFile& file, std::uint32_t edge) {
    const fs::path& path = file.path;
    struct stat metadata {};
    if (::fstat(file.file.fd(), &metadata) != 0)
        return fail("Failed to read " + path.string() + ": " + std::generic_category().message(errno));
    const std::int64_t modified = std::int64_t{metadata.st_mtim.tv_sec} * 1'000'000'000 + metadata.st_mtim.tv_nsec;
    const auto size = static_cast<std::uintmax_t>(metadata.st_size);

    std::string key = std::to_string(edge) + ':' + path.string();
    if (auto held = find(key, modified, size)) return held;

    // Each rendition decodes a whole photo; a screenful of them at once would
    // hold that many photos' decoders.
    wait_for_turn();
    // The turn is handed on however the rendition ends, a throw (out of
    // memory on a large photo) included: a lost turn would stall every later one.
    struct TurnDone {
        ThumbnailCache& cache;
        ~TurnDone() { cache.turn_done(); }
    };
    auto made = [&] {
        const TurnDone done{*this};
        // A tiny file may declare a huge picture: its decode waits for room
        // beside the others and the conversions running, holding its turn.
        const auto admitted = converter::admit_thumbnail(file.file, path, edge);
        return converter::render_thumbnail(file.file, path, edge);
    }();
    if (!made) return fail(std::move(made).error(), "Failed to make a thumbnail of " + path.string());

    auto bytes = std::make_shared<const std::string>(std::move(*made));
    keep(Entry{std::move(key), modified, size, bytes});
    return bytes;
}

void ThumbnailCache::wait_for_turn() {
    std::unique_lock lock(turns_mutex_);
    const std::uint64_t ticket = tickets_issued_++;
    turns_.wait(lock, [&] { return ticket < renditions_done_ + parallel_; });
}

void ThumbnailCache::turn_done() {
    {
        std::lock_guard lock(turns_mutex_);
        ++renditions_done_;
    }
    turns_.notify_all();
}

std::size_t ThumbnailCache::held_bytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::shared_ptr<const std::string> ThumbnailCache::find(const std::string& key, std::int64_t modified_ns,
                                                        std::uintmax_t size) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    const Order::iterator entry = found->second;
    if (entry->modified_ns != modified_ns || entry->size != size) return nullptr;
    order_.splice(order_.begin(), order_, entry);
    return entry->bytes;
}

void ThumbnailCache::keep(Entry entry) {
    std::lock_guard lock(mutex_);
    if (auto old = index_.find(entry.key); old != index_.end()) {
        held_ -= old->second->bytes->size();
        order_.erase(old->second);
        index_.erase(old);
    }
    held_ += entry.bytes->size();
    order_.push_front(std::move(entry));
    index_.emplace(order_.front().key, order_.begin());
    // The newest stays even when it alone is over the bound.
    while (held_ > byte_limit_ && order_.size() > 1) {
        const Entry& last = order_.back();
        held_ -= last.bytes->size();
        index_.erase(last.key);
        order_.pop_back();
    }
}

}  // namespace quorvex::desktop
