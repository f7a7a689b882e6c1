#pragma once
// The desktop program's logger: records at INFO and above go to standard
// output and to "<folder>/quorvex.log", one line each:
//   [2026-01-31][09:05:07][quorvex_lib][INFO] Quorvex starting up...
// (UTC). The file is replaced by an empty one when it would outgrow its
// limit; no older file is kept.

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quorvex::desktop {

struct LogSettings {
    std::filesystem::path folder;
    std::string base_name = "quorvex";
    std::size_t max_file_bytes = 40000;
    bool to_stdout = true;
};

// Creates the folder and opens the file, then installs the logger as the
// sink of the logging facade (common/log.hpp). Something other than a regular
// file at the file's path (a pipe, a device, a folder) is left alone: the
// logger then writes to standard output only and says so there.
Status install_logging(const LogSettings& settings);

}  // namespace quorvex::desktop
