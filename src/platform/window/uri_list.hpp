#pragma once
// Reads the text/uri-list of a drop into local file paths.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::window {

// The local paths named by the file: URIs of a text/uri-list, in order.
// Comment lines and URIs that name no local file are skipped.
std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list);

}  // namespace quorvex::window
