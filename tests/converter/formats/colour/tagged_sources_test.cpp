// Sources that declare a colour space other than sRGB (an ICC profile, nclx
// code points, a PNG gamma) come out in sRGB, in every output format, on the
// whole-picture and the streamed path alike. References: libvips's conversion
// of each source to sRGB (tests/fixtures/colour/make_fixtures.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/formats/colour/delta_e.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using records::ConversionOptions;
using records::OutputFormat;

const fs::path kFixtures = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/colour";

// A P3 JPEG, an Adobe RGB PNG, a P3 HEIC (colr prof), a 10-bit AVIF with P3
// nclx and no profile, a PNG with only gAMA (1.8), an Adobe RGB TIFF, and a
// CMYK JPEG (Adobe, YCCK) and TIFF through their press profile.
const char* const kTaggedSources[] = {"p3.jpg",        "adobe-rgb.png", "p3.heic",  "p3-nclx.avif",
                                      "gamma18.png",   "adobe-rgb.tif", "cmyk.jpg", "cmyk.tif"};

ConversionOptions options_for(OutputFormat format, bool keep_metadata) {
    ConversionOptions o;
    o.format = format;
    o.quality = 92;
    o.speed = 8;
    o.stripMetadata = !keep_metadata;
    return o;
}

class TaggedSources : public test::ScratchDirTest {
protected:
    // `input` converted, and its output decoded back.
    Result<DecodedImage> converted(const fs::path& input, const ConversionOptions& options,
                                   RowStreaming streaming = RowStreaming::WhenShrinking) {
        const fs::path output = dir_ / ("out-" + std::to_string(count_++) + "." + records::extension_of(options.format));
        auto result = decode_and_convert(input, output, options, streaming);
        if (!result) return std::unexpected(std::move(result).error());
        auto decoded = read_input_image(output);
        if (!decoded) return std::unexpected(std::move(decoded).error());
        return std::move(decoded->image);
    }

    static DecodedImage reference(const std::string& source) {
        auto decoded = read_input_image(kFixtures / (source + ".srgb.png"));
        EXPECT_OK(decoded);
        return decoded ? std::move(decoded->image) : DecodedImage{};
    }

    int count_ = 0;
};

TEST_F(TaggedSources, ComeOutInSrgbInEveryFormat) {
    const OutputFormat formats[] = {OutputFormat::Png, OutputFormat::Jpg, OutputFormat::Webp, OutputFormat::Avif};
    for (const char* source : kTaggedSources) {
        const DecodedImage expected = reference(source);
        bool keep_metadata = false;
        for (const OutputFormat format : formats) {
            keep_metadata = !keep_metadata;
            SCOPED_TRACE(std::string(source) + " to " + records::extension_of(format));
            const auto options = options_for(format, keep_metadata);
            const auto output = converted(kFixtures / source, options);
            ASSERT_OK(output);
            ASSERT_EQ(output->width, expected.width);
            ASSERT_EQ(output->height, expected.height);
            const test::DeltaE error = test::delta_e(*output, expected);
            // A lossy format may lose what it loses on the untagged sRGB picture.
            test::DeltaE allowance;
            if (format != OutputFormat::Png) {
                const auto untagged = converted(kFixtures / (std::string(source) + ".srgb.png"), options);
                ASSERT_OK(untagged);
                allowance = test::delta_e(*untagged, expected);
            }
            EXPECT_LE(error.mean, allowance.mean + 1.0) << "untagged costs " << allowance.mean;
            EXPECT_LE(error.p95, allowance.p95 + 2.5) << "untagged costs " << allowance.p95;
        }
    }
}

TEST_F(TaggedSources, StreamedAndWholeShrinksGiveTheSameColours) {
    // JPEG and PNG rows stream into the resizer when the picture shrinks;
    // either way the smaller picture is what is brought to sRGB. A cover
    // crop keeps fewer pixels than it scales; an enlargement is converted
    // before it is scaled.
    const records::ResizeMode sizes[] = {records::ResizeMode::fit_within(40, 40), records::ResizeMode::cover(20, 50),
                                         records::ResizeMode::fit_within(100, 100)};
    for (const char* source : {"p3.jpg", "adobe-rgb.png"})
    for (const records::ResizeMode& size : sizes) {
        SCOPED_TRACE(std::string(source) + " to " + std::to_string(size.a) + "x" + std::to_string(size.b));
        auto options = options_for(OutputFormat::Png, false);
        options.resize = size;
        options.preventUpscale = false;
        const auto streamed = converted(kFixtures / source, options, RowStreaming::WhenShrinking);
        const auto whole = converted(kFixtures / source, options, RowStreaming::Never);
        const auto expected = converted(kFixtures / (std::string(source) + ".srgb.png"), options);
        ASSERT_OK(streamed);
        ASSERT_OK(whole);
        ASSERT_OK(expected);
        EXPECT_EQ(streamed->u8(), whole->u8());
        const test::DeltaE error = test::delta_e(*streamed, *expected);
        EXPECT_LE(error.mean, 1.0);
        EXPECT_LE(error.p95, 2.5);
    }
}

}  // namespace
}  // namespace quorvex::converter
