/*
 * Chooses, for each end of the web process, between a reload and a message by comparing it with
 * the previous end, and builds the matching log and window texts.
 */
#include "app/desktop/web_process_recovery.hpp"

namespace quorvex::desktop {

WebProcessRecovery::Action WebProcessRecovery::on_end(Clock::time_point now) {
    // The first end always reloads. Ends at 0 s and 20 s: 20 < 30 gives ShowMessage; ends at 0 s
    // and 31 s give Reload.
    const bool quick_repeat = last_end_ && now - *last_end_ < kQuickRepeat;
    // Every end's time is kept, so each end is compared only with the one just before it.
    last_end_ = now;
    return quick_repeat ? Action::ShowMessage : Action::Reload;
}

std::string WebProcessRecovery::log_text(Action action, const std::string& reason) {
    if (action == Action::Reload) return "Web process ended: " + reason + "; reloading the page";
    return "Web process ended again within " + std::to_string(kQuickRepeat.count()) + " s: " + reason +
           "; the page is not reloaded";
}

std::string WebProcessRecovery::message_text(const std::string& reason) {
    return "The window's page stopped working twice in a short time (" + reason +
           ").\n\nClose this window and start Quorvex again. Files already converted are not affected.";
}

}  // namespace quorvex::desktop
