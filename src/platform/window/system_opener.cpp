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

Status open_path_with_default_handler(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    std::string text = uri;
    g_free(uri);
    return open_uri_with_default_handler(text);
}

}  // namespace quorvex::window
