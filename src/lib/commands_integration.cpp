// The desktop-integration commands of the table.

#include "common/text.hpp"
#include "lib/command_binding.hpp"
#include "records/json.hpp"

namespace quorvex::app {

void register_integration_commands(CommandRegistry& registry) {
    registry.add("get_initial_file", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     // On the first call this answers with the launch path as a JSON string,
                     // invalid UTF-8 replaced. Later calls, or a start without a file, answer with
                     // JSON null.
                     const auto file = ctx.states.integration.take_initial_file();
                     if (!file) return std::string("null");
                     return records::json_string_literal(to_lossy_utf8(file->string()));
                 }));
}

}  // namespace quorvex::app
