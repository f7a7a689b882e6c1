#pragma once
// Typed command registration: a command is its name, the page keys it reads
// (each with its JSON reader, read in order) and a body that gets the read
// values. The argument errors are the page-visible texts of the table.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "app/app_handle.hpp"
#include "app/command_call.hpp"
#include "app/command_call_json.hpp"
#include "app/managed_states.hpp"

namespace quorvex::app {

// A command's answer: compact JSON on success, the error text on failure.
using CommandAnswer = std::expected<std::string, std::string>;

// What the shell supplies besides the page's keys.
struct CommandContext {
    ManagedStates& states;
    AppHandle& app;
    // A share of `app` for work that outlives the command (a watch's worker).
    std::shared_ptr<AppHandle> app_owner;
};

using CommandHandler =
    std::function<CommandAnswer(const std::string& command, const CallPayload& payload, CommandContext& context)>;

// Answers a call later, exactly once, from any thread.
using AnswerCallback = std::function<void(CommandAnswer)>;
// A command that waits (on the network) without holding a runtime worker: it
// starts its work and returns; the work answers through the callback. The
// context is valid only until the handler returns.
using AsyncCommandHandler = std::function<void(const std::string& command, const CallPayload& payload,
                                               CommandContext& context, AnswerCallback answer)>;

// "Command {name} not found": the shell's text when invoke_handler answers false.
std::string command_not_found_message(const std::string& name);
// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_message(const std::string& command, const std::string& key, const std::string& reason);
std::string missing_key_reason(const std::string& command, const std::string& key);
std::string bytes_payload_reason(const std::string& command, const std::string& key);

template <class T>
using ArgReader = std::expected<T, std::string> (*)(const nlohmann::json&);

template <class T>
struct ArgKey {
    const char* key;
    ArgReader<T> read;
    std::optional<T> when_absent{};  // set: the page may leave the key out
};

template <class T>
ArgKey<T> arg(const char* key, ArgReader<T> read) {
    return ArgKey<T>{key, read};
}

// A key the page may leave out; the body then gets `when_absent`.
template <class T>
ArgKey<T> optional_arg(const char* key, ArgReader<T> read, T when_absent) {
    return ArgKey<T>{key, read, std::move(when_absent)};
}

// Reads one page key of the call; the argument error text on failure.
template <class T>
std::expected<T, std::string> read_argument(const std::string& command, const CallPayload& payload,
                                            const ArgKey<T>& key) {
    if (!std::holds_alternative<nlohmann::json>(payload))
        return std::unexpected(invalid_args_message(command, key.key, bytes_payload_reason(command, key.key)));
    const nlohmann::json& object = std::get<nlohmann::json>(payload);
    const auto found = object.is_object() ? object.find(key.key) : object.end();
    if (found == object.end()) {
        if (key.when_absent) return *key.when_absent;
        return std::unexpected(invalid_args_message(command, key.key, missing_key_reason(command, key.key)));
    }
    if (is_too_deep_argument(*found)) return std::unexpected(invalid_args_message(command, key.key, too_deep_reason()));
    auto value = key.read(*found);
    if (!value) return std::unexpected(invalid_args_message(command, key.key, value.error()));
    return std::move(*value);
}

// A handler that reads `keys` in order (the first failure answers its
// argument error and the body does not run), then calls
// body(context, values...).
template <class Body, class... T>
CommandHandler bind_command(Body body, ArgKey<T>... keys) {
    return [body = std::move(body), keys = std::make_tuple(keys...)](
               const std::string& command, const CallPayload& payload, CommandContext& context) -> CommandAnswer {
        std::tuple<std::optional<T>...> values;
        std::string error;
        const bool all_read = [&]<std::size_t... I>(std::index_sequence<I...>) {
            const auto read_one = [&](auto& slot, const auto& key) {
                auto value = read_argument(command, payload, key);
                if (!value) {
                    error = std::move(value.error());
                    return false;
                }
                slot.emplace(std::move(*value));
                return true;
            };
            (void)read_one;  // unused by commands without keys
            return (read_one(std::get<I>(values), std::get<I>(keys)) && ...);
        }(std::index_sequence_for<T...>{});
        if (!all_read) return std::unexpected(std::move(error));
        return std::apply([&](auto&... slot) { return body(context, std::move(*slot)...); }, values);
    };
}

// An asynchronous command without page keys: body(context, answer).
template <class Body>
AsyncCommandHandler bind_async_command(Body body) {
    return [body = std::move(body)](const std::string&, const CallPayload&, CommandContext& context,
                                    AnswerCallback answer) { body(context, std::move(answer)); };
}

// The answer of a body's result, written by `write`; a failure answers its outermost message.
template <class T, class Write>
CommandAnswer answer_with(Result<T> result, Write write) {
    if (!result) return std::unexpected(result.error().outermost());
    return write(*result);
}
// JSON null on success.
CommandAnswer answer_null(const Status& status);

// Where a command's body runs: on the runtime's shared workers, or on the
// settings lane, one at a time on a thread of its own. The settings commands
// may wait (a bounded time) for a lock another process holds; on their own
// lane their waiting never takes a worker from the other commands.
enum class Lane : std::uint8_t { Shared, Settings };

class CommandRegistry {
public:
    void add(std::string name, CommandHandler handler, Lane lane = Lane::Shared) {
        handlers_.insert_or_assign(std::move(name), Entry{std::move(handler), lane});
    }
    // Exact, case-sensitive match.
    const CommandHandler* find(const std::string& name) const {
        const auto it = handlers_.find(name);
        return it == handlers_.end() ? nullptr : &it->second.handler;
    }
    Lane lane_of(const std::string& name) const {
        const auto it = handlers_.find(name);
        return it == handlers_.end() ? Lane::Shared : it->second.lane;
    }
    void add_async(std::string name, AsyncCommandHandler handler) {
        async_handlers_.insert_or_assign(std::move(name), std::move(handler));
    }
    const AsyncCommandHandler* find_async(const std::string& name) const {
        const auto it = async_handlers_.find(name);
        return it == async_handlers_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return handlers_.size() + async_handlers_.size(); }

private:
    struct Entry {
        CommandHandler handler;
        Lane lane;
    };
    std::unordered_map<std::string, Entry> handlers_;
    std::unordered_map<std::string, AsyncCommandHandler> async_handlers_;
};

// Registration of each area's commands (commands_*.cpp).
void register_converter_commands(CommandRegistry& registry);
void register_settings_commands(CommandRegistry& registry);
void register_integration_commands(CommandRegistry& registry);
void register_watch_commands(CommandRegistry& registry);

}  // namespace quorvex::app
