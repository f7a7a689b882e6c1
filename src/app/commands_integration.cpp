// The desktop-integration commands of the table.

#include "common/text.hpp"
#include "integration/commands/shell_extension.hpp"
#include "integration/commands/update_check.hpp"
#include "app/command_binding.hpp"
#include "records/json.hpp"

namespace quorvex::app {

void register_integration_commands(CommandRegistry& registry) {
    registry.add("get_initial_file", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     const auto file = ctx.states.integration.take_initial_file();
                     if (!file) return std::string("null");
                     // The path text is first made lossy UTF-8, because a file name need not be
                     // valid UTF-8, and only then quoted as a JSON string. When there is no file,
                     // the answer is null.
                     return records::json_string_literal(to_lossy_utf8(file->string()));
                 }));
    registry.add("set_shell_extension", bind_command(
                                            [](CommandContext&, bool enabled) {
                                                return answer_null(integration::set_shell_extension(enabled));
                                            },
                                            arg("enabled", &records::bool_from_json_value)));
    registry.add("is_shell_extension_registered", bind_command([](CommandContext&) -> CommandAnswer {
                     // The answer is the bare JSON text true or false.
                     return std::string(integration::is_shell_extension_registered() ? "true" : "false");
                 }));
    // Registered with add_async, so the body returns as soon as the check has started. The answer
    // callback, moved into the check's completion, sends the result, and the call counts as
    // running until it does.
    registry.add_async("check_for_updates_now", bind_async_command([](CommandContext& ctx, AnswerCallback answer) {
                           integration::check_for_updates_now(
                               ctx.app.update_source(),
                               [answer = std::move(answer)](Result<integration::UpdateCheckResult> result) {
                                   answer(answer_with(std::move(result),
                                                      integration::serialize_update_check_result));
                               });
                       }));
}

}  // namespace quorvex::app
