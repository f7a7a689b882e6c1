/*
 * Collects a run's results under two separate mutexes, then at finish moves both lists out and
 * sums the sizes over the successes only.
 */
#include "converter/commands/run_totals.hpp"

namespace quorvex::converter {

records::BatchResult RunResults::finish(std::chrono::steady_clock::time_point start) {
    records::BatchResult result;
    {
        std::lock_guard lock(successful_mutex_);
        // The lists are moved out, so a second finish would see them in a moved-from state.
        result.successful = std::move(successful_);
    }
    {
        std::lock_guard lock(failed_mutex_);
        result.failed = std::move(failed_);
    }
    for (const auto& item : result.successful) {
        result.totalOriginalSize += item.originalSize;
        result.totalNewSize += item.newSize;
    }
    // Clamped to 0 when the outputs grew overall: 10,000 bytes in and 12,000 out save 0.
    result.totalBytesSaved =
        result.totalOriginalSize > result.totalNewSize ? result.totalOriginalSize - result.totalNewSize : 0;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // duration_cast truncates, so 1.9 ms of run time reports 1.
    result.totalDurationMs =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return result;
}

}  // namespace quorvex::converter
