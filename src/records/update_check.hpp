#pragma once
// The answer of the update check.

#include <optional>
#include <string>

namespace quorvex::records {

struct UpdateCheckResult {
    bool available = false;
    std::string current_version;
    std::optional<std::string> new_version;
    std::optional<std::string> release_notes;
    std::optional<std::string> release_date;
    bool operator==(const UpdateCheckResult&) const = default;
};

}  // namespace quorvex::records
