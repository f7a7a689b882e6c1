#pragma once
// The events of batch and multi-size runs.

#include <atomic>
#include <string>

#include "lib/app_handle.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

inline constexpr const char* PROGRESS_EVENT = "conversion-progress";
inline constexpr const char* COMPLETE_EVENT = "conversion-complete";
inline constexpr const char* COMMANDS_LOG_TARGET = "quorvex_lib::converter::commands";

// Emits "conversion-progress" with the record; false when it was not delivered.
bool emit_conversion_progress(app::AppHandle& app, const records::ConversionProgress& progress);

// One run's progress emission: after the first failed emission the rest of
// the run's progress events are dropped (one debug record says so).
class RunProgressEmitter {
public:
    explicit RunProgressEmitter(app::AppHandle& app) : app_(app) {}
    void emit(const records::ConversionProgress& progress);

private:
    app::AppHandle& app_;
    std::atomic<bool> silenced_{false};
};

// "conversion-complete" with a ready JSON payload; a failed delivery is ignored.
void emit_conversion_complete(app::AppHandle& app, std::string payload_json);

}  // namespace quorvex::converter
