// The settings, preset and macro commands of the table.

#include "app/command_binding.hpp"
#include "converter/commands/run_macro.hpp"
#include "records/json.hpp"
#include "storage/settings/settings_commands.hpp"
#include "storage/settings/settings_update.hpp"

namespace quorvex::app {

// The commands of the settings file run on the settings lane (they take its
// lock); run_macro converts after its read and stays on the shared workers.
void register_settings_commands(CommandRegistry& registry) {
    // The settings lane has a single thread, so these commands never overlap with one another,
    // including reads. A read therefore never runs in the middle of a save or an update.
    registry.add("get_settings", bind_command([](CommandContext&) {
                     return answer_with(settings::get_settings(), records::serialize_settings);
                 }),
                 Lane::Settings);
    // save_settings takes a full AppSettings record read from "settings". update_settings instead
    // takes a SettingsChanges value from "changes", read by its own reader in the settings
    // namespace.
    registry.add("save_settings", bind_command(
                                      [](CommandContext&, records::AppSettings value) {
                                          return answer_null(settings::save_settings(value));
                                      },
                                      arg("settings", &records::settings_from_json_value)),
                 Lane::Settings);
    registry.add("update_settings", bind_command(
                                        [](CommandContext&, settings::SettingsChanges changes) {
                                            return answer_null(settings::update_settings(changes));
                                        },
                                        arg("changes", &settings::settings_changes_from_json_value)),
                 Lane::Settings);
    // The preset and macro lists are serialized whole on success, with serialize_preset_list and
    // serialize_macro_list.
    registry.add("get_presets", bind_command([](CommandContext&) {
                     return answer_with(settings::get_presets(), records::serialize_preset_list);
                 }),
                 Lane::Settings);
    // A preset is read as a complete ConversionPreset record from "preset" before the body runs. A
    // bad argument therefore never reaches settings::save_preset.
    registry.add("save_preset", bind_command(
                                    [](CommandContext&, records::ConversionPreset preset) {
                                        return answer_null(settings::save_preset(preset));
                                    },
                                    arg("preset", &records::preset_from_json_value)),
                 Lane::Settings);
    // Presets and macros are deleted by name alone, given as a plain string.
    registry.add("delete_preset", bind_command(
                                      [](CommandContext&, std::string name) {
                                          return answer_null(settings::delete_preset(name));
                                      },
                                      arg("name", &records::string_from_json_value)),
                 Lane::Settings);
    registry.add("get_macros", bind_command([](CommandContext&) {
                     return answer_with(settings::get_macros(), records::serialize_macro_list);
                 }),
                 Lane::Settings);
    // save_macro and delete_macro mirror the preset pair, using "macro" and "name" as their
    // argument members.
    registry.add("save_macro", bind_command(
                                   [](CommandContext&, records::Macro macro) {
                                       return answer_null(settings::save_macro(macro));
                                   },
                                   arg("macro", &records::macro_from_json_value)),
                 Lane::Settings);
    registry.add("delete_macro", bind_command(
                                     [](CommandContext&, std::string name) {
                                         return answer_null(settings::delete_macro(name));
                                     },
                                     arg("name", &records::string_from_json_value)),
                 Lane::Settings);
    // run_macro takes "name" and "inputPath" in that order. It answers with
    // serialize_conversion_result, the same shape convert_image uses, so the page can handle both
    // answers alike.
    registry.add("run_macro", bind_command(
                                  [](CommandContext&, std::string name, std::string input_path) {
                                      return answer_with(converter::run_macro(name, input_path),
                                                         records::serialize_conversion_result);
                                  },
                                  arg("name", &records::string_from_json_value),
                                  arg("inputPath", &records::string_from_json_value)));
}

}  // namespace quorvex::app
