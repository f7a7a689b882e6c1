// JPEG and non-interlaced PNG hand their rows to a row sink in order, one
// band at a time, instead of building the picture: the rows are those of the
// whole decode, in every layout those decoders make.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "converter/formats/decode/decode_test_support.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/row_sink.hpp"
#include "support/result_matchers.hpp"

namespace quorvex::converter {
namespace {

using test::fixture;

// Accepts with a band of `band` rows (0 declines) and keeps every row.
class CollectingSink final : public RowSink {
public:
    // band is the height returned from accept. Zero declines the stream, so the picture is decoded
    // whole.
    explicit CollectingSink(std::uint32_t band) : band_height_(band) {}

    // Records each offer and its layout and size. The returned band height sets how many rows the
    // decoder fills per band.
    std::uint32_t accept(PixelLayout layout, Dimensions size) override {
        ++offers;
        layout_ = layout;
        size_ = size;
        return band_height_;
    }
    // Each call replaces the buffer with count zeroed rows. The pointer it returns stays valid
    // only until the next call.
    Result<std::uint8_t*> rows_to_fill(std::uint32_t count) override {
        band_.assign(count * row_bytes(), 0);
        return band_.data();
    }
    Status take(std::uint32_t count) override {
        // The count is recorded before any failure, so a test can see the take that failed.
        counts.push_back(count);
        if (fail_on_take) return fail("sink is full");
        // The decoder must hand over exactly the rows it last asked for.
        if (count * row_bytes() != band_.size()) return fail("rows handed over that were not asked for");
        bytes.insert(bytes.end(), band_.begin(), band_.end());
        return {};
    }

    int offers = 0;
    bool fail_on_take = false;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> bytes;
    PixelLayout layout_{};
    Dimensions size_{};

private:
    std::size_t row_bytes() const {
        // Widens to size_t before multiplying. For example, Rgb16 at width 5 gives 5 * 3 * 2 = 30
        // bytes.
        return std::size_t{size_.width} * channel_count(layout_) * bytes_per_sample(layout_);
    }
    std::uint32_t band_height_;
    std::vector<std::uint8_t> band_;
};

// Returns the samples' bytes in memory order, whatever the sample type, so they compare byte for
// byte with what the sink collected.
std::vector<std::uint8_t> raw_bytes(const DecodedImage& image) {
    return std::visit(
        [](const auto& samples) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(samples.data());
            return std::vector<std::uint8_t>(p, p + samples.size() * sizeof(samples[0]));
        },
        image.samples);
}

TEST(StreamedRows, AreTheWholeDecodesRowsInBands) {
    for (const char* file : {"png-rgb8.png", "png-rgba8.png", "png-grey8.png", "png-grey-alpha8.png", "png-grey1.png",
                             "png-palette.png", "png-palette-trns.png", "png-grey16.png", "png-grey-alpha16.png",
                             "png-rgb16.png", "png-rgba16.png", "jpeg-rgb.jpg", "jpeg-grey.jpg", "jpeg-cmyk.jpg",
                             "jpeg-progressive.jpg"}) {
        SCOPED_TRACE(file);
        const auto whole = read_input_image(fixture(file));
        ASSERT_OK(whole);
        CollectingSink sink(2);
        // With a sink given, the decode streams its rows, and the returned image stays empty, as
        // the width of 0 shows.
        const auto streamed = read_input_image(fixture(file), nullptr, &sink);
        ASSERT_OK(streamed);
        EXPECT_EQ(streamed->image.width, 0u);
        EXPECT_EQ(sink.offers, 1);
        EXPECT_EQ(sink.layout_, whole->image.layout);
        EXPECT_EQ(sink.size_.width, whole->image.width);
        EXPECT_EQ(sink.size_.height, whole->image.height);
        // Full bands of 2, the last one holding what is left.
        std::vector<std::uint32_t> expected(whole->image.height / 2, 2);
        if (whole->image.height % 2) expected.push_back(1);
        EXPECT_EQ(sink.counts, expected);
        EXPECT_TRUE(sink.bytes == raw_bytes(whole->image));
    }
}

TEST(StreamedRows, DeclinedOrInterlacedPicturesDecodeWhole) {
    // The decline still counts as one offer, after which the whole picture is built and nothing is
    // taken.
    CollectingSink declining(0);
    const auto declined = read_input_image(fixture("jpeg-rgb.jpg"), nullptr, &declining);
    ASSERT_OK(declined);
    EXPECT_EQ(declining.offers, 1);
    EXPECT_EQ(declined->image.width, 32u);
    EXPECT_TRUE(declining.counts.empty());

    // The interlaced PNG is never offered to the sink, even though it would accept.
    CollectingSink eager(2);
    const auto interlaced = read_input_image(fixture("png-interlaced.png"), nullptr, &eager);
    ASSERT_OK(interlaced);
    EXPECT_EQ(eager.offers, 0);
    EXPECT_EQ(interlaced->image.width, 5u);
}

TEST(StreamedRows, ReducedJpegOffersItsReducedSize) {
    // Asks for at least 4 x 2.
    const SmallestNeeded smallest = [](Dimensions) { return Dimensions{4, 2}; };
    CollectingSink sink(3);
    const auto streamed = read_input_image(fixture("jpeg-rgb.jpg"), &smallest, &sink);
    ASSERT_OK(streamed);
    EXPECT_EQ(sink.size_.width, 8u);  // 32 x 16 reduced by 1/4, the strongest taken
    EXPECT_EQ(sink.size_.height, 4u);
    // With bands of 3, the 4 reduced rows come as 3 and then 1.
    EXPECT_EQ(sink.counts, (std::vector<std::uint32_t>{3, 1}));
}

TEST(StreamedRows, ASinksFailureEndsTheDecodeWithIt) {
    for (const char* file : {"png-rgb8.png", "jpeg-rgb.jpg"}) {
        // A band of 1 makes the first take fail after a single row.
        CollectingSink sink(1);
        sink.fail_on_take = true;
        const auto streamed = read_input_image(fixture(file), nullptr, &sink);
        ASSERT_FALSE(streamed) << file;
        // The sink's own message ends up as the innermost entry of the returned error, and no
        // further take follows.
        EXPECT_EQ(streamed.error().innermost(), "sink is full");
        EXPECT_EQ(sink.counts.size(), 1u);
    }
}

}  // namespace
}  // namespace quorvex::converter
