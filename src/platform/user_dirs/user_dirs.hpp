#pragma once
// The per-user folders the program reads and writes: settings, logs, and the
// folders the page may reach. Each function looks its folder up anew on every
// call (environment variables are read then), so tests can redirect them.
//
// This header is the whole platform surface; the Linux implementation follows
// the XDG base-directory and user-dirs conventions, a Windows one would map the
// same functions onto known folders.

#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace quorvex::platform {

// Names the application's own folders below the per-user roots.
inline constexpr std::string_view kAppIdentifier = "com.halvorn.quorvex";

// The user's home folder ($HOME). Fails when it is unset or not absolute.
Result<std::filesystem::path> home_dir();

// The per-user roaming configuration root: $XDG_CONFIG_HOME, else ~/.config.
Result<std::filesystem::path> roaming_app_data_dir();

// The application's own folder below the roaming root (named by the identifier).
Result<std::filesystem::path> app_data_dir();

// The per-user data root: $XDG_DATA_HOME, else ~/.local/share.
Result<std::filesystem::path> data_home_dir();

// The application's log folder: ($XDG_DATA_HOME, else ~/.local/share)/<identifier>/logs.
Result<std::filesystem::path> log_dir();

// The user's named folders, from user-dirs.dirs in the configuration root,
// else ~/Documents, ~/Downloads, ~/Pictures and ~/Desktop.
Result<std::filesystem::path> documents_dir();
Result<std::filesystem::path> downloads_dir();
Result<std::filesystem::path> pictures_dir();
Result<std::filesystem::path> desktop_dir();

// The temporary folder ($TMPDIR, else /tmp).
Result<std::filesystem::path> temp_dir();

}  // namespace quorvex::platform
