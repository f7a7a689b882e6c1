#pragma once
// Load, change and write the settings file as one step under the settings
// locks, so that concurrent changes never lose each other.

#include <functional>

#include "common/error.hpp"
#include "records/settings.hpp"

namespace quorvex::settings {

// A failed load writes nothing.
Status change_settings(const std::function<void(records::AppSettings&)>& change);

// Loads the settings under the settings locks.
Result<records::AppSettings> load_settings_locked();

}  // namespace quorvex::settings
