// The conversion commands of the table.

#include "converter/commands/convert_batch.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/commands/convert_multisize.hpp"
#include "converter/commands/image_info.hpp"
#include "converter/commands/session_commands.hpp"
#include "app/command_binding.hpp"
#include "records/json.hpp"

namespace quorvex::app {

// None of these commands passes Lane::Settings, so every one runs on the shared pool. Each arg
// entry reads a named member of the call's arguments and lines up, in order, with a body parameter
// after the context.
void register_converter_commands(CommandRegistry& registry) {
    using records::ConversionOptions;
    namespace cv = converter;

    // The page says when it named the file itself in a folder the user chose
    // (outputNamedByProgram); a path from the save dialog is the user's own.
    registry.add("convert_image",
                 bind_command(
                     [](CommandContext& ctx, std::string input, std::string output, ConversionOptions options,
                        bool named_by_program) {
                         // When the page leaves out outputNamedByProgram, it reads as false, and
                         // the output counts as named by the user.
                         const auto naming = named_by_program ? cv::OutputNaming::ByProgram : cv::OutputNaming::ByUser;
                         // Every conversion command works on the same ctx.states.converter, since
                         // each task's context refers to the table's single states_. This is how
                         // cancel_conversion and get_conversion_progress reach a conversion that
                         // is running.
                         return answer_with(cv::convert_image(ctx.states.converter, input, output, options, naming),
                                            records::serialize_conversion_result);
                     },
                     arg("inputPath", &records::string_from_json_value), arg("outputPath", &records::string_from_json_value),
                     arg("options", &records::options_from_json_value),
                     optional_arg("outputNamedByProgram", &records::bool_from_json_value, false)));

    registry.add("convert_batch", bind_command(
                                      [](CommandContext& ctx, records::BatchConversionRequest request) {
                                          // The batch also receives ctx.app. It answers with
                                          // serialize_batch_result, as convert_multisize does, so
                                          // the page reads the same shape from both.
                                          return answer_with(cv::convert_batch(ctx.states.converter, ctx.app, request),
                                                             records::serialize_batch_result);
                                      },
                                      arg("request", &records::batch_request_from_json_value)));

    registry.add("convert_multisize",
                 bind_command(
                     [](CommandContext& ctx, records::MultiSizeRequest request) {
                         return answer_with(cv::convert_multisize(ctx.states.converter, ctx.app, request),
                                            records::serialize_batch_result);
                     },
                     arg("request", &records::multisize_request_from_json_value)));

    registry.add("get_image_info", bind_command(
                                       [](CommandContext&, std::string path) {
                                           // get_image_info and estimate_size use no shared state,
                                           // only their arguments.
                                           return answer_with(cv::get_image_info(path), cv::serialize_image_info);
                                       },
                                       arg("path", &records::string_from_json_value)));

    registry.add("estimate_size",
                 bind_command(
                     [](CommandContext&, std::string path, ConversionOptions options) {
                         return answer_with(cv::estimate_size(path, options), cv::serialize_size_estimate);
                     },
                     arg("path", &records::string_from_json_value), arg("options", &records::options_from_json_value)));

    registry.add("cancel_conversion", bind_command([](CommandContext& ctx) {
                     // Because the pool has many workers, this call can run on one thread while
                     // the conversion it targets holds another.
                     return answer_null(cv::cancel_conversion(ctx.states.converter));
                 }));

    registry.add("get_conversion_progress", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     const auto progress = cv::get_conversion_progress(ctx.states.converter);
                     // When there is no progress to report, the answer is the JSON literal null
                     // rather than an error.
                     return progress ? records::serialize_progress(*progress) : std::string("null");
                 }));

    registry.add("get_session_stats", bind_command([](CommandContext& ctx) -> CommandAnswer {
                     // This command takes no arguments, and the stats are read from the shared
                     // converter state.
                     return cv::serialize_session_stats(ctx.states.converter.session_stats());
                 }));

    registry.add("open_path", bind_command(
                                  [](CommandContext& ctx, std::string path) {
                                      // open_path works through ctx.app rather than through the
                                      // converter state.
                                      return answer_null(cv::open_path(ctx.app, path));
                                  },
                                  arg("path", &records::string_from_json_value)));
}

}  // namespace quorvex::app
