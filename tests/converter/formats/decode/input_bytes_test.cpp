// An input's bytes are mapped, not read: a file cut short or lengthened while
// a decoder reads it is refused, and never ends the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/row_sink.hpp"
#include "support/corpus.hpp"
#include "support/file_bytes.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using decode_io::InputBytes;
using decode_io::InputFile;

constexpr std::size_t kFileLength = 256 * 1024;

class InputBytesTest : public test::ScratchDirTest {
protected:
    void SetUp() override { file_ = scratch_.write("input.bin", std::string(kFileLength, '\xAB')); }
    InputBytes whole() { return InputBytes::whole(InputFile::open(file_).value()).value(); }
    fs::path file_;
};

std::uint64_t sum(const InputBytes& bytes) { return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0}); }

TEST_F(InputBytesTest, HoldsTheFileAsItIs) {
    const InputBytes bytes = whole();
    ASSERT_EQ(bytes.size(), kFileLength);
    EXPECT_EQ(sum(bytes), std::uint64_t{0xAB} * kFileLength);
    EXPECT_TRUE(bytes.unchanged());

    const auto head = InputBytes::head(InputFile::open(file_).value(), 100).value();
    EXPECT_EQ(head.size(), 100u);
    EXPECT_EQ(head.bytes()[99], 0xAB);

    const auto empty = InputBytes::whole(InputFile::open(scratch_.write("empty.bin", "")).value());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->unchanged());

    const auto over = InputBytes::whole(InputFile::open(file_).value(), kFileLength - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), std::errc::file_too_large);
}

// Cut short under the mapping: the lost pages read as zeros instead of
// raising SIGBUS, and the bytes say they are not the file's.
TEST_F(InputBytesTest, FileCutShortWhileMappedReadsZerosAndIsRefused) {
    const InputBytes bytes = whole();
    ASSERT_EQ(::truncate(file_.c_str(), 100), 0);
    EXPECT_EQ(bytes.bytes()[0], 0xAB);
    EXPECT_EQ(bytes.bytes()[kFileLength - 1], 0);
    EXPECT_LT(sum(bytes), std::uint64_t{0xAB} * 4096);
    EXPECT_FALSE(bytes.unchanged());
}

TEST_F(InputBytesTest, FileLengthenedWhileMappedIsRefused) {
    const InputBytes bytes = whole();
    ASSERT_EQ(::truncate(file_.c_str(), kFileLength + 1), 0);
    EXPECT_EQ(sum(bytes), std::uint64_t{0xAB} * kFileLength);
    EXPECT_FALSE(bytes.unchanged());
}

// A SIGBUS that is not ours still reaches the handler that was there before.
TEST_F(InputBytesTest, OtherFaultsReachThePreviousHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path other = scratch_.write("other.bin", std::string(kFileLength, 'x'));
    const auto fault_outside_inputs = [&] {
        struct sigaction action {};
        action.sa_handler = [](int) { ::_exit(42); };
        ::sigaction(SIGBUS, &action, nullptr);
        const InputBytes bytes = whole();  // the input guard goes in front of that handler
        const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
        const void* mapped = ::mmap(nullptr, kFileLength, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED || ::truncate(other.c_str(), 0) != 0) ::_exit(1);
        (void)static_cast<const volatile std::uint8_t*>(mapped)[kFileLength - 1];
        ::_exit(0);
    };
    EXPECT_EXIT(fault_outside_inputs(), ::testing::ExitedWithCode(42), "");
}

// Decoders that hand their rows to a sink are asked for it once they have
// read the header; this one cuts the file short there.
class CuttingSink final : public RowSink {
public:
    explicit CuttingSink(fs::path file) : file_(std::move(file)) {}
    std::uint32_t accept(PixelLayout, Dimensions) override {
        cut = ::truncate(file_.c_str(), 1024) == 0;
        return 0;  // decode whole
    }
    Result<std::uint8_t*> rows_to_fill(std::uint32_t) override { return fail("not streaming"); }
    Status take(std::uint32_t) override { return fail("not streaming"); }
    bool cut = false;

private:
    fs::path file_;
};

TEST(ReadInputImage, FileCutShortWhileDecodedIsRefused) {
    const test::ScratchDir dir;
    for (const char* name : {"photos/storm.jpg", "alpha/stripes-gray-alpha.png"}) {
        for (const bool by_descriptor : {false, true}) {
            SCOPED_TRACE(std::string(name) + (by_descriptor ? " by descriptor" : " by path"));
            const fs::path file = dir / fs::path(name).filename().string();
            test::write_file_bytes(file, test::read_file_bytes(test::corpus_dir() / name));
            CuttingSink sink(file);
            Result<DecodedInput> input;
            if (by_descriptor) {
                const auto handle = open_regular_file(file);
                ASSERT_TRUE(handle);
                input = read_input_image(*handle, file, nullptr, &sink);
            } else {
                input = read_input_image(file, nullptr, &sink);
            }
            ASSERT_TRUE(sink.cut);
            ASSERT_FALSE(input);
            EXPECT_EQ(input.error().chain(),
                      (std::vector<std::string>{"Failed to decode image", decode_io::kInputChanged}));
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
