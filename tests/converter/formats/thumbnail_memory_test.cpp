// A thumbnail costs the memory of the picture it shows, however long the file
// that holds the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/regular_file.hpp"
#include "converter/formats/thumbnail.hpp"
#include "support/corpus.hpp"
#include "support/input_kinds.hpp"
#include "support/scratch_dir.hpp"
#include "support/sparse_file.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

TEST(RenderThumbnail, LongSparseInputCostsWhatItsPictureCosts) {
    // Reading the file whole would hold 2 GiB; the pictures (8 and 2.3
    // megapixels) need far less, even under the sanitizers.
    constexpr std::uint64_t kMost = 600ULL << 20;
    const test::ScratchDir dir;
    for (const std::string source : {"exif/picosdeeuropa-exiv2-gps.jpg", "alpha/gulp.png"}) {
        const fs::path file = dir / ("long" + fs::path(source).extension().string());
        ASSERT_TRUE(test::write_sparse_copy(test::corpus_dir() / source, file, test::kLongestInput));
        // In a child of its own, whose peak is this thumbnail's.
        const auto render_within_memory = [&] {
            const auto handle = open_regular_file(file);
            const bool made = handle && render_thumbnail(*handle, file, 96).has_value();
            const std::uint64_t peak = test::peak_memory_bytes();
            std::fprintf(stderr, "made: %d, peak: %llu MiB\n", made, static_cast<unsigned long long>(peak >> 20));
            std::_Exit(made && peak < kMost ? 0 : 1);
        };
        EXPECT_EXIT(render_within_memory(), ::testing::ExitedWithCode(0), "") << source;
        fs::remove(file);
    }
}

}  // namespace
}  // namespace quorvex::converter
