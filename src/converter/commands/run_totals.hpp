#pragma once
// What batch and multi-size runs share: thread-safe result lists, totals and
// the run's duration.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "records/results.hpp"

namespace quorvex::converter {

class RunResults {
public:
    void add_success(records::ConversionResult result) {
        std::lock_guard lock(successful_mutex_);
        successful_.push_back(std::move(result));
    }
    void add_failure(records::FailedConversion failure) {
        std::lock_guard lock(failed_mutex_);
        failed_.push_back(std::move(failure));
    }
    // Takes both lists and computes the totals; call once every item is done.
    records::BatchResult finish(std::chrono::steady_clock::time_point start);

private:
    std::mutex successful_mutex_;
    std::vector<records::ConversionResult> successful_;
    std::mutex failed_mutex_;
    std::vector<records::FailedConversion> failed_;
};

inline std::uint64_t bytes_saved_by(const records::ConversionResult& result) {
    return result.originalSize > result.newSize ? result.originalSize - result.newSize : 0;
}

inline double percent_of(std::uint64_t done, std::uint64_t total) {
    return static_cast<double>(done) / static_cast<double>(total) * 100.0;
}

}  // namespace quorvex::converter
