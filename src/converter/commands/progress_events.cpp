/*
 * Sends a run's progress and completion events through the EventSink. RunProgressEmitter stops
 * sending progress after the first failed delivery, while a completion event is sent once and its
 * failure ignored.
 */
#include "converter/commands/progress_events.hpp"

#include "common/log.hpp"
#include "records/json.hpp"

namespace quorvex::converter {

bool emit_conversion_progress(EventSink& events, const records::ConversionProgress& progress) {
    return events.emit(kProgressEvent, records::serialize_progress(progress));
}

void RunProgressEmitter::emit(const records::ConversionProgress& progress) {
    if (silenced_.load()) return;
    if (!emit_conversion_progress(events_, progress)) {
        // exchange lets only the first failing caller write the debug record, even when several
        // threads fail at once.
        if (!silenced_.exchange(true))
            log::debug(kCommandsLogTarget, "conversion-progress emit failed (silencing further emits): {}",
                       "the event could not be delivered");
    }
}

void emit_conversion_complete(EventSink& events, std::string payload_json) {
    (void)events.emit(kCompleteEvent, std::move(payload_json));
}

}  // namespace quorvex::converter
