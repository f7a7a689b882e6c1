// Only regular files are read as inputs: a named pipe, a device, a folder or a
// socket is refused at once, before anything is opened or read, and no read
// goes past the size ceiling whatever the file's metadata says.

#include <gtest/gtest.h>

#include "converter/formats/decode/decode_test_support.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/probe.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "support/input_kinds.hpp"

namespace quorvex::converter {
namespace {

using quorvex::test::InputKind;
using Is = InputKind::Is;

// Nothing of this size is read by any case below.
constexpr std::uint64_t MEMORY_SLACK = 256ULL << 20;

TEST(InputKinds, EveryReaderRefusesAnythingButARegularFile) {
    test::ScratchDir dir;
    const auto inputs = quorvex::test::make_input_kinds(dir.path(), test::read_file_bytes(test::fixture("png-rgba8.png")));
    const std::uint64_t memory_before = quorvex::test::peak_memory_bytes();

    for (const auto& input : inputs) {
        SCOPED_TRACE(input.label);
        const auto read = read_input_image(input.path);
        const auto facts = image_facts_of_file(input.path);
        switch (input.is) {
            case Is::Image:
                ASSERT_TRUE(read) << read.error().joined();
                EXPECT_EQ(read->image.width, 5u);
                ASSERT_TRUE(facts) << facts.error().joined();
                EXPECT_EQ(facts->width, 5u);
                break;
            case Is::Special:
                ASSERT_FALSE(read);
                EXPECT_EQ(read.error().chain(), std::vector<std::string>{quorvex::test::not_regular_message(input)});
                // The facts reader is also reached without its command's checks: it never blocks nor reads on.
                EXPECT_FALSE(probe_image_header(input.path));
                EXPECT_FALSE(facts);
                break;
            case Is::Missing:
                ASSERT_FALSE(read);
                EXPECT_EQ(read.error().outermost(), "Failed to stat input file");
                EXPECT_FALSE(facts);
                break;
        }
    }
    EXPECT_LT(quorvex::test::peak_memory_bytes() - memory_before, MEMORY_SLACK);
}

// An input's bytes as the readers take them, at most `limit`.
std::expected<std::size_t, std::error_code> input_size(const std::filesystem::path& path, std::uint64_t limit) {
    auto file = decode_io::InputFile::open(path);
    if (!file) return std::unexpected(file.error());
    auto bytes = decode_io::InputBytes::whole(std::move(*file), limit);
    if (!bytes) return std::unexpected(bytes.error());
    return bytes->size();
}

TEST(InputKinds, ReadsStopAtTheLimitWhateverTheFileHolds) {
    test::ScratchDir dir;
    test::write_file_bytes(dir / "ten.bin", std::vector<std::uint8_t>(10, 1));
    EXPECT_EQ(input_size(dir / "ten.bin", 10).value(), 10u);
    const auto over = input_size(dir / "ten.bin", 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), std::make_error_code(std::errc::file_too_large));

    // A device reports no size and never ends: opening it is refused outright.
    const auto device = input_size("/dev/zero", 1 << 20);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error(), std::make_error_code(std::errc::not_supported));
}

}  // namespace
}  // namespace quorvex::converter
