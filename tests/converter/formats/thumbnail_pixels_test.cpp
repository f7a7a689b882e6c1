// What a thumbnail's decode is admitted for: the pixels that decode holds, as
// the header tells them, so that a small file declaring a huge picture waits
// for room like the photo it decodes as.
#include <gtest/gtest.h>

#include <optional>

#include "common/regular_file.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/thumbnail.hpp"
#include "support/corpus.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

fs::path crafted(const char* name) { return fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/crafted" / name; }

TEST(ThumbnailDecodePixels, WhatTheDecodeHoldsFromTheHeader) {
    const fs::path corpus = test::corpus_dir();
    struct Case {
        fs::path file;
        std::optional<std::uint64_t> pixels;
    };
    const Case cases[] = {
        // Baseline 6028 x 3391, decoded a quarter in each side for a 48-pixel edge.
        {corpus / "photos/kleiber.jpg", std::uint64_t{1507} * 848},
        // Progressive: its coefficients are held whole however it is reduced.
        {corpus / "photos/dragonfly.jpg", std::uint64_t{4224} * 3168},
        {corpus / "photos/bridge.png", std::uint64_t{4352} * 2448},
        {corpus / "heic/sunset.heic", std::uint64_t{4272} * 2848},
        // 538 bytes whose header shows 64 x 64, but whose parameter sets code
        // 6000 x 6000: the picture libheif decodes at.
        {crafted("heic-coded-larger-than-ispe-within-limit.heic"), std::uint64_t{6000} * 6000},
        // The probe does not read an overlay's canvas: unknown.
        {crafted("heic-grid-over-overlay.heic"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = open_regular_file(c.file);
        ASSERT_TRUE(file);
        EXPECT_EQ(thumbnail_decode_pixels(*file, c.file, 48), c.pixels);
    }
    // Its header's 64 x 64 is not what it decodes to, so the header's facts
    // stay silent and leave the answer to the decode.
    EXPECT_FALSE(probe_image_header(crafted("heic-coded-larger-than-ispe-within-limit.heic")));
}

}  // namespace
}  // namespace quorvex::converter
