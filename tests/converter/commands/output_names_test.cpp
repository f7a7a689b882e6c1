/*
 * Tests the naming helpers for conversion outputs. output_stem_of turns an input path into a stem,
 * output_path_for joins folder, stem, suffix and the format's extension, and find_output_clashes
 * marks each output that repeats an earlier path.
 */
#include "converter/commands/output_names.hpp"

#include <gtest/gtest.h>

namespace quorvex::converter {
namespace {

TEST(OutputNames, StemIsTheNameWithoutItsLastExtension) {
    const struct {
        const char* input;
        const char* stem;
    } cases[] = {
        {"/in/photo.png", "photo"}, {"/in/archive.tar.gz", "archive.tar"}, {"/in/.hidden", ".hidden"},
        {"/in/noext", "noext"},     {"/in/bad\xFFname.png", "output"},     {"/in/..", "output"},
        {"", "output"},             {"/in/dir/", "dir"},
    };
    // A name that is not valid text, "..", or an empty path falls back to the stem "output". A
    // trailing slash still yields the last folder's name, as "/in/dir/" gives "dir".
    for (const auto& c : cases) EXPECT_EQ(output_stem_of(c.input), c.stem) << c.input;
}

TEST(OutputNames, PathJoinsFolderStemSuffixAndExtension) {
    EXPECT_EQ(output_path_for("/out", "photo", "", records::OutputFormat::Avif), "/out/photo.avif");
    EXPECT_EQ(output_path_for("/out/", "photo", "-300w", records::OutputFormat::Jpg), "/out/photo-300w.jpg");
}

TEST(OutputNames, ClashesPointAtTheFirstEntryOfTheSamePath) {
    const std::vector<std::filesystem::path> outputs = {"/out/photo.avif", "/out/other.avif", "/out/photo.avif",
                                                        "/out/./photo.avif", "/out/Photo.avif"};
    // Each entry is empty for a path's first appearance and otherwise holds the index of that
    // first appearance. "/out/./photo.avif" clashes with entry 0 as well, so a "." component does
    // not make a different path.
    const auto clashes = find_output_clashes(outputs);
    ASSERT_EQ(clashes.size(), outputs.size());
    EXPECT_FALSE(clashes[0]);
    EXPECT_FALSE(clashes[1]);
    EXPECT_EQ(clashes[2], 0u);
    EXPECT_EQ(clashes[3], 0u);
    EXPECT_FALSE(clashes[4]);  // file names are case-sensitive here
}

}  // namespace
}  // namespace quorvex::converter
