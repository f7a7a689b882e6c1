#pragma once
// An application handle that records events and opened paths, and the
// calls of a command table as futures.

#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/command_table.hpp"
#include "support/capturing_sink.hpp"

namespace quorvex::test {

// The desktop's handle, recording events and opened paths; the update check
// asks where `update` says (set before the calls start).
class CapturingApp final : public Capturing<app::AppHandle> {
public:
    integration::UpdateSource update_source() const override { return update; }
    integration::UpdateSource update = AppHandle::update_source();
};

// Starts one call; the future holds its answer. An unknown name answers the
// shell's not-found text, as the shell would.
inline std::future<Answer> start_call(app::CommandTable& table, const std::string& name, app::CallPayload payload) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    const bool handled = table.invoke_handler(name, std::move(payload), [promise](bool ok, std::string body) {
        promise->set_value(Answer{ok, std::move(body)});
    });
    if (!handled) promise->set_value(Answer{false, "Command " + name + " not found"});
    return future;
}

inline Answer call(app::CommandTable& table, const std::string& name, app::CallPayload payload = nlohmann::json::object()) {
    return start_call(table, name, std::move(payload)).get();
}

}  // namespace quorvex::test
