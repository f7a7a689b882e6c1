#pragma once
// What the conversion commands share: the one-conversion-at-a-time guard and
// its cancel request, the one-entry decode cache, the last batch progress
// record and the session statistics. One instance lives for the whole run of
// the desktop program.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "converter/formats/decoded_image.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

struct DecodeCacheEntry {
    std::filesystem::path canonical_path;
    std::shared_ptr<const DecodedImage> image;
    std::uint32_t last_write_time_low = 0;
    std::uint32_t last_write_time_high = 0;
    std::uint64_t file_size = 0;
};

struct DecodeCacheHit {
    std::shared_ptr<const DecodedImage> image;
    std::uint64_t file_size = 0;
};

struct SessionStats {
    std::uint64_t bytes_saved = 0;
    std::uint64_t files_converted = 0;
};

class ConverterState {
public:
    // Takes the guard; false (and nothing changed) when another conversion holds it.
    bool begin_conversion();
    // Releases the guard; called exactly once after every successful begin_conversion.
    void end_conversion();
    bool busy() const { return busy_.load(); }

    // Sets the cancel request when a conversion holds the guard; answers whether it did.
    bool request_cancel();
    bool cancel_requested() const { return cancel_requested_.load(); }

    // A hit when the file at `input_path` has the cached entry's canonical path,
    // last-write time and length; any failure to look at the file is a miss.
    std::optional<DecodeCacheHit> lookup_decode_cache(const std::filesystem::path& input_path) const;
    void store_decode_cache(std::filesystem::path canonical_path, std::uint32_t last_write_time_low,
                            std::uint32_t last_write_time_high, std::uint64_t file_size,
                            std::shared_ptr<const DecodedImage> image);

    void store_progress(const records::ConversionProgress& progress);
    std::optional<records::ConversionProgress> progress() const;

    void add_session_stats(std::uint64_t bytes_saved, std::uint64_t files_converted);
    SessionStats session_stats() const;

private:
    mutable std::mutex decode_cache_mutex_;
    std::optional<DecodeCacheEntry> decode_cache_;
    mutable std::mutex progress_mutex_;
    std::optional<records::ConversionProgress> progress_record_;
    std::atomic<std::uint64_t> session_bytes_saved_{0};
    std::atomic<std::uint64_t> session_files_converted_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_requested_{false};
};

// Holds the guard of a successful begin_conversion and releases it once: at
// release(), or when it goes out of scope on an early return.
class ConversionGuard {
public:
    explicit ConversionGuard(ConverterState& state) : state_(&state) {}
    ConversionGuard(const ConversionGuard&) = delete;
    ConversionGuard& operator=(const ConversionGuard&) = delete;
    ~ConversionGuard() { release(); }
    void release() {
        if (state_ != nullptr) std::exchange(state_, nullptr)->end_conversion();
    }

private:
    ConverterState* state_;
};

}  // namespace quorvex::converter
