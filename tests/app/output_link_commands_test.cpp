// A file the program names itself in a folder (batch, multi-size, a macro, a
// generator's convert_image) is never written through a link someone left at
// that name: the item is refused and the link's target stays as it was. A
// path the user chose keeps following links.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/command_table_runtime.hpp"
#include "capturing_app.hpp"
#include "common/atomic_write.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::call;

// The four commands whose output file name the program picks itself inside a folder.
enum class Command { Batch, MultiSize, Macro, Generator };

const char* name_of(Command command) {
    switch (command) {
        case Command::Batch: return "batch";
        case Command::MultiSize: return "multi-size";
        case Command::Macro: return "macro";
        case Command::Generator: return "generator";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// The file each command names in its output folder for the input smile.png.
const char* output_name(Command command) {
    switch (command) {
        // Batch keeps the stem with the new extension. The others take the name run() gives them:
        // _s from the size entry, _m from the macro, and logo-16.png from the generator's path.
        case Command::Batch: return "smile.webp";
        case Command::MultiSize: return "smile_s.webp";
        case Command::Macro: return "smile_m.webp";
        case Command::Generator: return "logo-16.png";
    }
    return "";
}

class OutputLinkCommands : public test::ScratchDirTest {
protected:
    void SetUp() override {
        // Settings go to a folder under dir_, so the settings the commands read or save stay
        // there.
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_config_ = old;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        test::PngSpec spec;
        spec.width = 24;
        spec.height = 24;
        input_ = dir_ / "smile.png";
        test::write_file_bytes(input_, test::make_png(spec));
    }
    void TearDown() override {
        // Clears the write hook so it cannot outlive the test that set it.
        set_before_write_for_test(nullptr);
        if (old_config_) ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

    // Runs `command` into `out` as the page calls it; the item's error, or
    // nullopt when it was written.
    std::optional<std::string> run(Command command, const fs::path& out) {
        // WebP for every command except the generator, which matches the extensions output_name
        // expects.
        const json webp{{"format", "webp"}};
        switch (command) {
            case Command::Batch: {
                const auto answer = call(*table_, "convert_batch",
                                         json{{"request", {{"inputPaths", {input_.string()}},
                                                           {"outputDir", out.string()},
                                                           {"options", webp}}}});
                EXPECT_TRUE(answer.ok) << answer.body;
                const json failed = answer.json()["failed"];
                // An empty failed list means the single input was written.
                if (failed.empty()) return std::nullopt;
                EXPECT_EQ(failed[0]["path"], input_.string());
                return failed[0]["error"].get<std::string>();
            }
            case Command::MultiSize: {
                const auto answer = call(
                    *table_, "convert_multisize",
                    json{{"request", {{"inputPath", input_.string()}, {"outputDir", out.string()}, {"options", webp},
                                      {"sizes", json::array({{{"name", "small"}, {"suffix", "_s"}}})}}}});
                EXPECT_TRUE(answer.ok) << answer.body;
                const json failed = answer.json()["failed"];
                if (failed.empty()) return std::nullopt;
                // Multi-size failures are keyed by the size's name rather than by the input path.
                EXPECT_EQ(failed[0]["path"], "small");
                return failed[0]["error"].get<std::string>();
            }
            case Command::Macro: {
                const json macro{{"name", "Shared"}, {"description", ""}, {"options", webp},
                                 {"outputDir", out.string()}, {"filenameSuffix", "_m"}, {"isBuiltin", false}};
                // Saved anew on each call under one name, with this call's folder as its output.
                EXPECT_TRUE(call(*table_, "save_macro", json{{"macro", macro}}).ok);
                const auto answer = call(*table_, "run_macro", json{{"name", "Shared"}, {"inputPath", input_.string()}});
                // Macro and generator runs report a refusal as the whole call's error body rather
                // than as a failed list.
                return answer.ok ? std::nullopt : std::optional(answer.body);
            }
            case Command::Generator: {
                // As the web-asset view sends a target.
                const json options{{"format", "png"}, {"resize", {{"type", "cover"}, {"width", 16}, {"height", 16}}}};
                const auto answer = call(*table_, "convert_image",
                                         json{{"inputPath", input_.string()},
                                              {"outputPath", out.string() + "/logo-16.png"},
                                              {"options", options},
                                              {"outputNamedByProgram", true}});
                return answer.ok ? std::nullopt : std::optional(answer.body);
            }
        }
        return std::nullopt;
    }

    std::shared_ptr<test::CapturingApp> app_ = std::make_shared<test::CapturingApp>();
    std::unique_ptr<CommandTable> table_ = make_command_table(app_, std::nullopt);
    fs::path input_;
    std::optional<std::string> old_config_;
};

TEST_F(OutputLinkCommands, ALinkAtAProgramNamedOutputIsRefusedAndItsTargetLeftAlone) {
    // Where the planted link points: to nothing, to a file in another folder, or to a file in the
    // output folder itself.
    enum class Leads { Nowhere, OutsideFile, InsideFile };
    const struct {
        const char* label;
        Leads leads;
    } links[] = {{"dangling", Leads::Nowhere}, {"to a file outside", Leads::OutsideFile},
                 {"to a file inside", Leads::InsideFile}};
    for (const Command command : {Command::Batch, Command::MultiSize, Command::Macro, Command::Generator}) {
        for (const auto& link : links) {
            SCOPED_TRACE(std::string(name_of(command)) + ", link " + link.label);
            // Each command and link kind gets a tree of its own, so no link or file from an
            // earlier round is in the way.
            const fs::path root = dir_ / name_of(command) / link.label;
            const fs::path out = root / "o";
            fs::create_directories(out);
            fs::create_directories(root / "elsewhere");
            fs::path target;
            switch (link.leads) {
                // This file is never created, so a refusal that still wrote through the link would
                // show up as the file existing.
                case Leads::Nowhere: target = root / "elsewhere" / "planted.webp"; break;
                case Leads::OutsideFile: target = root / "elsewhere" / "precious.webp"; break;
                case Leads::InsideFile: target = out / "inside.webp"; break;
            }
            if (link.leads != Leads::Nowhere) test::write_text(target, "precious");
            const fs::path planted = out / output_name(command);
            // A relative link, such as ../elsewhere/precious.webp seen from out, is resolved
            // against the link's own folder.
            fs::create_symlink(fs::relative(target, out), planted);

            // The refusal names the planted path exactly, and the link itself stays in place.
            EXPECT_EQ(run(command, out), "Output file is a link, refusing to write through it: " + planted.string());
            EXPECT_TRUE(fs::is_symlink(planted));
            if (link.leads == Leads::Nowhere) EXPECT_FALSE(fs::exists(target));
            else EXPECT_TRUE(test::read_file_text(target) == "precious") << "the link's target was changed";
        }
    }
}

// The refusal holds at the write itself: a link planted after the folder was
// checked, just before the file is written, is not written through either.
TEST_F(OutputLinkCommands, ALinkPlantedJustBeforeTheWriteIsNotWrittenThrough) {
    for (const Command command : {Command::Batch, Command::MultiSize, Command::Macro, Command::Generator}) {
        SCOPED_TRACE(name_of(command));
        const fs::path out = dir_ / name_of(command) / "o";
        const fs::path precious = dir_ / name_of(command) / "precious.webp";
        fs::create_directories(out);
        test::write_text(precious, "precious");
        const fs::path planted = out / output_name(command);
        // The hook gets each path just before it is written. The link appears only for the planted
        // name, after any earlier check found that name free.
        set_before_write_for_test([&](const fs::path& target) {
            if (target == planted) fs::create_symlink(precious, planted);
        });
        // Only some error is required here, not the message from the earlier test.
        EXPECT_TRUE(run(command, out).has_value());
        // Reset inside the loop, because the hook refers to this round's planted and precious.
        set_before_write_for_test(nullptr);
        EXPECT_TRUE(fs::is_symlink(planted));
        EXPECT_TRUE(test::read_file_text(precious) == "precious") << "the link's target was changed";
    }
}

// A path chosen in the save dialog is the user's own: a link there is
// followed, as before.
TEST_F(OutputLinkCommands, APathTheUserChoseIsStillWrittenThroughItsLink) {
    const fs::path chosen = dir_ / "chosen.png";
    const fs::path real = dir_ / "real.png";
    test::write_text(real, "old");
    // chosen is a link to real, as a save dialog could return.
    fs::create_symlink(real, chosen);
    // No outputNamedByProgram flag, so the path counts as the user's.
    const auto answer = call(*table_, "convert_image",
                             json{{"inputPath", input_.string()}, {"outputPath", chosen.string()},
                                  {"options", {{"format", "png"}}}});
    ASSERT_TRUE(answer.ok) << answer.body;
    EXPECT_TRUE(fs::is_symlink(chosen));
    // A PNG starts with one signature byte and then the letters PNG, so real now holds the new
    // file written through the link.
    EXPECT_EQ(test::read_file_text(real).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace quorvex::app
