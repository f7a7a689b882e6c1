// Thumbnails served by the asset route: made by our decoders from real photos,
// upright, small, scoped like the files themselves (decided on the file
// actually opened), and cached by file state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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
#include "asset_addresses.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::encoded;
using test::thumbnail_address;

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

    // A rendition of a file opened inside the scope.
    Result<std::shared_ptr<const std::string>> made(ThumbnailCache& from, const fs::path& file, std::uint32_t edge) {
        auto opened = scope.open(file);
        if (!opened) return std::unexpected(opened.error());
        return from.get(*opened, edge);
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
    ASSERT_TRUE(whole.file);
    EXPECT_EQ(descriptor_path(*whole.file), fs::canonical(photo));
}

// The route looks at the path when the request arrives, but the thumbnail is
// made later, once a turn comes: a path swapped for a link to a picture
// outside the folders in between must not bring that picture in.
TEST_F(ThumbnailRoute, APathSwappedForALinkOutsideBeforeTheOpenIsRefused) {
    const fs::path outside = temp.path() / "outside";
    test::write_file(outside / "race.png", test::make_png({.width = 300, .height = 100, .seed = 7}));
    struct Case {
        const char* name;
        fs::path requested;
        fs::path swapped;  // replaced by a link to `outside` or into it
        fs::path target;
    };
    const Case cases[] = {
        {"the file", temp.path() / "allowed/race.png", temp.path() / "allowed/race.png", outside / "race.png"},
        {"a parent folder", temp.path() / "allowed/folder/race.png", temp.path() / "allowed/folder", outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(c.requested, test::make_png({.width = 100, .height = 100}));
        const auto reply = serve_asset_request(scope, thumbnail_address(c.requested, 48), &cache);
        ASSERT_EQ(reply.status, 200) << reply.error;
        ASSERT_TRUE(reply.deferred);

        cache.before_open_for_test = [&c](const fs::path&) {
            fs::remove_all(c.swapped);
            fs::create_symlink(c.target, c.swapped);
        };
        const auto answer = reply.deferred();
        cache.before_open_for_test = nullptr;
        EXPECT_EQ(answer.status, 403) << answer.error;
        EXPECT_TRUE(answer.body.empty());
        EXPECT_NE(answer.error.find("outside the allowed folders"), std::string::npos) << answer.error;
    }
}

// Links inside the folders are served by where they lead, by both routes.
TEST_F(ThumbnailRoute, ALinkIsServedOnlyWhenItLeadsInside) {
    const fs::path allowed = temp.path() / "allowed";
    test::write_file(temp.path() / "outside/secret.png", test::make_png({.width = 300, .height = 100}));
    test::write_file(allowed / "inner.png", test::make_png({.width = 100, .height = 200}));
    fs::create_symlink(temp.path() / "outside/secret.png", allowed / "to-outside.png");
    fs::create_symlink(allowed / "inner.png", allowed / "folder-link.png");
    fs::create_symlink(temp.path() / "outside", allowed / "outside-folder");
    struct Case {
        fs::path link;
        int status;
    };
    const Case cases[] = {
        {allowed / "to-outside.png", 403},
        {allowed / "outside-folder/secret.png", 403},
        {allowed / "folder-link.png", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto thumbnail = fetch(thumbnail_address(c.link, 48));
        EXPECT_EQ(thumbnail.status, c.status) << thumbnail.error;
        const auto file = serve_asset_request(scope, "/" + encoded(c.link), &cache);
        EXPECT_EQ(file.status, c.status) << file.error;
        if (c.status != 200) continue;
        EXPECT_EQ(decoded(thumbnail).width, 48u);
        ASSERT_TRUE(file.file);
        EXPECT_EQ(descriptor_path(*file.file), fs::canonical(allowed / "inner.png"));
    }
}

// The file route answers with the file it decided on, already open: what its
// path leads to afterwards is not what the window streams.
TEST_F(ThumbnailRoute, TheFileRouteHandsOverTheFileItDecidedOn) {
    const fs::path race = temp.write("allowed/race.png", "inside");
    temp.write("outside/secret.png", "outside, and longer");
    auto reply = serve_asset_request(scope, "/" + encoded(race), &cache);
    ASSERT_EQ(reply.status, 200) << reply.error;
    ASSERT_TRUE(reply.file);
    EXPECT_EQ(reply.content_type, "image/png");

    fs::remove(race);
    fs::create_symlink(temp.path() / "outside/secret.png", race);
    std::string streamed(64, '\0');
    const ssize_t got = ::pread(reply.file->fd(), streamed.data(), streamed.size(), 0);
    ASSERT_GE(got, 0);
    streamed.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(streamed, "inside");
}

TEST_F(ThumbnailRoute, CachedUntilTheFileChangesAndBoundedInBytes) {
    const fs::path file = temp.path() / "allowed/pic.png";
    test::write_file(file, test::make_png({.width = 400, .height = 200}));
    auto first = made(cache, file, 64);
    ASSERT_OK(first);
    auto again = made(cache, file, 64);
    ASSERT_OK(again);
    EXPECT_EQ(first->get(), again->get());  // no second decode

    // Rewritten in place with another size: a new rendition.
    test::write_file(file, test::make_png({.width = 200, .height = 400}));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    auto changed = made(cache, file, 64);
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
        auto rendition = made(small, other, 64);
        ASSERT_OK(rendition);
        // Within the bound, or holding the newest alone.
        EXPECT_TRUE(small.held_bytes() <= bound || small.held_bytes() == (*rendition)->size()) << small.held_bytes();
    }
}

}  // namespace
}  // namespace quorvex::desktop
