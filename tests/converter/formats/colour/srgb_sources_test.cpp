// Sources that are sRGB already, untagged or tagged so in any of the ways
// writers do, convert to the very bytes they converted to before sources'
// colour spaces were read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/formats/pipeline.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::OutputFormat;

const fs::path kFixtures = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/colour";

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

class SrgbSources : public test::ScratchDirTest {};

TEST_F(SrgbSources, ConvertToTheBytesTheyAlwaysDid) {
    struct Case {
        const char* source;
        OutputFormat format;
        std::uint64_t hash;  // of the output before sources' colour spaces were read
    };
    // Untagged; colord's v4 sRGB profile; libvips's v2 one; lcms2's v4 one
    // in a WebP; sRGB's cHRM with a gAMA of 1/2.2.
    const Case cases[] = {
        {"untagged.png", OutputFormat::Png, 9335530753472098706ULL},
        {"untagged.png", OutputFormat::Jpg, 2649366670230697064ULL},
        {"untagged.png", OutputFormat::Webp, 12131419772423055334ULL},
        {"srgb.jpg", OutputFormat::Png, 14951509326353236824ULL},
        {"srgb.jpg", OutputFormat::Jpg, 14625448305176086522ULL},
        {"srgb.jpg", OutputFormat::Webp, 6142545641974132445ULL},
        {"srgb-vips.png", OutputFormat::Png, 9335530753472098706ULL},
        {"srgb-vips.png", OutputFormat::Webp, 12131419772423055334ULL},
        {"srgb-v4.webp", OutputFormat::Png, 4017073640691921826ULL},
        {"srgb-v4.webp", OutputFormat::Jpg, 3393809823612192244ULL},
        {"gamma22.png", OutputFormat::Png, 9335530753472098706ULL},
        {"gamma22.png", OutputFormat::Jpg, 2649366670230697064ULL},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + records::extension_of(c.format));
        records::ConversionOptions options;
        options.format = c.format;
        options.quality = 92;
        options.stripMetadata = true;
        const fs::path output = dir_ / ("out-" + std::to_string(n++) + "." + records::extension_of(c.format));
        ASSERT_OK(decode_and_convert(kFixtures / c.source, output, options));
        EXPECT_EQ(fnv1a(test::read_file_bytes(output)), c.hash);
    }
}

}  // namespace
}  // namespace quorvex::converter
