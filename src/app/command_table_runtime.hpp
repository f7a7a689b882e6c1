#pragma once
// The command table over a thread pool: each handled call becomes one task.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <asio/thread_pool.hpp>

#include "app/command_binding.hpp"
#include "app/command_table.hpp"
#include "app/managed_states.hpp"

namespace quorvex::app {

// The answer of a command whose body ran out of memory (one that lets
// std::bad_alloc escape; the conversions answer their own message).
inline constexpr const char* kCommandOutOfMemory = "Not enough memory to complete this command";

class RuntimeCommandTable final : public CommandTable {
public:
    // Bodies block on file and image work, so the pool has more threads than cores.
    static std::size_t default_worker_count();

    RuntimeCommandTable(std::shared_ptr<AppHandle> app, std::optional<std::string> initial_file,
                        std::size_t workers = default_worker_count());
    ~RuntimeCommandTable() override;

    bool invoke_handler(const std::string& name, CallPayload payload, Responder responder) override;
    void drain() override;

    ManagedStates& states() { return states_; }
    CommandRegistry& registry() { return registry_; }

private:
    void start_async(const AsyncCommandHandler& handler, const std::string& name, const CallPayload& payload,
                     CommandContext& context, Responder responder);
    static void respond(const Responder& responder, CommandAnswer answer);
    void task_done();

    // Counts a task done when it goes out of scope, however the task ends.
    class TaskDone {
    public:
        explicit TaskDone(RuntimeCommandTable& table) : table_(table) {}
        ~TaskDone() { table_.task_done(); }
        TaskDone(const TaskDone&) = delete;
        TaskDone& operator=(const TaskDone&) = delete;

    private:
        RuntimeCommandTable& table_;
    };

    std::shared_ptr<AppHandle> app_;
    ManagedStates states_;
    CommandRegistry registry_;
    std::mutex running_mutex_;
    std::condition_variable all_done_;
    std::size_t running_ = 0;
    // Last: their threads stop before the rest goes away.
    asio::thread_pool pool_;
    asio::thread_pool settings_lane_{1};  // Lane::Settings commands, one at a time
};

}  // namespace quorvex::app
