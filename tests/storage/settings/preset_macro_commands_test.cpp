/*
 * Tests the settings commands that list, save and delete custom presets and macros in the settings
 * file that SettingsTestEnv provides. Listings begin with the built-in entries in a fixed order,
 * followed by the file's custom entries in stored order. Saving replaces every entry of exactly
 * the same name and appends the new one, and deleting removes all custom entries of that exact
 * name while leaving built-ins alone. Listing without a file creates none, but a delete writes the
 * defaults. The last two tests save from threads and from forked processes at once and count that
 * every save was kept.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "records/json.hpp"
#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/settings_commands.hpp"
#include "storage/settings/settings_test_env.hpp"

namespace quorvex::settings {
namespace {

namespace fs = std::filesystem;
using PresetMacroTest = test::SettingsTestEnv;

// Built-in names in the order the listings must return them; with seven presets, the first custom
// preset sits at index 7.
const std::vector<std::string> BUILTIN_PRESET_NAMES = {"Web Optimized",  "High Quality", "Maximum Compression",
                                                       "WebP Compatible", "PNG Lossless", "JPEG Universal",
                                                       "Social Media"};
const std::vector<std::string> BUILTIN_MACRO_NAMES = {"Web 1920", "Thumbnail 400", "Lossless PNG"};

// Builds a preset with default options. Tests tell entries apart only by name and description.
records::ConversionPreset preset(std::string name, std::string description = "d") {
    records::ConversionPreset preset;
    preset.name = std::move(name);
    preset.description = std::move(description);
    return preset;
}

records::Macro macro(std::string name, std::string description = "d") {
    records::Macro macro;
    macro.name = std::move(name);
    macro.description = std::move(description);
    return macro;
}

template <class Entry>
std::vector<std::string> names_of(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

// The expected listing: every built-in name first, then the custom names in the given order.
std::vector<std::string> with_builtins(const std::vector<std::string>& builtins, std::vector<std::string> custom) {
    std::vector<std::string> names = builtins;
    names.insert(names.end(), custom.begin(), custom.end());
    return names;
}

TEST_F(PresetMacroTest, WithoutAFileOnlyBuiltinsAreListed) {
    const auto presets = get_presets().value();
    const auto macros = get_macros().value();
    EXPECT_EQ(names_of(presets), BUILTIN_PRESET_NAMES);
    EXPECT_EQ(names_of(macros), BUILTIN_MACRO_NAMES);
    for (const auto& entry : presets) EXPECT_TRUE(entry.isBuiltin) << entry.name;
    for (const auto& entry : macros) {
        EXPECT_TRUE(entry.isBuiltin) << entry.name;
        EXPECT_FALSE(entry.outputDir.has_value()) << entry.name;
    }
    // Listing reads the built-ins without creating the settings file.
    EXPECT_FALSE(fs::exists(settings_path()));
}

TEST_F(PresetMacroTest, DeleteWithoutAFileWritesTheDefaults) {
    ASSERT_TRUE(delete_preset("anything").has_value());
    // With no file, a delete that matches nothing still writes the file. The file holds exactly
    // the pretty form of default settings, so the stored format is the pretty writer's.
    EXPECT_EQ(read_settings_file(), records::serialize_settings_pretty(records::AppSettings{}));
}

TEST_F(PresetMacroTest, BuiltinValuesThatThePageShows) {
    // Index 6 is "Social Media" in the built-in preset order.
    const std::string social = records::serialize_preset_list({BUILTIN_PRESETS[6]});
    EXPECT_EQ(social,
              R"([{"name":"Social Media","description":"Optimized for social media platforms","options":{)"
              R"("format":"avif","quality":80,"speed":6,"lossless":false,"chromaSubsampling":"Yuv420",)"
              R"("stripMetadata":true,"resize":{"type":"fitWithin","max_width":1080,"max_height":1080},)"
              R"("resizeAlgorithm":"lanczos","lockAspectRatio":true,"preventUpscale":true},"isBuiltin":true}])");

    const std::string thumbnail = records::serialize_macro_list({BUILTIN_MACROS[1]});
    EXPECT_EQ(thumbnail,
              R"([{"name":"Thumbnail 400","description":"Resize to 400px wide, WebP q=75, suffix _thumb",)"
              R"("options":{"format":"webp","quality":75,"speed":4,"lossless":false,"chromaSubsampling":"Yuv420",)"
              R"("stripMetadata":true,"resize":{"type":"width","width":400},"resizeAlgorithm":"lanczos",)"
              R"("lockAspectRatio":true,"preventUpscale":true},"outputDir":null,"filenameSuffix":"_thumb",)"
              R"("isBuiltin":true}])");

    struct Expected {
        const records::Macro& macro;
        const char* suffix;
        records::OutputFormat format;
        std::uint8_t quality;
        bool lossless;
        bool strip;
    };
    for (const Expected& expected : {Expected{BUILTIN_MACROS[0], "_web", records::OutputFormat::Avif, 80, false, true},
                                     Expected{BUILTIN_MACROS[2], "_lossless", records::OutputFormat::Png, 100, true,
                                              false}}) {
        EXPECT_EQ(expected.macro.filenameSuffix, expected.suffix);
        EXPECT_EQ(expected.macro.options.format, expected.format);
        EXPECT_EQ(expected.macro.options.quality, expected.quality);
        EXPECT_EQ(expected.macro.options.lossless, expected.lossless);
        EXPECT_EQ(expected.macro.options.stripMetadata, expected.strip);
    }
    // "Web 1920" bounds both sides to 1920, so a tall image is limited by its height too.
    EXPECT_EQ(BUILTIN_MACROS[0].options.resize, records::ResizeMode::fit_within(1920, 1920));
}

// Saving "A" again removes the first "A" and appends the new one. "A" therefore ends after "B" and
// carries the new description.
TEST_F(PresetMacroTest, SavingAnExistingNameReplacesAndMovesToTheEnd) {
    ASSERT_TRUE(save_preset(preset("A", "first")).has_value());
    ASSERT_TRUE(save_preset(preset("B")).has_value());
    ASSERT_TRUE(save_preset(preset("A", "second")).has_value());
    auto presets = get_presets().value();
    EXPECT_EQ(names_of(presets), with_builtins(BUILTIN_PRESET_NAMES, {"B", "A"}));
    EXPECT_EQ(presets.back().description, "second");

    ASSERT_TRUE(save_macro(macro("A", "first")).has_value());
    ASSERT_TRUE(save_macro(macro("B")).has_value());
    ASSERT_TRUE(save_macro(macro("A", "second")).has_value());
    auto macros = get_macros().value();
    EXPECT_EQ(names_of(macros), with_builtins(BUILTIN_MACRO_NAMES, {"B", "A"}));
    EXPECT_EQ(macros.back().description, "second");
}

// Names match exactly, with case and trailing spaces counted, so these three are distinct custom
// entries. A custom entry may reuse a built-in name and is listed after the built-ins.
TEST_F(PresetMacroTest, CustomEntryWithABuiltinNameSitsAfterTheBuiltins) {
    ASSERT_TRUE(save_preset(preset("Web Optimized", "mine")).has_value());
    ASSERT_TRUE(save_preset(preset("web optimized")).has_value());
    ASSERT_TRUE(save_preset(preset("Web Optimized ")).has_value());
    auto presets = get_presets().value();
    EXPECT_EQ(names_of(presets),
              with_builtins(BUILTIN_PRESET_NAMES, {"Web Optimized", "web optimized", "Web Optimized "}));
    EXPECT_EQ(presets[7].description, "mine");

    // Only the custom "Web Optimized" is removed; the built-in of that name stays listed.
    ASSERT_TRUE(delete_preset("Web Optimized").has_value());
    EXPECT_EQ(names_of(get_presets().value()),
              with_builtins(BUILTIN_PRESET_NAMES, {"web optimized", "Web Optimized "}));
}

TEST_F(PresetMacroTest, DuplicateNamesInTheFileAreAllListedAndAllRemoved) {
    records::AppSettings settings;
    settings.customMacros = {macro("Twin", "one"), macro("Other"), macro("Twin", "two")};
    settings.customPresets = {preset("Twin", "one"), preset("Twin", "two")};
    // Duplicates are written straight into the file, since a save would have merged them.
    write_settings_file(records::serialize_settings_pretty(settings));

    EXPECT_EQ(names_of(get_macros().value()), with_builtins(BUILTIN_MACRO_NAMES, {"Twin", "Other", "Twin"}));
    ASSERT_TRUE(delete_macro("Twin").has_value());
    EXPECT_EQ(names_of(get_macros().value()), with_builtins(BUILTIN_MACRO_NAMES, {"Other"}));

    // Saving over a duplicated name replaces both stored "Twin" entries with the single new one.
    ASSERT_TRUE(save_preset(preset("Twin", "three")).has_value());
    auto presets = get_presets().value();
    EXPECT_EQ(names_of(presets), with_builtins(BUILTIN_PRESET_NAMES, {"Twin"}));
    EXPECT_EQ(presets.back().description, "three");
}

TEST_F(PresetMacroTest, DeletingAnUnknownOrBuiltinNameChangesNothing) {
    ASSERT_TRUE(save_macro(macro("Mine")).has_value());
    // Deleting a built-in or unknown name still succeeds but changes nothing. "mine" does not
    // match "Mine", since matching is case-sensitive.
    ASSERT_TRUE(delete_macro("Web 1920").has_value());
    ASSERT_TRUE(delete_preset("Social Media").has_value());
    ASSERT_TRUE(delete_macro("mine").has_value());
    EXPECT_EQ(names_of(get_macros().value()), with_builtins(BUILTIN_MACRO_NAMES, {"Mine"}));
    EXPECT_EQ(names_of(get_presets().value()), BUILTIN_PRESET_NAMES);
}

TEST_F(PresetMacroTest, BuiltinFlagIsKeptForPresetsAndClearedForMacros) {
    auto flagged_preset = preset("P");
    flagged_preset.isBuiltin = true;
    auto flagged_macro = macro("M");
    flagged_macro.isBuiltin = true;
    ASSERT_TRUE(save_preset(flagged_preset).has_value());
    ASSERT_TRUE(save_macro(flagged_macro).has_value());
    // save_preset stores the flag it is given, while save_macro stores false. get_settings shows
    // the stored value, not just the listing.
    EXPECT_TRUE(get_presets().value().back().isBuiltin);
    EXPECT_FALSE(get_macros().value().back().isBuiltin);
    EXPECT_FALSE(get_settings().value().customMacros.back().isBuiltin);
}

TEST_F(PresetMacroTest, MacroReadWithoutOptionalKeysIsStoredWithTheirDefaults) {
    auto read = records::macro_from_json_value(nlohmann::json::parse(R"({"name":"M","description":"d","options":{}})"));
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(save_macro(*read).has_value());
    // The read macro lacked outputDir and filenameSuffix, so they hold unset and "". The file
    // still writes both keys explicitly, six spaces deep as members of a macro inside
    // customMacros.
    auto stored = get_settings().value().customMacros.at(0);
    EXPECT_FALSE(stored.outputDir.has_value());
    EXPECT_EQ(stored.filenameSuffix, "");
    EXPECT_NE(read_settings_file().find("\"outputDir\": null,\n      \"filenameSuffix\": \"\","), std::string::npos);
}

// Each change holds the settings locks from load to write, so concurrent
// changes never lose one another.
TEST_F(PresetMacroTest, ConcurrentSavesFromThreadsAllLand) {
    // Even-numbered threads save presets and odd ones save macros: two threads of 15 each gives 30
    // per list. A save lost to a race would leave fewer.
    constexpr int PER_THREAD = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                if (t % 2 == 0) EXPECT_TRUE(save_preset(preset(name)).has_value());
                else EXPECT_TRUE(save_macro(macro(name)).has_value());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    auto settings = get_settings().value();
    EXPECT_EQ(settings.customPresets.size(), 2u * PER_THREAD);
    EXPECT_EQ(settings.customMacros.size(), 2u * PER_THREAD);
}

TEST_F(PresetMacroTest, ConcurrentSavesFromProcessesAllLand) {
    constexpr int PROCESSES = 3;
    constexpr int PER_PROCESS = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < PROCESSES; ++p) {
        // Each child saves in the shared settings file; the parent only waits and counts.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < PER_PROCESS; ++i) {
                const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                // The call comes before "&& ok", so every save still runs after an earlier one
                // fails.
                ok = (i % 2 == 0 ? save_preset(preset(name)) : save_macro(macro(name))).has_value() && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child counts only if it exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto settings = get_settings().value();
    // Each process alternates presets and macros; 3 processes of 20 saves must leave 60 entries
    // across both lists.
    EXPECT_EQ(settings.customPresets.size() + settings.customMacros.size(),
              static_cast<std::size_t>(PROCESSES * PER_PROCESS));
}

}  // namespace
}  // namespace quorvex::settings
