#pragma once
// What a command body may reach of the application: events to the page, the
// system opener, the update check's configuration. The shell implements it over
// the web view; tests and the command-line test driver, to capture events.

#include "common/event_sink.hpp"
#include "common/path_opener.hpp"
#include "integration/commands/update_check.hpp"
#include "app/app_release.hpp"

namespace quorvex::app {

// Sends events to every window, opens local paths with the desktop's default
// handler, and tells the update check where to ask.
class AppHandle : public EventSink, public PathOpener {
public:
    // Where the update check asks: the configured endpoint and the running version.
    virtual integration::UpdateSource update_source() const {
        integration::UpdateSource source;
        source.endpoint = configured_update_endpoint();
        source.current_version = APP_VERSION;
        return source;
    }
};

}  // namespace quorvex::app
