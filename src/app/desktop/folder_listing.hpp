#pragma once
// The flat listing of one folder for the page, within the file-system scope.

#include <string>

#include "common/error.hpp"
#include "app/desktop/folder_scope.hpp"

namespace quorvex::desktop {

// A JSON array of {"name", "isFile", "isDirectory"}, one per entry of the
// folder (not below it), sorted by name.
Result<std::string> list_folder_json(const FolderScope& scope, const std::string& path);

}  // namespace quorvex::desktop
