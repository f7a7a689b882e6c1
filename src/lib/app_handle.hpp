#pragma once
// What a command body may reach of the application: events to the page and
// the system opener. The desktop shell implements it over the web view; tests
// and the command-line test driver implement it to capture events.

#include "common/event_sink.hpp"
#include "common/path_opener.hpp"

namespace quorvex::app {

// Sends events to every window and opens local paths with the desktop's
// default handler.
class AppHandle : public EventSink, public PathOpener {};

}  // namespace quorvex::app
