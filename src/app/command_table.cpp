/*
 * Runs page calls as tasks on asio thread pools. invoke_handler looks the name up among plain
 * handlers, then async ones, counts the call as running and posts it either to the one-thread
 * settings lane or to the shared pool. A plain body answers through respond when it returns, while
 * an async body gets a callback that answers at most once by posting respond back to the pool. The
 * running count rises before posting and falls through TaskDone, so drain() returns only once
 * every accepted call has answered, and the destructor drains before joining both pools.
 */
#include "app/command_table.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <thread>
#include <utility>

#include <asio/post.hpp>

#include "app/command_table_runtime.hpp"

namespace quorvex::app {

std::size_t RuntimeCommandTable::default_worker_count() {
    // With 4 hardware threads this gives max(16, 8) = 16, and with 12 it gives 24. When
    // hardware_concurrency reports 0, the pool has 16 workers.
    return std::max<std::size_t>(16, 2 * std::size_t{std::thread::hardware_concurrency()});
}

RuntimeCommandTable::RuntimeCommandTable(std::shared_ptr<AppHandle> app, std::optional<std::string> initial_file,
                                         std::size_t workers)
    : app_(std::move(app)),
      states_(initial_file ? std::optional<std::filesystem::path>(*initial_file) : std::nullopt),
      pool_(workers) {
    // All commands are registered here, before the table is handed out, so registry_ is complete
    // by the time the first call arrives.
    register_converter_commands(registry_);
    register_settings_commands(registry_);
    register_integration_commands(registry_);
    register_watch_commands(registry_);
}

RuntimeCommandTable::~RuntimeCommandTable() {
    // Draining first makes sure every counted task has answered before the lane and the pool stop
    // taking work.
    drain();
    settings_lane_.join();
    pool_.join();
}

namespace {

// An exception that left a body, as the error answer of its command. Making
// the text may itself run out of memory: the answer is then empty, but it
// still goes out.
CommandAnswer exception_answer(std::exception_ptr thrown) noexcept {
    // The outer try catches anything thrown while the error text is being built, such as bad_alloc
    // from std::string, so this function keeps its noexcept promise.
    try {
        try {
            std::rethrow_exception(std::move(thrown));
        } catch (const std::bad_alloc&) {
            return std::unexpected(std::string(kCommandOutOfMemory));
        } catch (const std::exception& e) {
            return std::unexpected(std::string(e.what()));
        } catch (...) {
            return std::unexpected(std::string("Unknown error"));
        }
    } catch (...) {
        return std::unexpected(std::string());
    }
}

}  // namespace

bool RuntimeCommandTable::invoke_handler(const std::string& name, CallPayload payload, Responder responder) {
    const CommandHandler* handler = registry_.find(name);
    // A name found among the plain handlers is never looked up as async, so the plain handler wins
    // when both are registered.
    const AsyncCommandHandler* async_handler = handler == nullptr ? registry_.find_async(name) : nullptr;
    if (handler == nullptr && async_handler == nullptr) return false;
    {
        std::lock_guard lock(running_mutex_);
        // The count is raised before posting, so a drain() that starts right after this call
        // already waits for the task.
        ++running_;
    }
    auto task = [this, handler, async_handler, name, payload = std::move(payload),
                 responder = std::move(responder)]() mutable {
        CommandContext context{states_, *app_, app_};
        // An async task does not count itself done here. The count falls only when its answer
        // callback has run, so drain() keeps waiting until the async body answers.
        if (async_handler != nullptr) {
            start_async(*async_handler, name, payload, context, std::move(responder));
            return;
        }
        // Counted done on every way out, so that drain() never waits for a lost task.
        const TaskDone done(*this);
        CommandAnswer answer;
        try {
            answer = (*handler)(name, payload, context);
        } catch (...) {
            answer = exception_answer(std::current_exception());
        }
        respond(responder, std::move(answer));
    };
    // Only plain handlers go to the settings lane; an async handler always starts on the pool.
    if (handler != nullptr && registry_.lane_of(name) == Lane::Settings) asio::post(settings_lane_, std::move(task));
    else asio::post(pool_, std::move(task));
    return true;
}

void RuntimeCommandTable::start_async(const AsyncCommandHandler& handler, const std::string& name,
                                      const CallPayload& payload, CommandContext& context, Responder responder) {
    // The work may answer from any thread; the answer goes back onto the runtime.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    AnswerCallback answer = [this, answered, responder = std::move(responder)](CommandAnswer result) {
        // exchange lets the first answer through. Later answers are dropped and do not touch the
        // running count, so it falls exactly once.
        if (answered->exchange(true)) return;
        asio::post(pool_, [this, responder, result = std::move(result)]() mutable {
            const TaskDone done(*this);
            respond(responder, std::move(result));
        });
    };
    try {
        handler(name, payload, context, answer);
    } catch (...) {
        // If the handler throws after it has already answered, this second answer is dropped by
        // the exchange.
        answer(exception_answer(std::current_exception()));
    }
}

void RuntimeCommandTable::respond(const Responder& responder, CommandAnswer answer) {
    try {
        if (answer) responder(true, std::move(*answer));
        else responder(false, std::move(answer.error()));
    } catch (...) {
        // The responder belongs to the shell; its failure must not take the worker down.
    }
}

void RuntimeCommandTable::task_done() {
    std::lock_guard lock(running_mutex_);
    // Waiters are woken only when the last running task finishes.
    if (--running_ == 0) all_done_.notify_all();
}

void RuntimeCommandTable::drain() {
    std::unique_lock lock(running_mutex_);
    // The predicate returns at once when nothing is running, and it also guards against spurious
    // wake-ups.
    all_done_.wait(lock, [this] { return running_ == 0; });
}

std::unique_ptr<CommandTable> make_command_table(std::shared_ptr<AppHandle> app,
                                                 std::optional<std::string> initial_file) {
    // The table always gets default_worker_count() workers through this factory.
    return std::make_unique<RuntimeCommandTable>(std::move(app), std::move(initial_file));
}

}  // namespace quorvex::app
