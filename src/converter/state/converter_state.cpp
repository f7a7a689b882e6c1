/*
 * Shared state for conversions, used across threads. An atomic busy flag lets only one conversion
 * run at a time, and a cancel flag is reset at both its start and its end. A one-entry decode
 * cache and the latest progress record each sit behind their own mutex, and session totals are
 * kept in atomics. end_conversion clears busy without any check, so it belongs only after a
 * begin_conversion that returned true.
 */
#include "converter/state/converter_state.hpp"

#include <system_error>

#include "converter/state/file_identity.hpp"

namespace quorvex::converter {

bool ConverterState::begin_conversion() {
    bool expected = false;
    // Only one caller can swap busy from false to true, so a second caller running at the same
    // time gets false.
    if (!busy_.compare_exchange_strong(expected, true)) return false;
    cancel_requested_.store(false);
    std::lock_guard lock(progress_mutex_);
    // Drops the previous conversion's progress, so readers never see it as the new one's.
    progress_record_.reset();
    return true;
}

void ConverterState::end_conversion() {
    busy_.store(false);
    cancel_requested_.store(false);
}

bool ConverterState::request_cancel() {
    if (!busy_.load()) return false;
    cancel_requested_.store(true);
    return true;
}

std::optional<DecodeCacheHit> ConverterState::lookup_decode_cache(const std::filesystem::path& input_path) const {
    const auto identity = read_file_identity(input_path);
    if (!identity) return std::nullopt;
    std::lock_guard lock(decode_cache_mutex_);
    if (!decode_cache_) return std::nullopt;
    const DecodeCacheEntry& entry = *decode_cache_;
    // A cache hit needs the path, both halves of the write time and the size all to match. A file
    // rewritten to the same size but at a new time misses.
    if (entry.canonical_path != identity->canonical_path || entry.last_write_time_low != identity->last_write_time_low ||
        entry.last_write_time_high != identity->last_write_time_high || entry.file_size != identity->file_size) {
        return std::nullopt;
    }
    return DecodeCacheHit{entry.image, entry.file_size};
}

void ConverterState::store_decode_cache(std::filesystem::path canonical_path, std::uint32_t last_write_time_low,
                                        std::uint32_t last_write_time_high, std::uint64_t file_size,
                                        std::shared_ptr<const DecodedImage> image) {
    DecodeCacheEntry entry{std::move(canonical_path), std::move(image), last_write_time_low, last_write_time_high,
                           file_size};
    std::optional<DecodeCacheEntry> old;
    {
        std::lock_guard lock(decode_cache_mutex_);
        old = std::exchange(decode_cache_, std::move(entry));
    }
    // `old` (and maybe the last reference to its pixels) is freed outside the lock.
}

void ConverterState::store_progress(const records::ConversionProgress& progress) {
    // The copy is made before the lock is taken, so only the move happens while the lock is held.
    records::ConversionProgress copy = progress;
    std::lock_guard lock(progress_mutex_);
    progress_record_ = std::move(copy);
}

std::optional<records::ConversionProgress> ConverterState::progress() const {
    std::lock_guard lock(progress_mutex_);
    return progress_record_;
}

void ConverterState::add_session_stats(std::uint64_t bytes_saved, std::uint64_t files_converted) {
    // These are two separate atomics, so session_stats may read one total already updated and the
    // other not yet.
    session_bytes_saved_.fetch_add(bytes_saved);
    session_files_converted_.fetch_add(files_converted);
}

SessionStats ConverterState::session_stats() const {
    return SessionStats{session_bytes_saved_.load(), session_files_converted_.load()};
}

}  // namespace quorvex::converter
