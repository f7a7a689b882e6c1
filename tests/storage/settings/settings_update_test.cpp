// The settings window's change command through the command table: only the
// changed keys are written, the rest of the stored record (above all the
// custom presets and macros) stays as the file holds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/capturing_app.hpp"
#include "app/command_table.hpp"
#include "records/json.hpp"
#include "storage/settings/settings_commands.hpp"
#include "storage/settings/settings_test_env.hpp"

namespace quorvex::settings {
namespace {

using nlohmann::json;
using test::call;

// SetUp stores a record with a non-default output folder and theme, one preset and one macro. Each
// change can then be checked against the fields it must leave alone.
class SettingsUpdateTest : public test::SettingsTestEnv {
protected:
    void SetUp() override {
        SettingsTestEnv::SetUp();
        records::AppSettings stored;
        stored.defaultOutputDir = "/old";
        stored.theme = records::Theme::Light;
        stored.customPresets.push_back({"Mine", "custom", {}, false});
        stored.customMacros.push_back(test::custom_macro("Shrink", records::OutputFormat::Webp, "_s"));
        ASSERT_TRUE(save_settings(stored));
        stored_ = stored;
    }

    // Wraps the changes under the "changes" key and sends them through the command table, the same
    // path the page's call takes.
    test::Answer change(const json& changes) { return call(*table_, "update_settings", json{{"changes", changes}}); }

    records::AppSettings stored_;
    std::shared_ptr<test::CapturingApp> app_ = std::make_shared<test::CapturingApp>();
    std::unique_ptr<app::CommandTable> table_ = app::make_command_table(app_, std::nullopt);
};

TEST_F(SettingsUpdateTest, WritesOnlyTheChangedKeys) {
    struct Case {
        json changes;
        void (*expect)(records::AppSettings&);
    };
    // Each expect function applies to a copy of stored_ exactly the edits its change should make.
    // The whole loaded record is then compared, so any other field that changed fails the case.
    const Case cases[] = {
        {{{"playSoundOnComplete", true}}, [](records::AppSettings& s) { s.playSoundOnComplete = true; }},
        {{{"defaultOutputDir", "/new"}, {"theme", "dark"}},
         [](records::AppSettings& s) {
             s.defaultOutputDir = "/new";
             s.theme = records::Theme::Dark;
         }},
        // A key given without a value (the CLEAR button) stores its default.
        {{{"defaultOutputDir", nullptr}}, [](records::AppSettings& s) { s.defaultOutputDir.reset(); }},
        // Keys the record does not know are ignored, as by save_settings.
        {{{"volume", 11}}, [](records::AppSettings&) {}},
    };
    for (const auto& c : cases) {
        // Rewrites the stored record before each case, so one case's change does not carry into
        // the next.
        ASSERT_TRUE(save_settings(stored_));
        const auto answer = change(c.changes);
        ASSERT_TRUE(answer.ok) << c.changes << ": " << answer.body;
        // A successful update answers with a JSON null body.
        EXPECT_EQ(answer.body, "null");
        records::AppSettings expected = stored_;
        c.expect(expected);
        EXPECT_EQ(get_settings().value(), expected) << c.changes;
    }
}

TEST_F(SettingsUpdateTest, RefusedChangesLeaveTheFileAsItWas) {
    const std::string before = read_settings_file();
    struct Case {
        json changes;
        std::string error_start;
    };
    // Each case is refused while its arguments are decoded: an unknown enum name, a wrong value
    // type, null for the required preset list, or an array where an object is expected.
    const Case cases[] = {
        {{{"theme", "purple"}}, "invalid args `changes` for command `update_settings`: unknown variant `purple`"},
        {{{"showNotifications", "yes"}}, "invalid args `changes` for command `update_settings`: invalid type"},
        // The required list cannot be cleared by a change.
        {{{"customPresets", nullptr}}, "invalid args `changes` for command `update_settings`: missing field"},
        {json::array(), "invalid args `changes` for command `update_settings`: invalid type: array, expected an object"},
    };
    for (const auto& c : cases) {
        const auto answer = change(c.changes);
        EXPECT_FALSE(answer.ok) << c.changes;
        EXPECT_TRUE(answer.body.starts_with(c.error_start)) << c.changes << ": " << answer.body;
    }
    // A call with no arguments at all is refused for the missing changes key.
    EXPECT_EQ(call(*table_, "update_settings").body,
              "invalid args `changes` for command `update_settings`: command update_settings missing required key changes");
    EXPECT_EQ(read_settings_file(), before);

    // A file that cannot be parsed blocks the change too, and its bytes stay as they were.
    write_settings_file("{ broken");
    const auto broken = change({{"playSoundOnComplete", true}});
    EXPECT_EQ(broken.body, "Failed to parse settings file");
    EXPECT_EQ(read_settings_file(), "{ broken");
}

}  // namespace
}  // namespace quorvex::settings
