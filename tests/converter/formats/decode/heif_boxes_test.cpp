// The HEIF header reader against libheif's own decode of real files, written
// by libheif's encoder and, where a rule needs a property the encoder does
// not write, edited in place (the same box lengths, so the item locations
// still hold): wherever the reader answers, its facts are the decode's.

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "converter/formats/decode/decode_test_support.hpp"
#include "converter/formats/decode/heif_boxes.hpp"
#include "converter/formats/decode/probe.hpp"
#include "support/result_matchers.hpp"

// x265, behind libheif's encoder, keeps a few buffers for the whole process:
// not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace quorvex::converter {
namespace {

using Bytes = std::vector<std::uint8_t>;
using codecs::heif_boxes::HeadStatus;

heif_error append_output(heif_context*, const void* data, std::size_t size, void* user) {
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A flat grey picture encoded by libheif (x265). Sizes that HEVC cannot code
// as they are come out padded and cropped again: by a clap property, or by a
// one-tile grid when `grid` is set.
Bytes encode_heif(int width, int height, bool alpha, bool grid, heif_orientation orientation = heif_orientation_normal) {
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    Bytes out;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        std::memset(plane, 128, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        heif_encoder_set_lossy_quality(encoder, 50);
        options->macOS_compatibility_workaround = grid ? 1 : 0;
        options->image_orientation = orientation;
        heif_writer writer{1, append_output};
        if (heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok)
            heif_context_write(context, &writer, &out);
    }
    heif_encoding_options_free(options);
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    heif_deinit();
    return out;
}

// The offset of the first box of `type` (its size field) before the media data.
std::size_t find_box(const Bytes& file, std::string_view type) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    const std::size_t at = text.find(type);
    EXPECT_TRUE(at != std::string_view::npos && at >= 4 && at < text.find("mdat")) << type;
    return at == std::string_view::npos ? 0 : at - 4;
}

void put_u32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The association bytes of the first (and only) item of a version-0 ipma.
std::span<std::uint8_t> first_associations(Bytes& file) {
    const std::size_t ipma = find_box(file, "ipma");
    return std::span(file).subspan(ipma + 19, file[ipma + 18]);
}

std::optional<ImageFacts> decoded_facts(const Bytes& file) {
    const auto image = decode_image_bytes(file);
    if (!image) return std::nullopt;
    return facts_of(*image);
}

// The probe over the file on disk, which must agree with the reading of the
// same bytes in memory.
std::optional<ImageFacts> probed_facts(const Bytes& file) {
    test::ScratchDir dir;
    test::write_file_bytes(dir / "image.heic", file);
    const auto facts = probe_image_header(dir / "image.heic");
    const auto picture = codecs::heif_boxes::read_heif_bytes(file);
    EXPECT_EQ(facts.has_value(), picture.has_value());
    if (facts && picture) {
        EXPECT_EQ(facts->width, picture->width);
        EXPECT_EQ(facts->height, picture->height);
        EXPECT_EQ(facts->has_alpha, picture->has_alpha);
    }
    return facts;
}

TEST(HeifBoxes, AnswersAsTheDecodeForFilesAsTheEncoderWritesThem) {
    const struct {
        const char* name;
        Bytes file;
        ImageFacts facts;
    } cases[] = {
        {"plain", encode_heif(128, 64, false, false), {128, 64, false, 8}},
        {"alpha image", encode_heif(128, 64, true, false), {128, 64, true, 8}},
        // A one-tile grid cropped to an odd size, with and without alpha.
        {"grid", encode_heif(33, 17, false, true), {33, 17, false, 8}},
        {"grid with alpha", encode_heif(33, 17, true, true), {33, 17, true, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        EXPECT_EQ(decoded_facts(c.file), c.facts);
        EXPECT_EQ(probed_facts(c.file), c.facts);
    }
}

TEST(HeifBoxes, LeavesTransformsBeforeTheSizeToTheDecode) {
    // libheif 1.15 writes crop and rotation ahead of ispe, which then holds the
    // final size rather than the coded one: not what the reader can rely on.
    for (const auto& file : {encode_heif(33, 17, false, false), encode_heif(128, 64, false, false, heif_orientation_rotate_90_cw)}) {
        ASSERT_TRUE(decoded_facts(file));
        EXPECT_FALSE(probed_facts(file));
    }
}

// A 33×17 picture coded as 64×64, its properties reordered as cameras write
// them (ispe with the coded size, then crop, then rotation) and the crop
// and rotation set per case.
struct Aperture {
    std::int32_t width_n, width_d, height_n, height_d, left_n, left_d, top_n, top_d;
};

Bytes with_transforms(const Bytes& encoded, const Aperture& aperture, std::uint8_t quarter_turns) {
    Bytes file = encoded;
    // hvcC, clap, irot, ispe, pixi as written.
    auto associations = first_associations(file);
    const std::uint8_t written[] = {0x81, 0x82, 0x03, 0x04, 0x85};
    EXPECT_TRUE(std::ranges::equal(associations, written));
    const std::uint8_t camera_order[] = {0x81, 0x04, 0x82, 0x03, 0x85};
    std::ranges::copy(camera_order, associations.begin());
    const std::size_t ispe = find_box(file, "ispe");
    put_u32(file, ispe + 12, 64);
    put_u32(file, ispe + 16, 64);
    const std::size_t clap = find_box(file, "clap");
    const std::int32_t fields[] = {aperture.width_n, aperture.width_d, aperture.height_n, aperture.height_d,
                                   aperture.left_n,  aperture.left_d,  aperture.top_n,    aperture.top_d};
    for (int i = 0; i < 8; ++i) put_u32(file, clap + 8 + 4 * i, static_cast<std::uint32_t>(fields[i]));
    file[find_box(file, "irot") + 8] = quarter_turns;
    return file;
}

TEST(HeifBoxes, CropsThenRotatesInPropertyOrder) {
    const Bytes encoded = encode_heif(33, 17, false, false, heif_orientation_rotate_90_cw);
    ASSERT_FALSE(encoded.empty());
    // Offsets are of the aperture's centre from the picture's centre.
    const struct {
        const char* name;
        Aperture aperture;
        std::uint8_t turns;
        std::uint32_t width, height;
    } cases[] = {
        {"top-left 33x17", {33, 1, 17, 1, -31, 2, -47, 2}, 0, 33, 17},
        {"top-left 33x17, a quarter turn", {33, 1, 17, 1, -31, 2, -47, 2}, 1, 17, 33},
        {"top-left 33x17, half a turn", {33, 1, 17, 1, -31, 2, -47, 2}, 2, 33, 17},
        {"centred 20x10, three quarter turns", {20, 1, 10, 1, 0, 1, 0, 1}, 3, 10, 20},
        {"shifted 20x10", {20, 1, 10, 1, 7, 1, -5, 1}, 0, 20, 10},
        // 20.5 rounds up, and so many columns are kept.
        {"fractional width", {41, 2, 10, 1, 0, 1, 0, 1}, 0, 21, 10},
        {"no crop", {64, 1, 64, 1, 0, 1, 0, 1}, 1, 64, 64},
        // Apertures overhanging an edge are cut at it. The first row is
        // rounded to the nearest (here down a row), the first column down.
        {"half a pixel over the bottom edge", {33, 1, 64, 1, 0, 1, 1, 2}, 0, 33, 63},
        {"half a pixel over the bottom edge, a quarter turn", {33, 1, 64, 1, 0, 1, 1, 2}, 1, 63, 33},
        {"half a pixel over the top edge", {33, 1, 64, 1, 0, 1, -1, 2}, 0, 33, 64},
        {"half a pixel over the right edge", {64, 1, 17, 1, 1, 2, 0, 1}, 0, 64, 17},
        {"one and a half pixels over the right edge", {64, 1, 17, 1, 3, 2, 0, 1}, 0, 63, 17},
        {"past the right edge", {20, 1, 10, 1, 40, 1, 0, 1}, 0, 2, 10},
        {"past the left edge", {20, 1, 10, 1, -40, 1, 0, 1}, 0, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = with_transforms(encoded, c.aperture, c.turns);
        const ImageFacts expected{c.width, c.height, false, 8};
        EXPECT_EQ(decoded_facts(file), expected);
        EXPECT_EQ(probed_facts(file), expected);
    }
}

// Apertures libheif refuses, and one wider than the picture, whose own size
// the decode holds to its limit.
TEST(HeifBoxes, NoAnswerForAnApertureLibheifRefusesOrHoldsToTheLimit) {
    const Bytes encoded = encode_heif(33, 17, false, false, heif_orientation_rotate_90_cw);
    const Aperture apertures[] = {
        {80, 1, 10, 1, 0, 1, 0, 1},     // wider than the picture
        {20, 0, 10, 1, 0, 1, 0, 1},     // no denominator
        {1, 1, 10, 1, 0, 1, 0, 1},      // one column
        {20, 1, 1, 1, 0, 1, 0, 1},      // one row
        {20, 1, 10, 1, 100, 1, 0, 1},   // wholly beyond the right edge
    };
    for (const auto& aperture : apertures) {
        SCOPED_TRACE(aperture.left_n);
        EXPECT_FALSE(probed_facts(with_transforms(encoded, aperture, 0)));
    }
}

TEST(HeifBoxes, AlphaOnlyFromAnAlphaAuxiliaryImage) {
    Bytes file = encode_heif(128, 64, true, false);
    ASSERT_EQ(decoded_facts(file), (ImageFacts{128, 64, true, 8}));
    // The same auxiliary image declared as depth: no alpha for either path.
    const std::size_t auxc = find_box(file, "auxC");
    const std::string_view urn = "urn:mpeg:hevc:2015:auxid:1";
    ASSERT_EQ(std::memcmp(file.data() + auxc + 12, urn.data(), urn.size()), 0);
    file[auxc + 12 + urn.size() - 1] = '2';
    EXPECT_EQ(decoded_facts(file), (ImageFacts{128, 64, false, 8}));
    EXPECT_EQ(probed_facts(file), (ImageFacts{128, 64, false, 8}));
}

TEST(HeifBoxes, GridAnsweredOnlyWhenItsDescriptorAgreesWithIspe) {
    Bytes file = encode_heif(33, 17, false, true);
    ASSERT_EQ(probed_facts(file), (ImageFacts{33, 17, false, 8}));
    // The grid's ispe (the second one; the first is the tile's) claims 40 columns.
    const std::size_t tile_ispe = find_box(file, "ispe");
    const std::size_t grid_ispe = tile_ispe + 20;
    ASSERT_EQ(std::memcmp(file.data() + grid_ispe + 4, "ispe", 4), 0);
    put_u32(file, grid_ispe + 12, 40);
    EXPECT_EQ(decoded_facts(file), (ImageFacts{33, 17, false, 8}));
    EXPECT_FALSE(probed_facts(file));
}

TEST(HeifBoxes, EssentialPropertyItDoesNotKnowMeansNoAnswer) {
    Bytes file = encode_heif(128, 64, false, false);
    // hvcC, ispe, pixi: pixi becomes a property of unknown type.
    auto associations = first_associations(file);
    ASSERT_EQ(associations.size(), 3u);
    std::memcpy(file.data() + find_box(file, "pixi") + 4, "zzzz", 4);
    associations[2] = 0x83;
    EXPECT_FALSE(probed_facts(file));
    associations[2] = 0x03;
    EXPECT_EQ(probed_facts(file), (ImageFacts{128, 64, false, 8}));
}

TEST(HeifBoxes, NoAnswerForASizeLibheifRefuses) {
    Bytes file = encode_heif(128, 64, false, false);
    put_u32(file, find_box(file, "ispe") + 12, 32769);
    EXPECT_FALSE(decoded_facts(file));
    EXPECT_FALSE(probed_facts(file));
}

TEST(HeifBoxes, NoAnswerForACutFile) {
    const Bytes whole = encode_heif(33, 17, true, true);
    const std::size_t meta = find_box(whole, "meta");
    for (const std::size_t length : {meta + 40, whole.size() - 10}) {
        SCOPED_TRACE(length);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(decoded_facts(cut));
        EXPECT_FALSE(probed_facts(cut));
    }
}

TEST(HeifBoxes, AsksForTheRestOfMetaUpToTheCap) {
    const Bytes file = encode_heif(128, 64, true, false);
    const std::size_t meta = find_box(file, "meta");
    std::uint32_t meta_length = 0;
    for (int i = 0; i < 4; ++i) meta_length = meta_length << 8 | file[meta + i];
    const std::uint64_t meta_end = meta + meta_length;

    const auto head = std::span(file).first(meta + 100);
    const auto short_head = codecs::heif_boxes::read_heif_head(head, file.size(), 1024 * 1024);
    EXPECT_EQ(short_head.status, HeadStatus::NeedsMore);
    EXPECT_EQ(short_head.wanted, meta_end);
    EXPECT_EQ(codecs::heif_boxes::read_heif_head(head, file.size(), meta_end - 1).status, HeadStatus::Unsure);
    const auto full = codecs::heif_boxes::read_heif_head(std::span(file).first(meta_end), file.size(), meta_end);
    EXPECT_EQ(full.status, HeadStatus::Complete);
}

}  // namespace
}  // namespace quorvex::converter
