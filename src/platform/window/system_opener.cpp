/*
 * Asks GIO to launch the default application for a URI, returning an empty Status on success, or a
 * failure naming the URI and GIO's message ("unknown error" when GIO gives none).
 */
#include "platform/window/system_opener.hpp"

#include <gio/gio.h>

namespace quorvex::window {

Status open_uri_with_default_handler(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        return fail("Failed to open " + uri + ": " + message);
    }
    return {};
}

}  // namespace quorvex::window
