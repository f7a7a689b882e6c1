// The largest real profiles, CMYK press profiles of 7 to 14 MB whose tables
// hold millions of entries, still convert their pictures exactly: the
// memory bound on profiles leaves them room.

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "converter/formats/colour/ramp_tiff.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "support/icc_embedding.hpp"
#include "support/result_matchers.hpp"
#include "support/rgb_profiles.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

using test::ByteVector;

// Inks to Lab along smooth curves that mix the inks, so every entry of the
// table differs and none can be folded away.
cmsInt32Number inks_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    cmsCIELab lab{100.0 * (1.0 - k) * (1.0 - 0.35 * c - 0.5 * m - 0.1 * y * y), 70.0 * (m - 0.6 * c * (1.0 - y)),
                  80.0 * (y - 0.45 * c - 0.2 * m * m)};
    if (lab.L < 0) lab.L = 0;
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

cmsInt32Number lab_to_inks(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    out[0] = static_cast<cmsUInt16Number>(65535 - in[1] / 2);
    out[1] = static_cast<cmsUInt16Number>(in[1] / 2);
    out[2] = static_cast<cmsUInt16Number>(in[2] / 2);
    out[3] = static_cast<cmsUInt16Number>(65535 - in[0]);
    return 1;
}

void write_table(cmsHPROFILE profile, cmsTagSignature tag, unsigned grid, unsigned inputs, unsigned outputs,
                 cmsSAMPLER16 sampler) {
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr);
    cmsStageSampleCLut16bit(table, sampler, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    cmsWriteTag(profile, tag, pipeline);
    cmsPipelineFree(pipeline);
}

// A CMYK output profile whose device-to-Lab table has `grid` points a side.
ByteVector cmyk_lut_profile(unsigned grid) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    write_table(profile, cmsSigAToB0Tag, grid, 4, 3, inks_to_lab);
    write_table(profile, cmsSigBToA0Tag, 17, 3, 4, lab_to_inks);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return test::saved_and_closed(profile);
}

// The ramp's inks through the profile by lcms2 alone, as a photo editor
// converts them: relative colorimetric with black-point compensation.
std::vector<std::uint8_t> reference_rgb(const ByteVector& icc) {
    std::vector<std::uint8_t> inks;
    for (std::uint32_t y = 0; y < test::kHeight; ++y)
        for (std::uint32_t x = 0; x < test::kWidth; ++x)
            for (unsigned c = 0; c < 4; ++c) inks.push_back(static_cast<std::uint8_t>(test::sample_at(x, y, c)));
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<std::uint8_t> rgb(inks.size() / 4 * 3);
    if (transform != nullptr) cmsDoTransform(transform, inks.data(), rgb.data(), test::kWidth * test::kHeight);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return rgb;
}

class LargeProfiles : public test::ScratchDirTest {};

TEST_F(LargeProfiles, ConvertCmykInksExactly) {
    // 33 points a side make a 7 MB profile, 39 a 14 MB one, all of it one table.
    for (const unsigned grid : {33u, 39u}) {
        SCOPED_TRACE(grid);
        const ByteVector icc = cmyk_lut_profile(grid);
        ASSERT_GT(icc.size(), 7000000u);
        const auto path = dir_ / ("cmyk-" + std::to_string(grid) + ".tif");
        test::write_tiff(path, test::TiffPixels::Cmyk8, icc);
        const auto decoded = read_input_image(path);
        ASSERT_OK(decoded);
        const DecodedImage& image = decoded->image;
        ASSERT_EQ(image.layout, PixelLayout::Rgb8);
        EXPECT_TRUE(image.converted_to_srgb);
        const std::vector<std::uint8_t> decoded_rgb(image.u8().begin(), image.u8().end());
        EXPECT_TRUE(decoded_rgb == reference_rgb(icc)) << "the inks did not go through the profile exactly";
    }
}

}  // namespace
}  // namespace quorvex::converter
