// decode_heif: layouts, the 8-bit reduction and the messages of each step.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/decode_test_support.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using test::crafted;
using test::fixture;

TEST(DecodeHeif, AlphaDecidesBetweenRgbAndRgba) {
    const std::pair<const char*, PixelLayout> cases[] = {
        {"heic-rgb.heic", PixelLayout::Rgb8},
        {"heic-rgba.heic", PixelLayout::Rgba8},
        {"heic-rgb10.heic", PixelLayout::Rgb8},  // deeper samples come out as 8 bits
    };
    for (const auto& [name, layout] : cases) {
        const auto image = decode_heif(test::read_file_bytes(fixture(name)));
        ASSERT_OK(image) << name;
        EXPECT_EQ(image->layout, layout) << name;
        EXPECT_EQ(image->width, 32u) << name;
        EXPECT_EQ(image->height, 16u) << name;
        EXPECT_EQ(image->u8().size(), image->sample_count()) << name;
        // The red-to-blue gradient starts red at the top.
        EXPECT_GT(test::sample8(*image, 8, 0, 0), 180) << name;
        EXPECT_LT(test::sample8(*image, 8, 0, 2), 80) << name;
    }
}

TEST(DecodeHeif, NotAContainerFailsToParse) {
    for (const auto& bytes : {std::vector<std::uint8_t>{}, test::read_file_bytes(fixture("jpeg-rgb.jpg")),
                              std::vector<std::uint8_t>(64, 0)}) {
        const auto image = decode_heif(bytes);
        ASSERT_FALSE(image);
        ASSERT_EQ(image.error().chain().size(), 2u) << image.error().joined();
        EXPECT_EQ(image.error().outermost(), "Failed to parse HEIF/HEIC container");
        EXPECT_FALSE(image.error().innermost().empty());
    }
}

TEST(DecodeHeif, TruncatedFileFails) {
    auto bytes = test::read_file_bytes(fixture("heic-rgba.heic"));
    bytes.resize(bytes.size() * 2 / 3);
    const auto image = decode_heif(bytes);
    ASSERT_FALSE(image);
    const std::string outer = image.error().outermost();
    EXPECT_TRUE(outer == "Failed to parse HEIF/HEIC container" ||
                outer == "Failed to decode HEIF/HEIC frame (libde265 layer)")
        << image.error().joined();
}

TEST(DecodeHeif, ConcurrentDecodesEachInitialiseTheLibrary) {
    const auto bytes = test::read_file_bytes(fixture("heic-rgb.heic"));
    std::vector<std::thread> threads;
    std::atomic<int> decoded{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 3; ++k)
                if (decode_heif(bytes)) ++decoded;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(decoded.load(), 12);
}

// The peak resident size of this process so far, in bytes.
std::uint64_t peak_resident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Files that declare small pictures but whose decode would allocate far
// larger ones: each is refused by the decode limit before anything large is
// allocated, and the header probe gives no size for it either.
TEST(DecodeHeif, PicturesLargerThanDeclaredAreHeldToTheDecodeLimit) {
    // A 64 x 64 grid whose one tile is an overlay, which fits: it decodes.
    const auto fitting = decode_heif(test::read_file_bytes(crafted("heic-grid-over-overlay.heic")));
    ASSERT_OK(fitting);
    EXPECT_EQ(fitting->width, 64u);
    EXPECT_EQ(fitting->height, 64u);

    // Each of two of them with its hdlr box blanked to free: libheif reads
    // the rest all the same, our box reader does not.
    const test::ScratchDir dir;
    for (const char* name : {"heic-grid-over-huge-overlay.heic", "heic-coded-larger-than-ispe.heic"}) {
        auto bytes = test::read_file_bytes(crafted(name));
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const auto hdlr = text.find("hdlr");
        ASSERT_NE(hdlr, std::string_view::npos);
        std::memcpy(bytes.data() + hdlr, "free", 4);
        test::write_file_bytes(dir / (std::string("no-hdlr-") + name), bytes);
    }
    constexpr auto kUnread = "HEIF header boxes cannot be read to hold their sizes to the decode limit";

    const struct {
        std::filesystem::path path;
        const char* refusal;
    } cases[] = {
        // The overlay made 7712 x 28880: libheif builds the overlay's whole
        // canvas before it cuts the grid out of it (1.3 GB and a minute before).
        {crafted("heic-grid-over-huge-overlay.heic"), "7712x28880 pixels needs 668167680 bytes"},
        // A 64 x 64 image whose HEVC parameter sets code 14336 x 14336: the
        // decoder allocated that size, and the result came out at it
        // (1.2 GB before).
        {crafted("heic-coded-larger-than-ispe.heic"), "14336x14336 pixels needs 616562688 bytes"},
        // The same item as one tile of a 128 x 64 grid (0.9 GB before).
        {crafted("heic-grid-tile-coded-larger-than-ispe.heic"), "14336x14336 pixels needs 616562688 bytes"},
        // hvcC codes 64 x 64, but the item's data starts with parameter sets
        // for 14336 x 14336, which the decoder obeys (1.2 GB before).
        {crafted("heic-parameter-sets-in-data-larger-than-ispe.heic"), "14336x14336 pixels needs 616562688 bytes"},
        // Decoded blind before (1.3 GB and 1.2 GB).
        {dir / "no-hdlr-heic-grid-over-huge-overlay.heic", kUnread},
        {dir / "no-hdlr-heic-coded-larger-than-ispe.heic", kUnread},
    };
    for (const auto& [path, refusal] : cases) {
        const std::string name = path.filename().string();
        const std::uint64_t peak_before = peak_resident();
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_input_image(path);
        const auto facts = image_facts_of_file(path);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error().outermost(), "Failed to decode HEIC/HEIF image") << name;
        EXPECT_FALSE(probe_image_header(path)) << name;
        ASSERT_FALSE(facts) << name;
        EXPECT_EQ(facts.error().outermost(), "Failed to decode image") << name;
        for (const Error& error : {read.error(), facts.error()})
            EXPECT_NE(error.joined().find(refusal), std::string::npos) << name << ": " << error.joined();
        EXPECT_LT(elapsed, std::chrono::seconds(5)) << name;
        EXPECT_LT(peak_resident() - peak_before, 64u << 20) << name;
    }
}

// The grid over an overlay with the grid's own output size set to 0 x 0:
// libheif answers it with a picture of no pixels, which must not pass for
// a decoded image (found by fuzzing).
TEST(DecodeHeif, AGridOfNoPixelsIsAnError) {
    auto bytes = test::read_file_bytes(crafted("heic-grid-over-overlay.heic"));
    // The grid's descriptor is the file's last 8 bytes: one row, one column, 64 x 64.
    const std::vector<std::uint8_t> descriptor{0, 0, 0, 0, 0, 0x40, 0, 0x40};
    ASSERT_GE(bytes.size(), descriptor.size());
    ASSERT_TRUE(std::equal(descriptor.begin(), descriptor.end(), bytes.end() - 8));
    std::fill(bytes.end() - 4, bytes.end(), std::uint8_t{0});
    const test::ScratchDir dir;
    test::write_file_bytes(dir / "no-pixels.heic", bytes);

    EXPECT_FALSE(probe_image_header(dir / "no-pixels.heic"));
    const auto read = read_input_image(dir / "no-pixels.heic");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().outermost(), "Failed to decode HEIC/HEIF image");
    EXPECT_EQ(read.error().innermost(), "Image has zero size (0x0)");
    const auto facts = image_facts_of_file(dir / "no-pixels.heic");
    ASSERT_FALSE(facts);
    EXPECT_EQ(facts.error().innermost(), "Image has zero size (0x0)");
}

// A 32 x 16 grid whose tile's ispe was edited to claim 16384 x 16384: the
// decode refuses it by the limit, so the header probe must not answer either.
TEST(DecodeHeif, IspeOverTheLimitIsAnsweredByNeitherProbeNorDecode) {
    auto bytes = test::read_file_bytes(fixture("heic-rgb.heic"));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto ispe = text.find("ispe");
    ASSERT_NE(ispe, std::string_view::npos);
    for (std::size_t i = 0; i < 8; ++i) bytes[ispe + 8 + i] = (i % 4 == 2) ? 0x40 : 0;  // 0x4000 twice
    const test::ScratchDir dir;
    test::write_file_bytes(dir / "edited.heic", bytes);
    EXPECT_FALSE(probe_image_header(dir / "edited.heic"));
    const auto facts = image_facts_of_file(dir / "edited.heic");
    ASSERT_FALSE(facts);
    EXPECT_NE(facts.error().joined().find("16384x16384"), std::string::npos) << facts.error().joined();
}

TEST(DecodeImageBytes, HeifBrandsGoToLibheifUnchanged) {
    const auto image = decode_image_bytes(test::read_file_bytes(fixture("heic-rgba.heic")));
    ASSERT_OK(image);
    EXPECT_EQ(image->layout, PixelLayout::Rgba8);

    // A damaged HEIC keeps decode_heif's own error: no extra context here.
    auto bytes = test::read_file_bytes(fixture("heic-rgb.heic"));
    bytes.resize(40);
    const auto damaged = decode_image_bytes(bytes);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().outermost(), "Failed to parse HEIF/HEIC container");
}

TEST(DecodeImageBytes, AvifNeverGoesToLibheif) {
    auto bytes = test::read_file_bytes(fixture("avif-rgb8.avif"));
    const auto image = decode_image_bytes(bytes);
    ASSERT_OK(image);
    EXPECT_EQ(image->layout, PixelLayout::Rgb8);
    bytes.resize(bytes.size() / 2);
    const auto damaged = decode_image_bytes(bytes);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().outermost(), "Failed to decode image");
}

}  // namespace
}  // namespace quorvex::converter
