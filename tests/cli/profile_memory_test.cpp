// A colour profile of a few hundred bytes whose table declares half a
// gigabyte costs the console program no more than the same file without
// it, in every container that carries one; the picture comes out as if the
// profile were absent. So does one padded far beyond any real profile's
// length, which is never read at all.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"
#include "support/icc_embedding.hpp"
#include "support/scratch_dir.hpp"
#include "support/sparse_file.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorvex::test::append_be32;
using quorvex::test::append_le32;
using quorvex::test::append_text;
using quorvex::test::ByteVector;

const fs::path kUntagged = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/colour/untagged.png";
constexpr std::uint32_t kSide = 64;  // the fixture's width and height

// 328 bytes: an RGB display profile whose only tag, A2B0, is a lut16 of 3
// inputs, 15 outputs and 255 grid points (a 497 MB table), its data cut
// short after a few bytes. Its header states `declared` bytes, for a
// profile padded with zeros to that length.
ByteVector profile_bomb(std::uint32_t declared = 328) {
    ByteVector icc;
    append_be32(icc, declared);
    append_be32(icc, 0);
    append_be32(icc, 0x02100000);
    append_text(icc, "mntrRGB Lab ");
    icc.resize(36, 0);  // date
    append_text(icc, "acsp");
    icc.resize(68, 0);  // platform, flags, device, intent
    for (const std::uint32_t v : {0x0000F6D6u, 0x00010000u, 0x0000D32Du}) append_be32(icc, v);  // D50
    icc.resize(128, 0);
    append_be32(icc, 1);
    append_text(icc, "A2B0");
    append_be32(icc, 144);
    append_be32(icc, 328 - 144);
    append_text(icc, "mft2");
    append_be32(icc, 0);
    icc.insert(icc.end(), {3, 15, 255, 0});
    for (int i = 0; i < 9; ++i) append_be32(icc, i % 4 == 0 ? 0x00010000u : 0u);  // identity matrix
    icc.insert(icc.end(), {0, 2, 0, 2});  // two input and two output table entries
    for (std::uint8_t v = 0; icc.size() < 328; ++v) icc.push_back(v);
    return icc;
}

// A profile padded to 256 MB, far beyond any real one.
constexpr std::uint32_t kPaddedProfile = 256u << 20;

void append_le16(ByteVector& out, std::uint16_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}

// An uncompressed 64 x 64 RGB TIFF; with `profile_length`, its ICC profile
// entry states that many bytes, the bomb's first ones written and the rest
// a hole at the end of the file.
void write_tiff(const fs::path& path, std::uint32_t profile_length) {
    const bool tagged = profile_length != 0;
    const std::uint16_t entries = tagged ? 11 : 10;
    const std::uint32_t ifd = 8;
    const std::uint32_t bits_at = ifd + 2 + 12u * entries + 4;
    const std::uint32_t pixels_at = bits_at + 6;
    const std::uint32_t pixel_bytes = kSide * kSide * 3;
    const std::uint32_t profile_at = pixels_at + pixel_bytes;
    ByteVector head;
    append_text(head, "II");
    append_le16(head, 42);
    append_le32(head, ifd);
    append_le16(head, entries);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        append_le16(head, tag);
        append_le16(head, type);
        append_le32(head, count);
        append_le32(head, value);
    };
    entry(256, 4, 1, kSide);             // width
    entry(257, 4, 1, kSide);             // height
    entry(258, 3, 3, bits_at);           // 8 bits a sample
    entry(259, 3, 1, 1);                 // uncompressed
    entry(262, 3, 1, 2);                 // RGB
    entry(273, 4, 1, pixels_at);         // the one strip
    entry(277, 3, 1, 3);                 // samples a pixel
    entry(278, 4, 1, kSide);             // rows a strip
    entry(279, 4, 1, pixel_bytes);       // strip bytes
    entry(284, 3, 1, 1);                 // contiguous
    if (tagged) entry(34675, 7, profile_length, profile_at);
    append_le32(head, 0);
    for (int i = 0; i < 3; ++i) append_le16(head, 8);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            head.insert(head.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 96});
    ASSERT_EQ(head.size(), profile_at);
    if (!tagged) {
        ASSERT_TRUE(quorvex::test::write_with_hole(path, head, 0, {}));
        return;
    }
    const ByteVector bomb = profile_bomb(profile_length);
    head.insert(head.end(), bomb.begin(), bomb.end());
    ASSERT_TRUE(quorvex::test::write_with_hole(path, head, profile_length - bomb.size(), {}));
}

// A simple WebP made extended with an ICCP chunk of `profile_length` bytes:
// the bomb's first ones, then a hole up to the picture's chunk.
void write_webp(const fs::path& path, const ByteVector& webp, std::uint32_t profile_length) {
    const ByteVector bomb = profile_bomb(profile_length);
    const ByteVector small = quorvex::test::webp_with_icc(webp, bomb, kSide, kSide);
    const std::size_t picture_at = 12 + 18 + 8 + bomb.size();  // RIFF header, VP8X, ICCP header, bomb
    ByteVector head(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(picture_at));
    const ByteVector tail(small.begin() + static_cast<std::ptrdiff_t>(picture_at), small.end());
    const std::uint32_t gap = profile_length - static_cast<std::uint32_t>(bomb.size());
    const auto put_le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put_le32(4, static_cast<std::uint32_t>(small.size() - 8 + gap));  // RIFF size
    put_le32(12 + 18 + 4, profile_length);                              // ICCP size
    ASSERT_TRUE(quorvex::test::write_with_hole(path, head, gap, tail));
}

std::uint32_t get_be(const ByteVector& bytes, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | bytes[at + i];
    return v;
}

void put_be32(ByteVector& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The first box of `type` in [from, to) of a file of 32-bit box sizes.
std::size_t find_box(const ByteVector& bytes, std::size_t from, std::size_t to, const char* type) {
    while (from + 8 <= to && std::memcmp(&bytes[from + 4], type, 4) != 0) from += get_be(bytes, from, 4);
    return from + 8 <= to ? from : to;
}

// An AVIF or HEIF fixture whose item properties hold one colr box: `plain`
// with that box turned into a free one, `head`, a hole of `gap` bytes and
// `tail` the file with it holding instead a profile of `profile_length`
// bytes, the bomb's first ones written and the rest the hole.
struct BoxedProfile {
    ByteVector plain, head, tail;
    std::uint64_t gap = 0;
};

BoxedProfile with_colour_box(const fs::path& fixture, std::uint32_t profile_length) {
    BoxedProfile out;
    ByteVector file = quorvex::test::read_file_bytes(fixture);
    const std::size_t meta = find_box(file, 0, file.size(), "meta");
    const std::size_t meta_end = meta + get_be(file, meta, 4);
    const std::size_t iprp = find_box(file, meta + 12, meta_end, "iprp");
    const std::size_t ipco = find_box(file, iprp + 8, iprp + get_be(file, iprp, 4), "ipco");
    const std::size_t colr = find_box(file, ipco + 8, ipco + get_be(file, ipco, 4), "colr");
    EXPECT_LT(colr, meta_end) << "no colr box";
    if (colr >= meta_end) return out;
    const std::size_t colr_end = colr + get_be(file, colr, 4);
    out.plain = file;
    std::memcpy(&out.plain[colr + 4], "free", 4);

    const ByteVector bomb = profile_bomb(profile_length);
    const std::uint32_t new_length = 12 + profile_length;
    const std::uint32_t growth = new_length - static_cast<std::uint32_t>(colr_end - colr);
    for (const std::size_t box : {meta, iprp, ipco}) put_be32(file, box, get_be(file, box, 4) + growth);
    // The items' data lies past the meta box: their offsets move with it.
    const std::size_t iloc = find_box(file, meta + 12, meta_end, "iloc");
    const int offset_size = file[iloc + 12] >> 4;
    const int length_size = file[iloc + 12] & 15;
    const int base_size = file[iloc + 13] >> 4;
    EXPECT_EQ(file[iloc + 8], 0) << "iloc version";
    std::size_t at = iloc + 14;
    const std::uint32_t items = get_be(file, at, 2);
    at += 2;
    for (std::uint32_t i = 0; i < items; ++i) {
        at += 4;  // item and data reference
        if (base_size == 4) put_be32(file, at, get_be(file, at, 4) + growth);
        at += static_cast<std::size_t>(base_size);
        const std::uint32_t extents = get_be(file, at, 2);
        at += 2;
        for (std::uint32_t e = 0; e < extents; ++e, at += static_cast<std::size_t>(offset_size + length_size))
            if (base_size == 0 && offset_size == 4) put_be32(file, at, get_be(file, at, 4) + growth);
    }

    out.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(colr));
    append_be32(out.head, new_length);
    append_text(out.head, "colr");
    append_text(out.head, "prof");
    out.head.insert(out.head.end(), bomb.begin(), bomb.end());
    out.gap = profile_length - bomb.size();
    out.tail.assign(file.begin() + static_cast<std::ptrdiff_t>(colr_end), file.end());
    return out;
}

struct ChildRun {
    int status = -1;
    long peak_kb = 0;  // the child's peak resident memory
};

ChildRun run_cli(const std::vector<std::string>& args) {
    std::vector<std::string> storage{QUORVEX_CLI_PATH};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    const int spawned = posix_spawn(&pid, QUORVEX_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int wstatus = 0;
    rusage usage{};
    if (wait4(pid, &wstatus, 0, &usage) != pid) return run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.peak_kb = usage.ru_maxrss;
    return run;
}

TEST(ProfileMemory, ATableThatDeclaresHalfAGigabyteIsIgnoredForLittle) {
    const quorvex::test::ScratchDir dir;
    ASSERT_EQ(run_cli({"convert", kUntagged.string(), (dir / "plain.jpg").string()}).status, 0);
    ASSERT_EQ(run_cli({"convert", kUntagged.string(), (dir / "plain.webp").string(), "-q", "80"}).status, 0);
    fs::copy_file(kUntagged, dir / "plain.png");

    const ByteVector bomb = profile_bomb();
    ASSERT_EQ(bomb.size(), 328u);
    const auto read = [&](const char* name) { return quorvex::test::read_file_bytes(dir / name); };
    quorvex::test::write_file_bytes(dir / "bomb.jpg", quorvex::test::jpeg_with_icc(read("plain.jpg"), bomb));
    quorvex::test::write_file_bytes(dir / "bomb.png", quorvex::test::png_with_icc(read("plain.png"), bomb));
    quorvex::test::write_file_bytes(dir / "bomb.webp",
                                    quorvex::test::webp_with_icc(read("plain.webp"), bomb, kSide, kSide));

    // Reading the table whole peaks near 500 MB (more under the sanitizers).
    constexpr long kBoundKb = 200 * 1024;
    for (const char* ext : {"jpg", "png", "webp"}) {
        SCOPED_TRACE(ext);
        const std::string bomb_in = (dir / ("bomb." + std::string(ext))).string();
        const std::string plain_in = (dir / ("plain." + std::string(ext))).string();
        const ChildRun tagged = run_cli({"convert", bomb_in, (dir / (std::string(ext) + "-bomb.png")).string()});
        ASSERT_EQ(tagged.status, 0);
        EXPECT_LT(tagged.peak_kb, kBoundKb);
        ASSERT_EQ(run_cli({"convert", plain_in, (dir / (std::string(ext) + "-plain.png")).string()}).status, 0);
        EXPECT_TRUE(read((std::string(ext) + "-bomb.png").c_str()) == read((std::string(ext) + "-plain.png").c_str()))
            << "the picture differs from the untagged file's";
    }
}

}  // namespace

namespace {

TEST(ProfileMemory, AProfileLongerThanAnyRealOneIsNeverRead) {
    const quorvex::test::ScratchDir dir;
    ASSERT_EQ(run_cli({"convert", kUntagged.string(), (dir / "plain.webp").string(), "-q", "80"}).status, 0);
    write_tiff(dir / "plain.tif", 0);
    write_tiff(dir / "padded.tif", kPaddedProfile);
    write_webp(dir / "padded.webp", quorvex::test::read_file_bytes(dir / "plain.webp"), kPaddedProfile);
    const fs::path fixtures = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures";
    for (const auto& [ext, fixture] : {std::pair{"avif", fixtures / "decode/avif-rgb8.avif"},
                                       std::pair{"heic", fixtures / "colour/p3.heic"}}) {
        const BoxedProfile boxed = with_colour_box(fixture, kPaddedProfile);
        quorvex::test::write_file_bytes(dir / ("plain." + std::string(ext)), boxed.plain);
        ASSERT_TRUE(quorvex::test::write_with_hole(dir / ("padded." + std::string(ext)), boxed.head, boxed.gap,
                                                   boxed.tail));
    }

    // Reading the padded profile once costs 256 MB; a decode used to hold
    // several copies of it and a budget that grew with it.
    constexpr long kConvertBoundKb = 300 * 1024;
    constexpr long kInfoBoundKb = 100 * 1024;
    for (const char* ext : {"tif", "webp", "avif", "heic"}) {
        SCOPED_TRACE(ext);
        const std::string padded = (dir / ("padded." + std::string(ext))).string();
        ASSERT_GT(fs::file_size(padded), kPaddedProfile);
        const ChildRun converted = run_cli({"convert", padded, (dir / (std::string(ext) + "-padded.png")).string()});
        ASSERT_EQ(converted.status, 0);
        EXPECT_LT(converted.peak_kb, kConvertBoundKb);
        const ChildRun info = run_cli({"info", padded});
        ASSERT_EQ(info.status, 0);
        EXPECT_LT(info.peak_kb, kInfoBoundKb);
        const std::string plain = (dir / ("plain." + std::string(ext))).string();
        ASSERT_EQ(run_cli({"convert", plain, (dir / (std::string(ext) + "-plain.png")).string()}).status, 0);
        const auto read = [&](const std::string& name) { return quorvex::test::read_file_bytes(dir / name); };
        EXPECT_TRUE(read(std::string(ext) + "-padded.png") == read(std::string(ext) + "-plain.png"))
            << "the picture differs from the untagged file's";
    }
}

}  // namespace
