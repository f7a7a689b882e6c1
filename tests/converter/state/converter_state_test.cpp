/*
 * Tests ConverterState: its single-run guard with cancellation, the progress and session totals it
 * keeps, and its decode cache. begin_conversion succeeds only while no run is active, and a cancel
 * request lasts only from begin to end. Decoded images are cached under a file identity read by
 * read_file_identity: canonical path, last-write time split into low and high parts, and size. A
 * lookup hits only while all of these match. Storing an entry for another file replaces the one
 * entry held, and callers keep whatever image they already hold.
 */
#include "converter/state/converter_state.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/state/file_identity.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

std::shared_ptr<const DecodedImage> tiny_image(std::uint8_t fill) {
    DecodedImage image = make_image8(PixelLayout::L8, 2, 2);
    for (auto& v : image.u8()) v = fill;
    return std::make_shared<const DecodedImage>(std::move(image));
}

void store_file(ConverterState& state, const fs::path& path, std::shared_ptr<const DecodedImage> image) {
    const auto id = read_file_identity(path);
    // ASSERT_TRUE returns from this helper only, so the calling test goes on without an entry
    // stored.
    ASSERT_TRUE(id);
    state.store_decode_cache(id->canonical_path, id->last_write_time_low, id->last_write_time_high, id->file_size,
                             std::move(image));
}

void set_mtime(const fs::path& path, time_t seconds, long nanos) {
    // Sets the access time and the modification time to the same value, down to the nanosecond;
    // flag 0 follows symlinks.
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ConverterStateGuard, SecondBeginFailsUntilTheFirstEnds) {
    ConverterState state;
    EXPECT_TRUE(state.begin_conversion());
    EXPECT_FALSE(state.begin_conversion());
    EXPECT_TRUE(state.busy());
    state.end_conversion();
    EXPECT_FALSE(state.busy());
    EXPECT_TRUE(state.begin_conversion());
    state.end_conversion();
}

TEST(ConverterStateGuard, CancelIsRefusedWhenIdleAndClearedByBeginAndEnd) {
    ConverterState state;
    EXPECT_FALSE(state.request_cancel());
    EXPECT_FALSE(state.cancel_requested());

    ASSERT_TRUE(state.begin_conversion());
    EXPECT_TRUE(state.request_cancel());
    EXPECT_TRUE(state.cancel_requested());
    EXPECT_FALSE(state.begin_conversion());  // a refused begin changes nothing
    EXPECT_TRUE(state.cancel_requested());
    state.end_conversion();
    EXPECT_FALSE(state.cancel_requested());
}

TEST(ConverterStateGuard, GuardObjectReleasesOnScopeExitOnlyOnce) {
    ConverterState state;
    ASSERT_TRUE(state.begin_conversion());
    {
        ConversionGuard guard(state);
        // After release the guard's destructor no longer ends the run, so it cannot end a run that
        // someone else began.
        guard.release();
        ASSERT_TRUE(state.begin_conversion());  // someone else's run
    }
    EXPECT_TRUE(state.busy());  // the released guard did not end the other run
    state.end_conversion();
}

TEST(ConverterStateProgress, EmptiedByEveryBeginAndKeptAfterEnd) {
    ConverterState state;
    EXPECT_FALSE(state.progress());
    records::ConversionProgress progress{"/in/a.png", 1, 2, 50.0, "Processing", 10};
    ASSERT_TRUE(state.begin_conversion());
    state.store_progress(progress);
    state.end_conversion();
    // Progress outlives end_conversion and is emptied only by the next begin.
    EXPECT_EQ(state.progress(), progress);
    ASSERT_TRUE(state.begin_conversion());
    EXPECT_FALSE(state.progress());
    state.end_conversion();
}

TEST(ConverterStateStats, AddsUp) {
    ConverterState state;
    state.add_session_stats(100, 1);
    // A call that saves zero bytes still counts its file.
    state.add_session_stats(0, 1);
    EXPECT_EQ(state.session_stats().bytes_saved, 100u);
    EXPECT_EQ(state.session_stats().files_converted, 2u);
}

TEST(DecodeCache, HitsTheSameFileByAnyFormOfItsPath) {
    ScratchDir dir;
    const fs::path file = dir / "sub/a.png";
    test::write_text(file, "0123456789");
    fs::create_directory_symlink(dir / "sub", dir / "link");
    ConverterState state;
    EXPECT_FALSE(state.lookup_decode_cache(file));  // empty cache
    const auto image = tiny_image(7);
    store_file(state, file, image);

    // Each form resolves to the same canonical path, through ".", "..", or the directory symlink.
    for (const fs::path& form : {file, dir.path() / "sub/./a.png", dir.path() / "sub/../sub/a.png",
                                 dir.path() / "link/a.png"}) {
        const auto hit = state.lookup_decode_cache(form);
        ASSERT_TRUE(hit) << form;
        EXPECT_EQ(hit->image, image);  // shared, not copied
        EXPECT_EQ(hit->file_size, 10u);
    }
    EXPECT_FALSE(state.lookup_decode_cache(dir / "sub/missing.png"));
}

TEST(DecodeCache, MissesAfterTheFileChangedTimeOrLength) {
    ScratchDir dir;
    const fs::path file = dir / "a.png";
    test::write_text(file, "0123456789");
    set_mtime(file, 1'700'000'000, 500);
    ConverterState state;
    store_file(state, file, tiny_image(1));
    ASSERT_TRUE(state.lookup_decode_cache(file));

    // 100 nanoseconds of difference is enough for a miss.
    set_mtime(file, 1'700'000'000, 600);  // a newer last-write time
    EXPECT_FALSE(state.lookup_decode_cache(file));

    // Putting the old time back makes the entry valid again, as the identity holds no contents.
    set_mtime(file, 1'700'000'000, 500);
    ASSERT_TRUE(state.lookup_decode_cache(file));
    test::write_text(file, "01234567890");  // longer, same time
    set_mtime(file, 1'700'000'000, 500);
    EXPECT_FALSE(state.lookup_decode_cache(file));
}

TEST(DecodeCache, SameLengthAndTimeIsTakenAsTheSameFile) {
    ScratchDir dir;
    const fs::path file = dir / "a.png";
    test::write_text(file, "aaaaaaaaaa");
    set_mtime(file, 1'600'000'000, 0);
    ConverterState state;
    store_file(state, file, tiny_image(1));
    // Same length and same time, different contents: the cache cannot tell the two apart and
    // counts a hit.
    test::write_text(file, "bbbbbbbbbb");
    set_mtime(file, 1'600'000'000, 0);
    EXPECT_TRUE(state.lookup_decode_cache(file));
}

TEST(DecodeCache, ReplacingTheEntryKeepsImagesThatAreStillInUse) {
    ScratchDir dir;
    test::write_text(dir / "a.png", "a");
    test::write_text(dir / "b.png", "bb");
    ConverterState state;
    store_file(state, dir / "a.png", tiny_image(1));
    const auto in_use = state.lookup_decode_cache(dir / "a.png");
    ASSERT_TRUE(in_use);
    // The cache holds only one entry, so storing b pushes a out.
    store_file(state, dir / "b.png", tiny_image(2));
    EXPECT_FALSE(state.lookup_decode_cache(dir / "a.png"));
    // A count of 1 shows the state gave up its reference and left this copy the only owner.
    EXPECT_EQ(in_use->image.use_count(), 1);  // only our reference is left
    EXPECT_EQ(in_use->image->u8()[0], 1);
    EXPECT_EQ(state.lookup_decode_cache(dir / "b.png")->file_size, 2u);
}

TEST(FileIdentity, MatchesWhatTheInputReaderRecords) {
    ScratchDir dir;
    const fs::path file = dir / "a.png";
    test::write_file(file, test::make_png({}));
    set_mtime(file, 1'700'000'000, 123'456'789);
    // The "./" form must give the same canonical path as the plain path given to the input reader.
    const auto id = read_file_identity(dir.path() / "./a.png");
    const auto input = read_input_image(file);
    ASSERT_TRUE(id);
    ASSERT_OK(input);
    EXPECT_EQ(id->canonical_path, input->canonical_path);
    EXPECT_EQ(id->last_write_time_low, input->last_write_time_low);
    EXPECT_EQ(id->last_write_time_high, input->last_write_time_high);
    EXPECT_EQ(id->file_size, input->file_size);
}

}  // namespace
}  // namespace quorvex::converter
