// A colour profile of a few hundred bytes whose table declares half a
// gigabyte costs the console program no more than the same file without
// it, in every container that carries one; the picture comes out as if the
// profile were absent.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"
#include "support/icc_embedding.hpp"
#include "support/scratch_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorvex::test::append_be32;
using quorvex::test::append_text;
using quorvex::test::ByteVector;

const fs::path kUntagged = fs::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/colour/untagged.png";
constexpr std::uint32_t kSide = 64;  // the fixture's width and height

// 328 bytes: an RGB display profile whose only tag, A2B0, is a lut16 of 3
// inputs, 15 outputs and 255 grid points (a 497 MB table), its data cut
// short after a few bytes.
ByteVector profile_bomb() {
    ByteVector icc;
    append_be32(icc, 328);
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
