/*
 * Runs named commands on a thread pool. Each call looks up the handler, counts it as running, and
 * posts it to a worker. The worker builds a context over the shared states and the application
 * handle, turns any thrown exception into an error answer, and passes the answer to the responder.
 * The destructor waits for the running count to reach zero before joining the pool, so no posted
 * command outlives the states it uses.
 */
#include "lib/command_table.hpp"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include <asio/post.hpp>

#include "lib/command_table_runtime.hpp"

namespace quorvex::app {

std::size_t RuntimeCommandTable::default_worker_count() {
    // There are at least 16 workers. For example, 12 hardware threads give 24, and a reported 0
    // still gives 16.
    return std::max<std::size_t>(16, 2 * std::size_t{std::thread::hardware_concurrency()});
}

RuntimeCommandTable::RuntimeCommandTable(std::shared_ptr<AppHandle> app, std::optional<std::string> initial_file,
                                         std::size_t workers)
    : app_(std::move(app)),
      states_(initial_file ? std::optional<std::filesystem::path>(*initial_file) : std::nullopt),
      pool_(workers) {
    register_converter_commands(registry_);
    register_settings_commands(registry_);
    register_integration_commands(registry_);
    register_watch_commands(registry_);
}

RuntimeCommandTable::~RuntimeCommandTable() {
    drain();
    pool_.join();
}

bool RuntimeCommandTable::invoke_handler(const std::string& name, CallPayload payload, Responder responder) {
    const CommandHandler* handler = registry_.find(name);
    if (handler == nullptr) return false;
    {
        std::lock_guard lock(running_mutex_);
        // The count goes up before posting, so drain cannot see zero while a command is queued but
        // not yet started.
        ++running_;
    }
    asio::post(pool_, [this, handler, name, payload = std::move(payload), responder = std::move(responder)] {
        CommandContext context{states_, *app_, app_};
        CommandAnswer answer;
        try {
            answer = (*handler)(name, payload, context);
        } catch (const std::exception& e) {
            answer = std::unexpected(std::string(e.what()));
        } catch (...) {
            answer = std::unexpected(std::string("Unknown error"));
        }
        try {
            if (answer) responder(true, std::move(*answer));
            else responder(false, std::move(answer.error()));
        } catch (...) {
            // The responder belongs to the shell; its failure must not take the worker down.
        }
        // This is reached after both the handler and the responder, whether either returned or
        // threw, so every counted task is uncounted.
        task_done();
    });
    return true;
}

void RuntimeCommandTable::task_done() {
    std::lock_guard lock(running_mutex_);
    if (--running_ == 0) all_done_.notify_all();
}

void RuntimeCommandTable::drain() {
    std::unique_lock lock(running_mutex_);
    all_done_.wait(lock, [this] { return running_ == 0; });
}

std::unique_ptr<CommandTable> make_command_table(std::shared_ptr<AppHandle> app,
                                                 std::optional<std::string> initial_file) {
    return std::make_unique<RuntimeCommandTable>(std::move(app), std::move(initial_file));
}

}  // namespace quorvex::app
