/*
 * Implements the shell services double: each open or save dialog first appends a JSON description
 * of its options to asked_, then takes the next queued answer and calls done with it before
 * returning, so the page sees the dialog settle at once. An empty queue counts as a cancel and
 * logs a warning. Message dialogs are recorded the same way and closed at once.
 */
#include "dialog_double.hpp"

#include "common/log.hpp"

namespace quorvex::e2e {

namespace {

using json = nlohmann::json;

json describe(const char* kind, const window::FileDialogOptions& options) {
    json filters = json::array();
    for (const auto& filter : options.filters) filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
    return {{"kind", kind},
            {"title", options.title},
            {"directory", options.directory},
            {"multiple", options.multiple},
            {"defaultPath", options.default_path},
            {"filters", std::move(filters)}};
}

}  // namespace

// Answers are consumed strictly first in, first out, one per open or save dialog.
std::optional<std::vector<std::string>> DialogDouble::next_answer(const char* kind) {
    if (answers_.empty()) {
        log::warn("quorvex_lib::e2e", "e2e {} dialog: no answer queued, cancelled", kind);
        return std::nullopt;
    }
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void DialogDouble::open_dialog(const window::FileDialogOptions& options,
                               std::function<void(std::vector<std::string>)> done) {
    asked_.push_back(describe("open", options));
    auto answer = next_answer("open");
    // A cancelled open (a null answer or an empty queue) reaches the page as an empty list.
    done(answer ? std::move(*answer) : std::vector<std::string>{});
}

void DialogDouble::save_dialog(const window::FileDialogOptions& options,
                               std::function<void(std::optional<std::string>)> done) {
    asked_.push_back(describe("save", options));
    auto answer = next_answer("save");
    // A save uses only the first queued path; a cancel or an empty list becomes nullopt. For
    // example, queuing ["a.png", "b.png"] saves to "a.png".
    if (answer && !answer->empty()) done(answer->front());
    else done(std::nullopt);
}

void DialogDouble::message_dialog(const std::string& title, const std::string& message, std::function<void()> done) {
    asked_.push_back({{"kind", "message"}, {"title", title}, {"message", message}});
    done();
}

}  // namespace quorvex::e2e
