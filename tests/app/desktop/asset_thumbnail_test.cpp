// Thumbnails served by the asset route: made by our decoders from real photos,
// upright, small, scoped like the files themselves, and cached by file state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/desktop/asset_request.hpp"
#include "app/desktop/thumbnail_cache.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/pipeline.hpp"
#include "support/corpus.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

std::string encoded(const fs::path& p) {
    std::string out;
    for (unsigned char c : p.string()) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string thumbnail_address(const fs::path& p, int edge) {
    return "/thumbnail/" + std::to_string(edge) + "/" + encoded(p);
}

struct ThumbnailRoute : ::testing::Test {
    ScratchDir temp;
    fs::path corpus = test::corpus_dir();
    FolderScope scope{std::vector<fs::path>{corpus, temp.path() / "allowed"}};
    ThumbnailCache cache{1u << 20, 2};

    // The answer as the window gets it: a deferred reply made off the main thread.
    window::SchemeReply fetch(const std::string& address) {
        window::SchemeReply reply = serve_asset_request(scope, address, &cache);
        if (reply.status != 200) return reply;
        EXPECT_TRUE(reply.deferred) << address;
        if (!reply.deferred) return reply;
        return reply.deferred();
    }

    // The served WebP decoded again by the engine.
    converter::DecodedImage decoded(const window::SchemeReply& reply, const std::string& name = "t.webp") {
        const fs::path file = temp.path() / name;
        std::ofstream(file, std::ios::binary) << reply.body;
        auto input = converter::read_input_image(file);
        EXPECT_TRUE(input) << (input ? "" : input.error().joined());
        return input ? std::move(input->image) : converter::DecodedImage{};
    }
};

TEST_F(ThumbnailRoute, PhotosBecomeSmallUprightWebpWhoseShorterSideIsTheEdge) {
    struct Case {
        const char* file;
        std::uint32_t width, height;
        bool alpha;
    };
    const Case cases[] = {
        {"photos/kleiber.jpg", 171, 96, false},      // 6028 x 3391, reduced in the DCT
        {"exif/friends-orient6.jpg", 96, 144, false},  // stored 3088 x 2056, shown turned
        {"photos/bridge.png", 171, 96, false},       // 4352 x 2448, rows shrunk as decoded
        {"heic/sunset.heic", 144, 96, false},        // a format the web view cannot draw
        {"avif/wizard-alpha.avif", 96, 128, true},
        {"other/smile.gif", 48, 48, true},           // already small: never enlarged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto reply = fetch(thumbnail_address(corpus / c.file, 96));
        ASSERT_EQ(reply.status, 200) << reply.error;
        EXPECT_EQ(reply.content_type, "image/webp");
        EXPECT_LT(reply.body.size(), 40'000u);
        const auto image = decoded(reply);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(converter::has_alpha(image.layout), c.alpha);
    }
}

TEST_F(ThumbnailRoute, ATurnedPhotoShowsWhatTheConvertedPhotoShows) {
    // The engine's own conversion turns the photo upright; the thumbnail must
    // hold the same scene, not a mirrored or oppositely turned one.
    const fs::path photo = corpus / "exif/friends-orient6.jpg";
    records::ConversionOptions options;
    options.format = records::OutputFormat::Png;
    options.stripMetadata = true;
    options.resize = records::ResizeMode::exact(96, 144);
    const fs::path reference_file = temp.path() / "reference.png";
    ASSERT_OK(converter::decode_and_convert(photo, reference_file, options));
    auto reference = converter::read_input_image(reference_file);
    ASSERT_OK(reference);
    const auto thumbnail = decoded(fetch(thumbnail_address(photo, 96)));
    ASSERT_EQ(thumbnail.width, reference->image.width);
    ASSERT_EQ(thumbnail.height, reference->image.height);
    ASSERT_EQ(thumbnail.layout, reference->image.layout);

    double difference = 0;
    const auto& a = thumbnail.u8();
    const auto& b = reference->image.u8();
    for (std::size_t i = 0; i < a.size(); ++i) difference += std::abs(int{a[i]} - int{b[i]});
    EXPECT_LT(difference / static_cast<double>(a.size()), 8.0);
}

TEST_F(ThumbnailRoute, RefusesWhatTheFileRouteRefusesAndEdgesOutOfRange) {
    temp.write("outside/secret.png");
    temp.write("allowed/folder/inner.png");
    temp.write("allowed/notes.png", "not a picture");
    const fs::path photo = corpus / "photos/storm.jpg";
    struct Case {
        std::string address;
        int status;
    };
    const Case cases[] = {
        {thumbnail_address(temp.path() / "outside/secret.png", 96), 403},
        {thumbnail_address(temp.path() / "allowed/../outside/secret.png", 96), 403},
        {thumbnail_address(temp.path() / "allowed/missing.png", 96), 403},
        {thumbnail_address(temp.path() / "allowed/folder", 96), 404},
        {thumbnail_address(temp.path() / "allowed/notes.png", 96), 404},  // found, but not decodable
        {thumbnail_address(photo, 8), 404},
        {thumbnail_address(photo, 4096), 404},
        {"/thumbnail/9x/" + encoded(photo), 404},
        {"/thumbnail/" + encoded(photo), 404},
    };
    for (const auto& c : cases) {
        const auto reply = fetch(c.address);
        EXPECT_EQ(reply.status, c.status) << c.address;
        EXPECT_TRUE(reply.body.empty()) << c.address;
    }
    // The file's own address is unchanged beside the thumbnails.
    const auto whole = serve_asset_request(scope, "/" + encoded(photo), &cache);
    EXPECT_EQ(whole.status, 200);
    EXPECT_FALSE(whole.deferred);
    EXPECT_EQ(whole.file, fs::canonical(photo));
}

TEST_F(ThumbnailRoute, CachedUntilTheFileChangesAndBoundedInBytes) {
    const fs::path file = temp.path() / "allowed/pic.png";
    test::write_file(file, test::make_png({.width = 400, .height = 200}));
    auto first = cache.get(file, 64);
    ASSERT_OK(first);
    auto again = cache.get(file, 64);
    ASSERT_OK(again);
    EXPECT_EQ(first->get(), again->get());  // no second decode

    // Rewritten in place with another size: a new rendition.
    test::write_file(file, test::make_png({.width = 200, .height = 400}));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    auto changed = cache.get(file, 64);
    ASSERT_OK(changed);
    EXPECT_NE(first->get(), changed->get());
    window::SchemeReply reply;
    reply.body = **changed;
    const auto image = decoded(reply);
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 128u);

    // A bound of a few renditions keeps the most recent ones only.
    const std::size_t bound = 3 * (*changed)->size();
    ThumbnailCache small(bound, 1);
    for (int i = 0; i < 12; ++i) {
        const fs::path other = temp.path() / ("allowed/noise" + std::to_string(i) + ".png");
        test::write_file(other, test::make_png({.width = 200, .height = 400, .seed = static_cast<std::uint32_t>(i + 2)}));
        auto made = small.get(other, 64);
        ASSERT_OK(made);
        // Within the bound, or holding the newest alone.
        EXPECT_TRUE(small.held_bytes() <= bound || small.held_bytes() == (*made)->size()) << small.held_bytes();
    }
}

}  // namespace
}  // namespace quorvex::desktop
