/*
 * Tests macro_output_path, which builds a file path from a macro and an input path. The path is
 * the input's stem plus the macro's filename suffix plus the extension of its output format. It
 * goes in the macro's output folder when one is set, and otherwise beside the input. An input with
 * no usable file name yields an error whose outermost message repeats the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "storage/settings/builtin_entries.hpp"
#include "storage/settings/macro_output_path.hpp"
#include "storage/settings/settings_test_env.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::settings {
namespace {

namespace fs = std::filesystem;
using test::custom_macro;

TEST(MacroOutputPathTest, StemSuffixAndFolder) {
    // The first built-in macro gives the "_web" suffix and the avif extension in every case below.
    const records::Macro& web = BUILTIN_MACROS[0];
    struct Case {
        records::Macro macro;
        std::string input;
        fs::path output;
    };
    // Only the last extension is replaced, so "holiday.final" keeps its inner dot. A relative
    // input gives a relative output, and ".hidden" counts as a stem with no extension. A macro
    // whose output folder is set but empty gives a bare file name, not one in the input's folder.
    const Case cases[] = {
        {web, "/pics/cat.png", "/pics/cat_web.avif"},
        {web, "/pics/holiday.final.jpg", "/pics/holiday.final_web.avif"},
        {web, "cat.png", "cat_web.avif"},
        {web, "/pics/.hidden", "/pics/.hidden_web.avif"},
        {web, "/pics/noext", "/pics/noext_web.avif"},
        {BUILTIN_MACROS[1], "/pics/photo.jpeg", "/pics/photo_thumb.webp"},
        {BUILTIN_MACROS[2], "/pics/scan.jpg", "/pics/scan_lossless.png"},
        {custom_macro("c", records::OutputFormat::Jpg, "", "/out/dir"), "/pics/cat.png", "/out/dir/cat.jpg"},
        {custom_macro("c", records::OutputFormat::Png, "-x", ""), "/pics/cat.png", "cat-x.png"},
    };
    for (const Case& c : cases) {
        auto output = macro_output_path(c.macro, c.input);
        ASSERT_OK(output) << c.input;
        EXPECT_EQ(*output, c.output) << c.input;
    }
}

TEST(MacroOutputPathTest, PathsWithoutAFileName) {
    // A trailing slash leaves the file name empty, and ".", ".." and paths ending in them are
    // rejected as well. For the empty input the message ends right after the colon and space.
    for (const std::string input : {"", "/", "..", ".", "/pics/", "/pics/..", "pics/."}) {
        auto output = macro_output_path(BUILTIN_MACROS[0], input);
        ASSERT_FALSE(output.has_value()) << input;
        EXPECT_EQ(output.error().outermost(), "Input path has no filename: " + input);
    }
}

}  // namespace
}  // namespace quorvex::settings
