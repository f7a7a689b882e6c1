// A profile that does not describe the decoded pixels is ignored the same
// way on every path: an RGB profile on CMYK inks, and a matrix profile whose
// connection space is neither XYZ nor Lab. The picture comes out as it does
// from the same file without the profile.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <lcms2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/formats/colour/ramp_tiff.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/file_bytes.hpp"
#include "support/icc_embedding.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::kHeight;
using test::kWidth;
using test::sample_at;
using test::TiffPixels;
using test::write_tiff;

// A linear-light RGB profile with wide primaries: it moves every colour far.
ByteVector wide_linear_profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    ByteVector bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
    return bytes;
}

// The same profile claiming an RGB connection space: its colorants no
// longer say where its colours are.
ByteVector rgb_connection_profile() {
    ByteVector bytes = wide_linear_profile();
    const char pcs[] = "RGB ";
    std::copy(pcs, pcs + 4, bytes.begin() + 20);
    return bytes;
}

void write_jpeg(const fs::path& path, bool cmyk) {
    const int channels = cmyk ? 4 : 3;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = channels;
    cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t{kWidth} * channels);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) row[x * channels + c] = static_cast<JSAMPLE>(sample_at(x, y, c));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

class UnfitProfiles : public test::ScratchDirTest {
protected:
    DecodedImage decoded(const fs::path& path) {
        auto input = read_input_image(path);
        EXPECT_OK(input);
        return input ? std::move(input->image) : DecodedImage{};
    }

    // The file's picture, whole and through a streamed shrink, equals its
    // untagged twin's.
    void expect_as_untagged(const fs::path& tagged, const fs::path& untagged, bool streamed) {
        const DecodedImage with = decoded(tagged);
        const DecodedImage without = decoded(untagged);
        EXPECT_EQ(with.layout, without.layout);
        EXPECT_TRUE(with.samples == without.samples) << "the whole picture differs";
        if (!streamed) return;
        records::ConversionOptions options;
        options.format = records::OutputFormat::Png;
        options.stripMetadata = true;
        options.resize = records::ResizeMode::fit_within(kWidth / 2, kHeight / 2);
        const fs::path with_out = dir_ / "with.png", without_out = dir_ / "without.png";
        ASSERT_OK(decode_and_convert(tagged, with_out, options, RowStreaming::WhenShrinking));
        ASSERT_OK(decode_and_convert(untagged, without_out, options, RowStreaming::WhenShrinking));
        EXPECT_TRUE(test::read_file_bytes(with_out) == test::read_file_bytes(without_out)) << "the streamed shrink differs";
    }
};

TEST_F(UnfitProfiles, AreIgnoredInJpeg) {
    const struct {
        const char* name;
        bool cmyk;
        ByteVector icc;
    } cases[] = {
        {"RGB profile on CMYK", true, wide_linear_profile()},
        {"RGB connection space on RGB", false, rgb_connection_profile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path untagged = dir_ / "untagged.jpg", tagged = dir_ / "tagged.jpg";
        write_jpeg(untagged, c.cmyk);
        test::write_file_bytes(tagged, test::jpeg_with_icc(test::read_file_bytes(untagged), c.icc));
        expect_as_untagged(tagged, untagged, true);
    }
}

TEST_F(UnfitProfiles, AreIgnoredInTiff) {
    const struct {
        const char* name;
        TiffPixels pixels;
        ByteVector icc;
    } cases[] = {
        {"RGB profile on CMYK", TiffPixels::Cmyk8, wide_linear_profile()},
        {"RGB connection space on 8-bit RGB", TiffPixels::Rgb8, rgb_connection_profile()},
        {"RGB connection space on 16-bit RGB", TiffPixels::Rgb16, rgb_connection_profile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path untagged = dir_ / "untagged.tif", tagged = dir_ / "tagged.tif";
        write_tiff(untagged, c.pixels, {});
        write_tiff(tagged, c.pixels, c.icc);
        expect_as_untagged(tagged, untagged, false);
    }
}

TEST_F(UnfitProfiles, TheFittingProfileStillConverts) {
    // The guard of the cases above: the same wide profile on RGB pixels moves them.
    const fs::path untagged = dir_ / "untagged.tif", tagged = dir_ / "tagged.tif";
    write_tiff(untagged, TiffPixels::Rgb8, {});
    write_tiff(tagged, TiffPixels::Rgb8, wide_linear_profile());
    EXPECT_FALSE(decoded(tagged).samples == decoded(untagged).samples);
}

}  // namespace
}  // namespace quorvex::converter
