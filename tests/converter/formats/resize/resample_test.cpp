/*
 * Compares resample_u8 with the double-precision reference resampler for all four filters, three
 * and four channels, fixed up- and down-scaling shapes and random small sizes. Nearest must match
 * exactly, and the filters may be off by one level. Tests of the SIMD kernels run once per
 * instruction set that both the CPU and the kernels support, forcing each through Highway's test
 * hook. Other tests cover identity at equal size, tall images split into many blocks, refusal of
 * empty or oversized work, premultiplied alpha, and exhaustive checks of the alpha premultiply and
 * divide kernels.
 */
#include "converter/formats/resize/resample.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converter/formats/resize/resample_kernels.hpp"
#include "converter/formats/resize/reference_resampler.hpp"

namespace quorvex::converter {
namespace {

using records::ResizeAlgorithm;
using resize_detail::resample_u8;

// Noise over gradients: smooth areas and sharp edges, so ringing shows.
std::vector<std::uint8_t> test_pixels(std::uint32_t w, std::uint32_t h, unsigned channels, unsigned seed) {
    // Seeded per case, so the same pixels are produced on every run and for every forced target.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(std::size_t{w} * h * channels);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (unsigned c = 0; c < channels; ++c) {
                // max(1u, w - 1) avoids dividing by zero for one-pixel-wide images; the channel
                // and row terms make channels and rows differ.
                const unsigned gradient = (x * 255 / std::max(1u, w - 1) + c * 60 + y * 3) % 256;
                // Cells of 5 columns by 3 rows alternate between gradient and noise, giving sharp
                // edges between them.
                const bool edge = ((x / 5) + (y / 3)) % 2 == 0;
                px[(std::size_t{y} * w + x) * channels + c] =
                    static_cast<std::uint8_t>(edge ? gradient : rng() % 256);
            }
        }
    }
    return px;
}

// The instruction sets this machine can run, each forced in turn.
std::vector<std::int64_t> runnable_targets() {
    std::vector<std::int64_t> targets;
    // Only targets that this CPU supports and that the resize kernels were built for.
    const std::int64_t runnable = hwy::SupportedTargets() & resize_detail::kernel_targets();
    // t & -t isolates the lowest set bit and t &= t - 1 clears it, so 0b1010 yields 0b0010, then
    // 0b1000.
    for (std::int64_t t = runnable; t != 0; t &= t - 1) targets.push_back(t & -t);
    return targets;
}

// Forces one target for its scope; the destructor passes 0 to restore the normal choice, even when
// an ASSERT leaves the test early.
struct ForcedTarget {
    explicit ForcedTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
    ~ForcedTarget() { hwy::SetSupportedTargetsForTest(0); }
};

struct SizeCase {
    std::uint32_t sw, sh, dw, dh;
};

struct ReferenceCase {
    ResizeAlgorithm algorithm;
    unsigned channels;
    SizeCase size;
};

std::string algorithm_name(ResizeAlgorithm a) {
    switch (a) {
        case ResizeAlgorithm::Nearest: return "nearest";
        case ResizeAlgorithm::Bilinear: return "bilinear";
        case ResizeAlgorithm::Bicubic: return "bicubic";
        case ResizeAlgorithm::Lanczos: return "lanczos";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << algorithm_name(c.algorithm) << " " << c.channels << "ch " << c.size.sw << "x" << c.size.sh << " to "
        << c.size.dw << "x" << c.size.dh;
}

class MatchesReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(MatchesReference, EverySampleWithinOneOnEveryInstructionSet) {
    const auto [algorithm, channels, s] = GetParam();
    // The seed mixes source width and output height: 37x23 to 101x57 gives 37 * 31 + 57 = 1204.
    const auto src = test_pixels(s.sw, s.sh, channels, s.sw * 31 + s.dh);
    // The reference does not depend on the target, so it is computed once.
    const auto expected = testing_reference::resample(src, s.sw, s.sh, channels, s.dw, s.dh, algorithm);
    for (std::int64_t target : runnable_targets()) {
        ForcedTarget forced(target);
        SCOPED_TRACE(resize_detail::kernel_target_name());
        // Pre-filled with 0xAB so a sample the kernel never writes is unlikely to match by chance.
        std::vector<std::uint8_t> got(expected.size(), 0xAB);
        ASSERT_TRUE(resample_u8(src.data(), s.sw, s.sh, channels, got.data(), s.dw, s.dh, algorithm));
        int worst = 0;
        std::size_t worst_at = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int d = std::abs(int{got[i]} - int{expected[i]});
            // The comma operator updates both values in one statement; the first sample with the
            // largest difference is kept.
            if (d > worst) worst = d, worst_at = i;
        }
        // Nearest copies source samples and must match exactly; filtered output may differ by one
        // level from the double-precision reference.
        EXPECT_LE(worst, algorithm == ResizeAlgorithm::Nearest ? 0 : 1)
            << "at sample " << worst_at << " (pixel " << worst_at / channels << ")";
    }
}

std::vector<ReferenceCase> reference_cases() {
    const SizeCase sizes[] = {
        {37, 23, 101, 57},  // up
        {201, 131, 29, 17}, // down, wider window than one vector
        {64, 9, 13, 40},    // down across, up along
        {9, 70, 45, 11},    // up across, down along
        {5, 5, 1, 1},       // to one pixel
        {1, 1, 7, 3},       // from one pixel
        {333, 3, 111, 2},   // thin strip
    };
    // Four filters, two channel counts and seven sizes give 56 cases.
    std::vector<ReferenceCase> cases;
    for (auto a : {ResizeAlgorithm::Nearest, ResizeAlgorithm::Bilinear, ResizeAlgorithm::Bicubic,
                   ResizeAlgorithm::Lanczos}) {
        for (unsigned channels : {3u, 4u}) {
            for (const SizeCase& s : sizes) cases.push_back({a, channels, s});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllFilters, MatchesReference, testing::ValuesIn(reference_cases()),
                         [](const testing::TestParamInfo<ReferenceCase>& info) {
                             const auto& s = info.param.size;
                             // Builds names such as lanczos_4ch_201x131_to_29x17; gtest needs each
                             // name to be unique and made of letters, digits and underscores.
                             return algorithm_name(info.param.algorithm) + "_" + std::to_string(info.param.channels) +
                                    "ch_" + std::to_string(s.sw) + "x" + std::to_string(s.sh) + "_to_" +
                                    std::to_string(s.dw) + "x" + std::to_string(s.dh);
                         });

// Exact at equal size for every filter. Each output centre falls on a source centre, where
// bilinear, bicubic and Lanczos all weigh 1 at distance 0 and 0 at every other whole distance.
TEST(Resample, SameSizeIsTheIdentityForEveryFilter) {
    const auto src = test_pixels(61, 17, 3, 7);
    for (auto a : {ResizeAlgorithm::Nearest, ResizeAlgorithm::Bilinear, ResizeAlgorithm::Bicubic,
                   ResizeAlgorithm::Lanczos}) {
        std::vector<std::uint8_t> got(src.size());
        ASSERT_TRUE(resample_u8(src.data(), 61, 17, 3, got.data(), 61, 17, a));
        EXPECT_EQ(got, src) << algorithm_name(a);
    }
}

// Runs on the default target only.
TEST(Resample, TallImagesSplitIntoManyRowBlocksMatchTheReference) {
    // Enough rows for many parallel blocks in either pass order.
    const auto src = test_pixels(20, 300, 4, 3);
    // Heights 300 to 130 shrink and 300 to 700 grow, with widths shrinking and growing to match.
    for (auto [dw, dh] : {std::pair{9u, 130u}, std::pair{45u, 700u}}) {
        std::vector<std::uint8_t> got(std::size_t{dw} * dh * 4);
        ASSERT_TRUE(resample_u8(src.data(), 20, 300, 4, got.data(), dw, dh, ResizeAlgorithm::Lanczos));
        const auto expected = testing_reference::resample(src, 20, 300, 4, dw, dh, ResizeAlgorithm::Lanczos);
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int{got[i]} - int{expected[i]}));
        EXPECT_LE(worst, 1) << dw << "x" << dh;
    }
}

TEST(Resample, RefusesEmptyAndOversizedTargetsWithoutAllocating) {
    const std::vector<std::uint8_t> src(3 * 4 * 4, 9);
    // Four bytes is too small for any accepted output, so each call has to fail before writing.
    std::uint8_t dst[4];
    struct Case {
        std::uint32_t dw, dh;
        const char* fragment;
    };
    // 100000 squared times 3 bytes is far over the 536870912-byte limit. 4294967295 squared times
    // 3 overflows even 64 bits, so that row also needs a size check that does not wrap.
    for (const Case& c : {Case{0, 5, "has no pixels"}, Case{5, 0, "has no pixels"},
                          Case{100000, 100000, "536870912-byte limit"},
                          Case{4294967295u, 4294967295u, "536870912-byte limit"}}) {
        for (auto a : {ResizeAlgorithm::Nearest, ResizeAlgorithm::Lanczos}) {
            auto r = resample_u8(src.data(), 4, 4, 3, dst, c.dw, c.dh, a);
            ASSERT_FALSE(r) << c.dw << "x" << c.dh;
            EXPECT_NE(r.error().outermost().find(c.fragment), std::string::npos) << r.error().joined();
        }
    }
    // A source with zero width is refused with this exact message.
    auto empty_source = resample_u8(src.data(), 0, 4, 3, dst, 1, 1, ResizeAlgorithm::Bilinear);
    ASSERT_FALSE(empty_source);
    EXPECT_EQ(empty_source.error().outermost(), "source image has no pixels");
}

TEST(Resample, RefusesFilterTablesOverTheLimit) {
    // A one-row output that fits the buffer ceiling but whose weight tables
    // for a long source would not.
    const std::vector<std::uint8_t> src(3 * 2, 1);
    std::vector<std::uint8_t> dst;
    // 170000000 x 1 x 3 is 510000000 bytes, under the limit, so only the weight tables can exceed
    // it; dst is empty and is not expected to be written.
    auto r = resample_u8(src.data(), 2, 1, 3, dst.data(), 170000000u, 1, ResizeAlgorithm::Lanczos);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().outermost().find("exceed the 536870912-byte limit"), std::string::npos) << r.error().joined();
}

// Rounds c * a / 255 to nearest for each colour channel, leaving alpha: 200 under alpha 128 gives
// 100.4, stored as 100.
std::vector<std::uint8_t> premultiplied(std::vector<std::uint8_t> px) {
    for (std::size_t i = 0; i < px.size(); i += 4) {
        for (int c = 0; c < 3; ++c) px[i + c] = static_cast<std::uint8_t>(std::lround(px[i + c] * px[i + 3] / 255.0));
    }
    return px;
}

// Premultiplying row by row inside the resampler must equal resampling a
// premultiplied copy, in every pass order, for nearest sampling, and for the
// whole-image fallback of extreme vertical shrinks.
TEST(Resample, PremultipliedRowsMatchAPremultipliedCopy) {
    // 1500x3000 to 3x2 shrinks rows 1500-fold, the extreme vertical case named above.
    const SizeCase sizes[] = {{201, 131, 29, 17}, {37, 23, 101, 57}, {64, 9, 13, 40}, {1500, 3000, 3, 2}};
    for (const SizeCase& s : sizes) {
        const auto src = test_pixels(s.sw, s.sh, 4, 11);
        for (auto a : {ResizeAlgorithm::Nearest, ResizeAlgorithm::Lanczos}) {
            const auto expected = testing_reference::resample(premultiplied(src), s.sw, s.sh, 4, s.dw, s.dh, a);
            std::vector<std::uint8_t> got(expected.size());
            // The final true asks for premultiplication inside the resampler. The output is
            // compared with a resampled premultiplied copy, so it is expected to stay
            // premultiplied.
            ASSERT_TRUE(resample_u8(src.data(), s.sw, s.sh, 4, got.data(), s.dw, s.dh, a, true));
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(int{got[i]} - int{expected[i]}));
            }
            EXPECT_LE(worst, a == ResizeAlgorithm::Nearest ? 0 : 1)
                << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh << " " << algorithm_name(a);
        }
    }
}

// Small random shapes reach the edges of the windows, the row pads and the
// vector tails in every combination.
TEST(Resample, RandomSmallSizesMatchTheReference) {
    // Fixed seed, so the 150 shapes are the same on every run.
    std::mt19937 rng(2024);
    // Inclusive range from lo to hi.
    auto between = [&](std::uint32_t lo, std::uint32_t hi) { return lo + rng() % (hi - lo + 1); };
    const ResizeAlgorithm algorithms[] = {ResizeAlgorithm::Nearest, ResizeAlgorithm::Bilinear,
                                          ResizeAlgorithm::Bicubic, ResizeAlgorithm::Lanczos};
    for (int round = 0; round < 150; ++round) {
        const std::uint32_t sw = between(1, 48), sh = between(1, 48), dw = between(1, 64), dh = between(1, 64);
        const unsigned channels = between(3, 4);
        // Premultiplication needs the fourth channel as alpha, so three-channel rounds never use
        // it.
        const bool premultiply = channels == 4 && rng() % 2 == 0;
        const ResizeAlgorithm a = algorithms[rng() % 4];
        const auto src = test_pixels(sw, sh, channels, round);
        const auto expected =
            testing_reference::resample(premultiply ? premultiplied(src) : src, sw, sh, channels, dw, dh, a);
        for (std::int64_t target : runnable_targets()) {
            ForcedTarget forced(target);
            std::vector<std::uint8_t> got(expected.size());
            ASSERT_TRUE(resample_u8(src.data(), sw, sh, channels, got.data(), dw, dh, a, premultiply));
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(int{got[i]} - int{expected[i]}));
            }
            // ASSERT stops at the first bad shape, and the message carries everything needed to
            // replay it.
            ASSERT_LE(worst, a == ResizeAlgorithm::Nearest ? 0 : 1)
                << sw << "x" << sh << " to " << dw << "x" << dh << " " << channels << "ch " << algorithm_name(a)
                << (premultiply ? " premultiplied " : " ") << resize_detail::kernel_target_name();
        }
    }
}

// Every colour and alpha pair against the rounding rules of the RGBA path.
TEST(AlphaKernels, PremultiplyAndDivideRoundToNearestOnEveryInstructionSet) {
    // Holds all 256 x 256 colour and alpha pairs, with G and B set to 255 - c and c / 2 so the
    // three channels see different values.
    std::vector<std::uint8_t> pixels;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            pixels.insert(pixels.end(), {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c / 2), std::uint8_t(a)});
        }
    }
    pixels.insert(pixels.end(), {200, 100, 50, 7});  // a tail shorter than a vector
    // 65537 pixels, an odd count, so it leaves a remainder for every vector width above one pixel.
    const std::size_t count = pixels.size() / 4;
    for (std::int64_t target : runnable_targets()) {
        ForcedTarget forced(target);
        SCOPED_TRACE(resize_detail::kernel_target_name());
        std::vector<std::uint8_t> pre(pixels.size());
        resize_detail::premultiply_rgba8(pixels.data(), pre.data(), count);
        auto back = pre;
        // Division is checked on the raw colours too: resampling can leave
        // colour above alpha, which must cap at 255.
        auto raw = pixels;
        resize_detail::unpremultiply_rgba8(back.data(), count);
        resize_detail::unpremultiply_rgba8(raw.data(), count);
        int premultiply_errors = 0, divide_errors = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned a = pixels[i * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = pixels[i * 4 + c];
                // Premultiply must round to nearest: v = 100, a = 3 gives 1.18, expected 1.
                const auto want_pre = static_cast<unsigned>(std::lround(v * a / 255.0));
                if (pre[i * 4 + c] != want_pre) ++premultiply_errors;
                // Division rounds half up and caps at 255, with zero alpha giving 0. For example,
                // v = 100, a = 200 gives 127.5, expected 128, while v = 200, a = 7 caps at 255.
                const unsigned want_div =
                    a == 0 ? 0 : std::min(255u, static_cast<unsigned>(std::floor(v * 255.0 / a + 0.5)));
                if (raw[i * 4 + c] != want_div) ++divide_errors;
            }
            // Alpha passes through both kernels unchanged.
            EXPECT_EQ(pre[i * 4 + 3], a);
            EXPECT_EQ(raw[i * 4 + 3], a);
        }
        EXPECT_EQ(premultiply_errors, 0);
        EXPECT_EQ(divide_errors, 0);
    }
}

}  // namespace
}  // namespace quorvex::converter
