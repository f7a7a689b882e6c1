/*
 * Splits a text/uri-list on newlines, trims trailing carriage returns and spaces, and skips blank
 * and # lines. It keeps, in order, each line that GLib can convert from a file URI to a local
 * path.
 */
#include "platform/window/uri_list.hpp"

#include <glib.h>

namespace quorvex::window {

std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < uri_list.size()) {
        std::size_t end = uri_list.find('\n', start);
        if (end == std::string_view::npos) end = uri_list.size();
        std::string line(uri_list.substr(start, end - start));
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        gchar* path = g_filename_from_uri(line.c_str(), nullptr, nullptr);
        if (!path) continue;
        paths.emplace_back(path);
        g_free(path);
    }
    return paths;
}

}  // namespace quorvex::window
