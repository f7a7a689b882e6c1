// Where the conversion commands put their files when the output folder's
// path is swapped for a link during the run, is very deep, or leads nowhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "converter/commands/convert_batch.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/commands/convert_multisize.hpp"
#include "converter/state/converter_state.hpp"
#include "support/capturing_sink.hpp"
#include "support/deep_folders.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> png_bytes(std::uint32_t side, std::uint32_t seed) {
    test::PngSpec spec;
    spec.width = side;
    spec.height = side;
    spec.seed = seed;
    return test::make_png(spec);
}

records::ConversionOptions png_options() {
    records::ConversionOptions options;
    options.format = records::OutputFormat::Png;
    return options;
}

enum class Command { Batch, MultiSize };

Result<records::BatchResult> run(Command command, const fs::path& input, const fs::path& output_dir) {
    ConverterState state;
    test::CapturingSink events;
    if (command == Command::Batch) {
        records::BatchConversionRequest request;
        request.inputPaths = {input.string()};
        request.outputDir = output_dir.string();
        request.options = png_options();
        return convert_batch(state, events, request);
    }
    records::MultiSizeRequest request;
    request.inputPath = input.string();
    request.outputDir = output_dir.string();
    request.options = png_options();
    request.sizes = {records::SizeSpec{"full", std::nullopt, std::nullopt, "", std::nullopt}};
    return convert_multisize(state, events, request);
}

class OutputFolders : public test::ScratchDirTest {
protected:
    void TearDown() override {
        set_before_write_for_test(nullptr);
        ScratchDirTest::TearDown();
    }
};

// The output folder is swapped for a link to another folder after the run
// made (or found) it, just before the file is written: the file still goes
// into the folder that was made, and the other folder keeps what it had.
TEST_F(OutputFolders, FolderSwappedForALinkBeforeTheWriteIsNotWrittenThrough) {
    const struct {
        const char* label;
        Command command;
        bool existed;
    } cases[] = {
        {"batch, folder made by the run", Command::Batch, false},
        {"batch, folder there before", Command::Batch, true},
        {"multi-size, folder made by the run", Command::MultiSize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path root = dir_ / c.label;
        const fs::path output_dir = root / "out" / "new";
        const fs::path elsewhere = root / "elsewhere";
        fs::create_directories(elsewhere);
        fs::create_directories(root / "out");
        if (c.existed) fs::create_directories(output_dir);
        const auto precious = png_bytes(8, 9);
        test::write_file_bytes(elsewhere / "a.png", precious);
        test::write_file_bytes(root / "a.png", png_bytes(16, 1));

        std::atomic<bool> swapped{false};
        set_before_write_for_test([&](const fs::path&) {
            if (swapped.exchange(true)) return;
            fs::rename(output_dir, root / "out" / "away");
            fs::create_directory_symlink(elsewhere, output_dir);
        });
        const auto result = run(c.command, root / "a.png", output_dir);
        set_before_write_for_test(nullptr);

        ASSERT_TRUE(result.has_value()) << result.error().joined();
        EXPECT_TRUE(swapped);
        EXPECT_EQ(result->successful.size(), 1u);
        EXPECT_TRUE(test::read_file_bytes(elsewhere / "a.png") == precious) << "the other folder's file was replaced";
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
        EXPECT_TRUE(fs::is_regular_file(root / "out" / "away" / "a.png"));
    }
}

// The first file of a batch makes the output folder; before the next file
// is written the folder is swapped for a link. The run made that folder, so
// the next file goes into it too, never through the link. One thread keeps
// the order of the files fixed.
TEST_F(OutputFolders, FolderTheRunMadeIsNotLookedUpAgainForItsNextFile) {
    const fs::path output_dir = dir_ / "out" / "new";
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dir_ / "out");
    const auto precious = png_bytes(8, 9);
    test::write_file_bytes(elsewhere / "b.png", precious);
    test::write_file_bytes(dir_ / "a.png", png_bytes(16, 1));
    test::write_file_bytes(dir_ / "b.png", png_bytes(16, 2));

    int writes = 0;
    set_before_write_for_test([&](const fs::path&) {
        if (++writes != 1) return;
        fs::rename(output_dir, dir_ / "out" / "away");
        fs::create_directory_symlink(elsewhere, output_dir);
    });
    records::BatchConversionRequest request;
    request.inputPaths = {(dir_ / "a.png").string(), (dir_ / "b.png").string()};
    request.outputDir = output_dir.string();
    request.options = png_options();
    ConverterState state;
    test::CapturingSink events;
    Result<records::BatchResult> result;
    tbb::task_arena(1).execute([&] { result = convert_batch(state, events, request); });
    set_before_write_for_test(nullptr);

    ASSERT_TRUE(result.has_value()) << result.error().joined();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(result->successful.size(), 2u);
    EXPECT_TRUE(test::read_file_bytes(elsewhere / "b.png") == precious) << "the other folder's file was replaced";
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "away" / "a.png"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "away" / "b.png"));
}

// Every single name is short; only the whole path is long, past what many
// by-name calls accept. A single name past the system's limit stays a clear
// failure of that file.
TEST_F(OutputFolders, BatchWritesIntoOutputFoldersOfAnyDepth) {
    test::write_file_bytes(dir_ / "a.png", png_bytes(16, 1));
    const struct {
        const char* label;
        std::size_t names;
        std::size_t name_length;
        bool written;
    } cases[] = {
        {"2.3 KB", 9, 250, true},
        {"5 KB", 20, 250, true},
        {"one name of 300 bytes", 1, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> names = test::deep_folder_names(c.names, c.name_length);
        fs::path output_dir = dir_;
        for (const std::string& name : names) output_dir /= name;
        const auto result = run(Command::Batch, dir_ / "a.png", output_dir);
        ASSERT_TRUE(result.has_value()) << result.error().joined();
        if (!c.written) {
            ASSERT_EQ(result->failed.size(), 1u);
            EXPECT_EQ(result->failed[0].error, "Failed to create output directory: File name too long");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
            continue;
        }
        ASSERT_EQ(result->successful.size(), 1u) << (result->failed.empty() ? "" : result->failed[0].error);
        EXPECT_EQ(result->successful[0].outputPath, (output_dir / "a.png").string());
        names.push_back("a.png");
        const int written = test::open_below(dir_, names, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(written, 0);
        struct stat st {};
        EXPECT_EQ(::fstat(written, &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), result->successful[0].newSize);
        ::close(written);
        test::remove_tree(dir_, names.front());
    }
}

// An output folder that is a link to a place that is gone (a data disk not
// mounted) gives the system's reason, in the one form every command uses;
// nothing is made where the link leads.
TEST_F(OutputFolders, OutputFolderLinkedToAPlaceThatIsGoneGivesTheReason) {
    const fs::path input = dir_ / "a.png";
    test::write_file_bytes(input, png_bytes(16, 1));
    fs::create_directory_symlink(dir_ / "unmounted" / "Pictures", dir_ / "Pictures");
    const std::string reason = "Failed to create output directory: No such file or directory";
    for (const fs::path& output_dir : {dir_ / "Pictures", dir_ / "Pictures" / "sub"}) {
        SCOPED_TRACE(output_dir);
        ConverterState state;
        const auto single = convert_image(state, input.string(), (output_dir / "a.webp").string(), png_options());
        ASSERT_FALSE(single.has_value());
        EXPECT_EQ(single.error().outermost(), reason);

        const auto batch = run(Command::Batch, input, output_dir);
        ASSERT_TRUE(batch.has_value()) << batch.error().joined();
        ASSERT_EQ(batch->failed.size(), 1u);
        EXPECT_EQ(batch->failed[0].error, reason);

        const auto sizes = run(Command::MultiSize, input, output_dir);
        ASSERT_FALSE(sizes.has_value());
        EXPECT_EQ(sizes.error().outermost(), reason);
    }
    EXPECT_FALSE(fs::exists(dir_ / "unmounted"));
}

}  // namespace
}  // namespace quorvex::converter
