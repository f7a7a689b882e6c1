// The folder-watch commands of the table.

#include <memory>
#include <string>
#include <utility>

#include "app/command_binding.hpp"
#include "records/json.hpp"
#include "watch/commands/watch_commands.hpp"

namespace quorvex::app {

void register_watch_commands(CommandRegistry& registry) {
    registry.add("start_watch_folder",
                 bind_command(
                     [](CommandContext& ctx, records::WatchConfig config) {
                         // The watch receives ctx.app_owner, the table's shared pointer to the
                         // app, where other commands pass the ctx.app reference. Its answer uses
                         // the same serializer as get_watch_status.
                         return answer_with(
                             watch::start_watch_folder(ctx.states.watch,
                                                       ctx.app_owner, config),
                             watch::serialize_watch_status);
                     },
                     arg("config", &records::watch_config_from_json_value)));

    registry.add("stop_watch_folder", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     // The answer is the bare JSON text true or false.
                     return watch::stop_watch_folder(ctx.states.watch) ? std::string("true") : std::string("false");
                 }));

    registry.add("get_watch_status", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     const auto status = watch::get_watch_status(ctx.states.watch);
                     // When no watch status exists, the answer is the JSON literal null.
                     return status ? watch::serialize_watch_status(*status) : std::string("null");
                 }));
}

}  // namespace quorvex::app
