#pragma once
// The events of batch and multi-size runs.

#include <atomic>
#include <string>

#include "common/event_sink.hpp"
#include "records/results.hpp"

namespace quorvex::converter {

inline constexpr const char* kProgressEvent = "conversion-progress";
inline constexpr const char* kCompleteEvent = "conversion-complete";
inline constexpr const char* kCommandsLogTarget = "quorvex_lib::converter::commands";

// Emits "conversion-progress" with the record; false when it was not delivered.
bool emit_conversion_progress(EventSink& events, const records::ConversionProgress& progress);

// One run's progress emission: after the first failed emission the rest of
// the run's progress events are dropped (one debug record says so).
class RunProgressEmitter {
public:
    explicit RunProgressEmitter(EventSink& events) : events_(events) {}
    void emit(const records::ConversionProgress& progress);

private:
    EventSink& events_;
    std::atomic<bool> silenced_{false};
};

// "conversion-complete" with a ready JSON payload; a failed delivery is ignored.
void emit_conversion_complete(EventSink& events, std::string payload_json);

}  // namespace quorvex::converter
