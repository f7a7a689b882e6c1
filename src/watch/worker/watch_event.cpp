/*
 * Delivers one watch record to the sink under the "watch-event" name.
 */
#include "watch/worker/watch_event.hpp"

namespace quorvex::watch {

void emit_watch_event(EventSink& sink, const WatchEvent& event) {
    (void)sink.emit(WATCH_EVENT, serialize_watch_event(event));
}

}  // namespace quorvex::watch
