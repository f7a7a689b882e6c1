// Extensions and names to formats: what is read, and what a written file's
// extension or a format's name selects.

#include "converter/formats/format_table.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"

namespace quorvex::converter {
namespace {

using records::OutputFormat;

// Both HEIF extensions are found but carry no format, which the trailing comment ties to libheif
// rather than the generic decoders. The refused list shows that lookup is case-sensitive ("PNG"
// fails), that the empty string fails, and that "pgm" and "jpe" are not readable extensions.
TEST(FormatTable, InputExtensionsChooseTheDecoder) {
    for (const char* heif : {"heic", "heif"}) {
        const InputExtension* found = find_input_extension(heif);
        ASSERT_NE(found, nullptr) << heif;
        EXPECT_FALSE(found->format) << heif;  // libheif, not the generic decoders
    }
    ASSERT_NE(find_input_extension("tif"), nullptr);
    EXPECT_EQ(find_input_extension("tif")->format, codecs::ImageFormat::Tiff);
    EXPECT_EQ(find_input_extension("jpeg")->format, codecs::ImageFormat::Jpeg);
    for (const char* refused : {"", "PNG", "txt", "pgm", "jpe"}) EXPECT_EQ(find_input_extension(refused), nullptr);
}

// Extension and name lookups differ: "jpeg" selects Jpg as an extension but is not a format name.
// "gif" and the empty string select nothing either way.
TEST(FormatTable, OutputFormatsByExtensionAndByName) {
    const struct {
        const char* text;
        std::optional<OutputFormat> by_extension;
        std::optional<OutputFormat> by_name;
    } cases[] = {
        {"avif", OutputFormat::Avif, OutputFormat::Avif}, {"webp", OutputFormat::Webp, OutputFormat::Webp},
        {"png", OutputFormat::Png, OutputFormat::Png},    {"jpg", OutputFormat::Jpg, OutputFormat::Jpg},
        {"jpeg", OutputFormat::Jpg, std::nullopt},        {"gif", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(output_format_from_extension(c.text), c.by_extension);
        EXPECT_EQ(output_format_from_name(c.text), c.by_name);
    }
    // Round trip over every entry of kOutputFormats: each format's own name and extension lead
    // back to that format.
    for (const auto& output : records::kOutputFormats) {
        EXPECT_EQ(output_format_from_name(records::name_of(output.format)), output.format);
        EXPECT_EQ(output_format_from_extension(records::extension_of(output.format)), output.format);
    }
}

// A dot inside a folder name, a leading dot or a trailing dot gives "". Invalid UTF-8 after the
// dot also gives "". The valid two-byte sequence "\xC3\x89" comes back unchanged, so only ASCII
// letters are lower-cased.
TEST(LowerExtension, IsTheLowerCasedTextAfterTheLastDotOfTheName) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/a/Photo.JPG", "jpg"}, {"a.tar.GZ", "gz"},   {"noext", ""},         {"trailing.", ""},
        {".hidden", ""},         {"dir.d/file", ""},   {"x.\xff\xfe", ""},    {"x.\xC3\x89", "\xC3\x89"},
    };
    for (const auto& c : cases) EXPECT_EQ(lower_extension(c.path), c.extension) << c.path;
}

}  // namespace
}  // namespace quorvex::converter
