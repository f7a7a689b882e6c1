#pragma once
// The payload of "watch-event": one handled file of a watch. The record and
// its JSON form live with the other page records.

#include "common/event_sink.hpp"
#include "records/json/writers.hpp"
#include "records/watch.hpp"

namespace quorvex::watch {

inline constexpr const char* WATCH_EVENT = "watch-event";

using records::serialize_watch_event;
using records::WatchEvent;
using records::WatchFailure;
using records::WatchSkipped;
using records::WatchSuccess;

// Emits "watch-event"; a failed delivery is ignored.
void emit_watch_event(EventSink& sink, const WatchEvent& event);

}  // namespace quorvex::watch
