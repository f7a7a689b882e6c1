// The turn over every layout and orientation, on pictures smaller than one
// tile and larger than the size at which the turn goes to the worker pool.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "converter/formats/orient/orientation.hpp"
#include "converter/formats/orient/reference_turn.hpp"

namespace quorvex::converter {
namespace {

constexpr PixelLayout LAYOUTS[] = {PixelLayout::L8,    PixelLayout::La8,    PixelLayout::Rgb8,
                                   PixelLayout::Rgba8, PixelLayout::L16,    PixelLayout::La16,
                                   PixelLayout::Rgb16, PixelLayout::Rgba16, PixelLayout::Rgb32F,
                                   PixelLayout::Rgba32F};

// Every sample different from its neighbours, so a misplaced pixel or a
// swapped channel shows.
DecodedImage numbered(PixelLayout layout, std::uint32_t w, std::uint32_t h) {
    DecodedImage image{layout, w, h, Samples8{}};
    const std::size_t n = image.sample_count();
    switch (sample_type(layout)) {
        case SampleType::U8: {
            Samples8 s(n);
            for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
            image.samples = std::move(s);
            break;
        }
        case SampleType::U16: {
            Samples16 s(n);
            for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint16_t>(i * 13 + 1);
            image.samples = std::move(s);
            break;
        }
        case SampleType::F32: {
            Samples32F s(n);
            for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(i) * 0.25f;
            image.samples = std::move(s);
            break;
        }
    }
    return image;
}

TEST(TurnImage, EveryLayoutAndOrientationMatchesTheTagsDefinition) {
    // 5 x 3: inside one tile. 700 x 411: several tiles with ragged edges,
    // past the size that is turned on the pool.
    for (const auto& [w, h] : {std::pair{5u, 3u}, std::pair{700u, 411u}}) {
        for (const PixelLayout layout : LAYOUTS) {
            const DecodedImage stored = numbered(layout, w, h);
            for (unsigned tag = 1; tag <= 8; ++tag) {
                SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + ", tag " + std::to_string(tag) +
                             ", " + std::to_string(w) + "x" + std::to_string(h));
                const DecodedImage turned = turn_image(stored, static_cast<Orientation>(tag));
                const DecodedImage expected = test::reference_turn(stored, tag);
                EXPECT_EQ(turned.layout, layout);
                ASSERT_EQ(turned.width, expected.width);
                ASSERT_EQ(turned.height, expected.height);
                ASSERT_EQ(turned.samples.index(), stored.samples.index());
                EXPECT_TRUE(turned.samples == expected.samples);
            }
        }
    }
}

TEST(TurnImage, EmptyImageStaysEmpty) {
    const DecodedImage turned = turn_image(make_image8(PixelLayout::Rgb8, 0, 4), Orientation::RotateClockwise);
    EXPECT_EQ(turned.width, 4u);
    EXPECT_EQ(turned.height, 0u);
    EXPECT_TRUE(turned.u8().empty());
}

}  // namespace
}  // namespace quorvex::converter
