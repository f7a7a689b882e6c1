#include "app/desktop/permissions.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace quorvex::desktop {

namespace {

// Grants of the window "main": dialogs, flat folder listing, the opener and events.
constexpr std::array<std::string_view, 8> kMainWindowGrants{
    "dialog.open", "dialog.save", "dialog.message", "fs.readDir",
    "opener.openUrl", "event.listen", "event.unlisten", "event.emit",
};

}  // namespace

Status check_permission(std::string_view window_label, std::string_view operation) {
    const bool granted = window_label == kMainWindowLabel &&
                         std::find(kMainWindowGrants.begin(), kMainWindowGrants.end(), operation) != kMainWindowGrants.end();
    if (granted) return {};
    return fail("Command " + std::string(operation) + " not allowed by ACL");
}

}  // namespace quorvex::desktop
