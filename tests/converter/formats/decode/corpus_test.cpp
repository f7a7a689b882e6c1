// Real files from the shared corpus decode to the dimensions and alpha that
// its manifest lists. Skipped when the corpus is not there.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "converter/formats/decode/read_input.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

struct ManifestRow {
    std::string file, format;
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    unsigned bit_depth = 8;
};

std::vector<ManifestRow> read_manifest(const std::filesystem::path& path) {
    std::vector<ManifestRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cells_in(line);
        for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 10) continue;
        rows.push_back({cells[0], cells[1], static_cast<std::uint32_t>(std::stoul(cells[2])),
                        static_cast<std::uint32_t>(std::stoul(cells[3])), cells[5] == "1",
                        static_cast<unsigned>(std::stoul(cells[9]))});
    }
    return rows;
}

TEST(Corpus, DecodesToTheManifestFacts) {
    const std::filesystem::path corpus = QUORVEX_CORPUS_DIR;
    if (!std::filesystem::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
    int decoded = 0;
    for (const auto& row : read_manifest(corpus / "MANIFEST.tsv")) {
        // Keep the run short: pictures up to about 5 megapixels.
        if (std::uint64_t{row.width} * row.height > 5'000'000) continue;
        SCOPED_TRACE(row.file);
        const auto input = read_input_image(corpus / row.file);
        ASSERT_OK(input);
        const DecodedImage& image = input->image;
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        EXPECT_EQ(input->file_size, std::filesystem::file_size(corpus / row.file));
        // GIF and ICO always decode with alpha; elsewhere the layout follows the file.
        if (row.format != "GIF" && row.format != "ICO") {
            EXPECT_EQ(has_alpha(image.layout), row.alpha);
        }
        if (row.format == "PNG" || row.format == "AVIF") {
            EXPECT_EQ(sample_type(image.layout), row.bit_depth > 8 ? SampleType::U16 : SampleType::U8);
        }
        ++decoded;
    }
    EXPECT_GT(decoded, 10);
}

}  // namespace
}  // namespace quorvex::converter
