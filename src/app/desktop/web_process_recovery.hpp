#pragma once
// What the window does when the page's web process ends (a crash, a kill, out
// of memory): the page is loaded anew, unless the process ended already a
// short while before, when a plain message takes the page's place instead of
// a loop of reloads that end the same way.

#include <chrono>
#include <optional>
#include <string>

namespace quorvex::desktop {

class WebProcessRecovery {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuickRepeat{30};

    enum class Action { Reload, ShowMessage };

    // The action for an end at `now`.
    Action on_end(Clock::time_point now);

    // The log record's text and, for ShowMessage, the window's text.
    static std::string log_text(Action action, const std::string& reason);
    static std::string message_text(const std::string& reason);

private:
    std::optional<Clock::time_point> last_end_;
};

}  // namespace quorvex::desktop
