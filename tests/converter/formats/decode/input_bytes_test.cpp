// An input's bytes are mapped, not read: a file cut short, lengthened or
// written to while a decoder reads it is refused, and never ends the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/probe.hpp"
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

// Writes to a file while it is read, as another program may. Each keeps the
// file's length, so no mapped page is lost and only the file's stamp tells.
struct Rewrite {
    const char* name;
    void (*apply)(const fs::path& file, const std::vector<std::uint8_t>& original);
};

void write_at(const fs::path& file, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes, count, static_cast<off_t>(offset)), static_cast<ssize_t>(count));
    ::close(fd);
}

const Rewrite kRewrites[] = {
    {"same-length write into the middle",
     [](const fs::path& file, const std::vector<std::uint8_t>& original) {
         const std::vector<std::uint8_t> block(4096, 0x55);
         write_at(file, original.size() / 2, block.data(), block.size());
     }},
    {"cut inside the last page, then written back",
     [](const fs::path& file, const std::vector<std::uint8_t>& original) {
         const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
         const std::size_t cut = std::min<std::size_t>(16, (original.size() - 1) % page);
         ASSERT_GT(cut, 0u);
         const std::size_t kept = original.size() - cut;
         ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kept)), 0);
         write_at(file, kept, original.data() + kept, cut);
     }},
    {"truncated to 0, then rewritten",
     [](const fs::path& file, const std::vector<std::uint8_t>& original) {
         ASSERT_EQ(::truncate(file.c_str(), 0), 0);
         write_at(file, 0, original.data(), original.size());
     }},
};

// Decoders that hand their rows to a sink ask it once they have read the
// header, while the rest of the file is still to be read: this one changes
// the file there.
class ChangingSink final : public RowSink {
public:
    explicit ChangingSink(std::function<void()> change) : change_(std::move(change)) {}
    std::uint32_t accept(PixelLayout, Dimensions) override {
        change_();
        changed = true;
        return 0;  // decode whole
    }
    Result<std::uint8_t*> rows_to_fill(std::uint32_t) override { return fail("not streaming"); }
    Status take(std::uint32_t) override { return fail("not streaming"); }
    bool changed = false;

private:
    std::function<void()> change_;
};

Result<DecodedInput> read_by(bool by_descriptor, const fs::path& file, RowSink* sink) {
    if (!by_descriptor) return read_input_image(file, nullptr, sink);
    const auto handle = open_regular_file(file);
    if (!handle) return fail("cannot open " + file.string());
    return read_input_image(*handle, file, nullptr, sink);
}

TEST(ReadInputImage, FileChangedWhileDecodedIsRefused) {
    const test::ScratchDir dir;
    std::vector<Rewrite> changes(std::begin(kRewrites), std::end(kRewrites));
    // Cut short for good: the lost pages fault, and read as zeros.
    changes.push_back({"cut short", [](const fs::path& file, const std::vector<std::uint8_t>&) {
                           ASSERT_EQ(::truncate(file.c_str(), 1024), 0);
                       }});
    for (const Rewrite& change : changes) {
        for (const char* name : {"photos/storm.jpg", "alpha/stripes-gray-alpha.png"}) {
            for (const bool by_descriptor : {false, true}) {
                SCOPED_TRACE(std::string(change.name) + ", " + name + (by_descriptor ? " by descriptor" : " by path"));
                const fs::path file = dir / fs::path(name).filename().string();
                const auto original = test::read_file_bytes(test::corpus_dir() / name);
                test::write_file_bytes(file, original);
                ChangingSink sink([&] { change.apply(file, original); });
                const auto input = read_by(by_descriptor, file, &sink);
                ASSERT_TRUE(sink.changed);
                ASSERT_FALSE(input);
                EXPECT_EQ(input.error().chain(), std::vector<std::string>{decode_io::kInputChanged});
            }
        }
    }
}

// Readers that hand no rows out (libheif, the facts of a file the header
// probe cannot answer) are changed under once the bytes are held.
TEST(ReadInputImage, ReadersWithoutRowsRefuseAChangedFileToo) {
    const test::ScratchDir dir;
    // No header probe answers for PNM: its facts come from a decode.
    std::string ppm = "P6\n256 256\n255\n";
    ppm.append(std::size_t{256} * 256 * 3, '\x40');
    const fs::path pnm = dir.write("grey.ppm", ppm);
    struct Reader {
        fs::path source;
        std::function<Result<void>(const fs::path&)> read;
    };
    const Reader readers[] = {
        {test::corpus_dir() / "heic/wizard-alpha.heic",
         [](const fs::path& file) -> Result<void> {
             auto input = read_input_image(file);
             if (!input) return std::unexpected(std::move(input).error());
             return {};
         }},
        {pnm,
         [](const fs::path& file) -> Result<void> {
             auto facts = image_facts_of_file(file);
             if (!facts) return std::unexpected(std::move(facts).error());
             return {};
         }},
    };
    struct HookReset {
        ~HookReset() { decode_io::set_input_held_for_test(nullptr); }
    } reset;
    for (const Rewrite& change : kRewrites) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(change.name) + ", " + reader.source.filename().string());
            const fs::path file = dir / ("changing-" + reader.source.filename().string());
            const auto original = test::read_file_bytes(reader.source);
            test::write_file_bytes(file, original);
            bool changed = false;
            decode_io::set_input_held_for_test([&](int) {
                if (std::exchange(changed, true)) return;
                change.apply(file, original);
            });
            const auto read = reader.read(file);
            ASSERT_TRUE(changed);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().chain(), std::vector<std::string>{decode_io::kInputChanged});
        }
    }
}

}  // namespace
}  // namespace quorvex::converter
