#pragma once
// What a command body may reach of the application: events to the page, the
// system opener, the update check's configuration. The shell implements it over
// the web view; tests and the command-line test driver, to capture events.

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "integration/commands/update_check.hpp"
#include "lib/app_release.hpp"

namespace quorvex::app {

class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Sends an event with a compact JSON payload to every window. Callable from
    // any thread. Returns false when the event could not be delivered.
    virtual bool emit(std::string_view event, std::string payload_json) = 0;
    // Opens a local path (file or folder) with the desktop's default handler.
    virtual Status open_local_path(const std::string& path) = 0;
    // Where the update check asks: the configured endpoint and the running version.
    virtual integration::UpdateSource update_source() const {
        integration::UpdateSource source;
        source.endpoint = UPDATE_ENDPOINT;
        source.current_version = APP_VERSION;
        return source;
    }
};

}  // namespace quorvex::app
