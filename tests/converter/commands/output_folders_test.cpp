// Where the conversion commands put their files when the output folder's
// path is swapped for a link during the run, or is very deep.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_write.hpp"
#include "converter/commands/convert_batch.hpp"
#include "converter/commands/convert_multisize.hpp"
#include "converter/state/converter_state.hpp"
#include "support/capturing_sink.hpp"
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
        EXPECT_EQ(test::read_file_bytes(elsewhere / "a.png"), precious);
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
        EXPECT_TRUE(fs::is_regular_file(root / "out" / "away" / "a.png"));
    }
}

// Opens `names` below `base` one at a time: a path this long cannot be
// opened whole.
int open_below(const fs::path& base, const std::vector<std::string>& names, int last_flags) {
    int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < names.size() && fd >= 0; ++i) {
        const bool last = i + 1 == names.size();
        const int next = ::openat(fd, names[i].c_str(), last ? last_flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Removes the chain `names` below `base` with the file `file` at its end.
void remove_chain(const fs::path& base, std::vector<std::string> names, const std::string& file) {
    for (std::size_t depth = names.size() + 1; depth-- > 0;) {
        const std::vector<std::string> parents(names.begin(), names.begin() + static_cast<long>(depth));
        const int parent = parents.empty() ? ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                           : open_below(base, parents, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) continue;
        if (depth == names.size()) (void)::unlinkat(parent, file.c_str(), 0);
        else (void)::unlinkat(parent, names[depth].c_str(), AT_REMOVEDIR);
        ::close(parent);
    }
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
        std::vector<std::string> names;
        fs::path output_dir = dir_;
        for (std::size_t i = 0; i < c.names; ++i) {
            names.push_back(std::string(c.name_length, static_cast<char>('a' + i)));
            output_dir /= names.back();
        }
        const auto result = run(Command::Batch, dir_ / "a.png", output_dir);
        ASSERT_TRUE(result.has_value()) << result.error().joined();
        if (!c.written) {
            ASSERT_EQ(result->failed.size(), 1u);
            EXPECT_EQ(result->failed[0].error, "Failed to create output directory");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
            continue;
        }
        ASSERT_EQ(result->successful.size(), 1u) << (result->failed.empty() ? "" : result->failed[0].error);
        EXPECT_EQ(result->successful[0].outputPath, (output_dir / "a.png").string());
        names.push_back("a.png");
        const int written = open_below(dir_, names, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(written, 0);
        struct stat st {};
        EXPECT_EQ(::fstat(written, &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), result->successful[0].newSize);
        ::close(written);
        names.pop_back();
        remove_chain(dir_, names, "a.png");
    }
}

}  // namespace
}  // namespace quorvex::converter
