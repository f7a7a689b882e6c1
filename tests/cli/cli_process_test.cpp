// Drives the built console program as a user would: arguments in, status,
// standard output and standard error out.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/corpus.hpp"
#include "support/file_bytes.hpp"
#include "support/input_kinds.hpp"
#include "support/output_kinds.hpp"
#include "support/sparse_file.hpp"

// The inherited environment, which run_cli passes on to the child after any extra variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Everything one run of the program leaves behind: exit status, both captured streams and the
// child's peak resident memory. status stays -1 when the program could not be started at all.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::uint64_t peak_memory = 0;  // bytes resident at most
};

// Runs the program with standard output and error redirected to files, and
// `extra_env` ("NAME=value") added to the environment.
CliRun run_cli(const std::vector<std::string>& args, const fs::path& cwd, const char* program = QUORVEX_CLI_PATH,
               const std::vector<std::string>& extra_env = {}) {
    // Both streams go to hidden files in the working directory, so each run overwrites the
    // previous run's captures; they are read back only after the child has exited.
    const fs::path out_file = cwd / ".stdout", err_file = cwd / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child before the program starts; O_TRUNC empties any
    // file left by an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in `cwd`, so relative paths in the arguments resolve against the test
    // directory rather than the test binary's own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // argv[0] is the program path, followed by the arguments; the strings live in `storage`
    // because argv holds pointers into them, which must stay valid until posix_spawn returns.
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // extra_env is copied so its strings can be passed as mutable char*; they go ahead of the
    // inherited variables, and the list ends with a null pointer as exec requires.
    std::vector<std::string> env_storage = extra_env;
    std::vector<char*> env;
    for (auto& s : env_storage) env.push_back(s.data());
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    CliRun run;
    // On a failed spawn the run comes back with status -1 and empty output, which the callers'
    // status checks then report.
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), env.data()) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    rusage usage{};
    // wait4 both reaps the child and fills in its resource usage, which is where the peak memory
    // comes from.
    wait4(pid, &wstatus, 0, &usage);
    // ru_maxrss is in kilobytes on Linux; multiplying by 1024 gives bytes, the unit that the
    // sparse-input bound compares against.
    run.peak_memory = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    // A normal exit gives its code, and a death by signal becomes 128 plus the signal number. A
    // crash on SIGSEGV (11) therefore reads as 139 and can never match the expected 0, 1 or 2.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // The captures are read only after wait4, once the child has closed both files.
    run.out = quorvex::test::read_file_text(out_file);
    run.err = quorvex::test::read_file_text(err_file);
    return run;
}

// One scratch directory, named after this process, is shared by all tests in the suite. Every
// fixture is built once in SetUpTestSuite, tests leave their outputs there too, and the whole
// directory is removed at the end.
class CliProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps concurrent runs of the suite from sharing one directory.
        dir_ = fs::temp_directory_path() / ("quorvex-cli-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // Small fixtures of every input format, made with ImageMagick and the codecs' own tools.
        const std::string d = dir_.string();
        // Each command must exit with 0. The WebP and AVIF fixtures are made from alpha.png and
        // the HEIC from photo.jpg, so those two must come first.
        const std::string cmds[] = {
            "convert -size 64x48 gradient:red-blue " + d + "/photo.jpg",
            "convert -size 40x30 xc:none -fill '#ff000080' -draw 'rectangle 5,5 20,20' PNG32:" + d + "/alpha.png",
            "convert -size 64x48 gradient:white-black -depth 16 -type Grayscale " + d + "/grey16.png",
            "convert -size 64x48 gradient:green-yellow " + d + "/anim.gif",
            "convert -size 64x48 gradient:red-blue " + d + "/pic.bmp",
            "convert -size 64x48 gradient:red-blue " + d + "/pic.tif",
            "convert -size 32x32 gradient:red-blue " + d + "/icon.ico",
            "cwebp -quiet -q 80 " + d + "/alpha.png -o " + d + "/pic.webp",
            "avifenc -s 10 " + d + "/alpha.png " + d + "/pic.avif > /dev/null",
            "heif-enc -q 60 " + d + "/photo.jpg -o " + d + "/pic.heic > /dev/null",
            "convert -size 800x600 plasma:fractal " + d + "/big.jpg",
        };
        // An ASSERT inside SetUpTestSuite stops the setup at the first failing tool and prints the
        // command that failed.
        for (const auto& cmd : cmds) ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // A zero-byte file with an image extension; the flush creates it without writing anything.
        std::ofstream(dir_ / "empty.png").flush();
        // Text under a non-image extension, for the unsupported-format paths.
        std::ofstream(dir_ / "notes.txt") << "not an image";
        // A HEIF container with a brand the HEIF path does not claim.
        std::string heic = quorvex::test::read_file_text(dir_ / "pic.heic");
        // Bytes 8 to 11 of the leading ftyp box hold its major brand; overwriting them keeps the
        // file's length and every other byte.
        heic.replace(8, 4, "mif1");
        std::ofstream(dir_ / "mif1.heic", std::ios::binary) << heic;
        // Cut inside the coded picture: libheif's own message ends the chain.
        const std::string whole_heic = quorvex::test::read_file_text(dir_ / "pic.heic");
        // The copy ends 20 bytes past the start of the 'mdat' type field. The container header and
        // box tables stay whole, but the coded picture data is cut off.
        std::ofstream(dir_ / "cut.heic", std::ios::binary) << whole_heic.substr(0, whole_heic.find("mdat") + 20);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // Every test runs the program in the shared directory, so fixture names can be given bare.
    static CliRun cli(const std::vector<std::string>& args) { return run_cli(args, dir_); }
    static fs::path dir_;
};
// Out-of-class definition of the static member; SetUpTestSuite gives it its value.
fs::path CliProcess::dir_;

// Each case lists the arguments, the expected exit status and one pattern for each stream. "^$"
// matches only an empty stream, because ^ and $ anchor the whole text here. Status 2 marks usage
// errors; help and version exit with 0.
TEST_F(CliProcess, HelpVersionAndUsageErrors) {
    // Quality values of 256, -1 and 8.5 are each refused as usage errors. So are a --max-dim of
    // 4294967296 (2^32), an empty path, a value attached to --lossless and a missing output path.
    // A misspelt subcommand or flag must name its close match.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out_regex;  // ECMAScript, searched
        std::string err_regex;
    } cases[] = {
        {{}, 2, "^$", "Usage|USAGE|convert"},
        {{"--help"}, 0, "convert[\\s\\S]*info", "^$"},
        {{"-h"}, 0, "image conversion CLI", "^$"},
        {{"help"}, 0, "convert", "^$"},
        {{"help", "convert"}, 0, "--max-dim", "^$"},
        {{"convert", "--help"}, 0, "avif, webp, png, jpg[\\s\\S]*\\[default: 80\\][\\s\\S]*\\[default: 6\\]", "^$"},
        {{"--version"}, 0, "^quorvex 1\\.0\\.2\n$", "^$"},
        {{"-V"}, 0, "^quorvex 1\\.0\\.2\n$", "^$"},
        {{"convert", "--version", "a.png", "b.png"}, 2, "^$", "^error: [\\s\\S]*--help"},
        {{"convert", "a.png", "b.png", "--format", "jpeg"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "-f", "AVIF"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "-q", "256"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "-q", "-1"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "-q", "8.5"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "--max-dim", "4294967296"}, 2, "^$", "^error: "},
        {{"convert", "a.png", "b.png", "--lossless=true"}, 2, "^$", "^error: "},
        {{"convert", "a.png"}, 2, "^$", "^error: "},
        {{"info", ""}, 2, "^$", "^error: "},
        {{"convert", "", "b.png"}, 2, "^$", "^error: "},
        {{"conver", "a.png", "b.png"}, 2, "^$", "similar[\\s\\S]*'convert'"},
        {{"convert", "a.png", "b.png", "--qualty", "5"}, 2, "^$", "'--quality'"},
        {{"frobnicate"}, 2, "^$", "^error: "},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        std::string shown;
        // Each argument is wrapped in brackets so that an empty argument shows up as [] in failure
        // messages.
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        // regex_search finds a match anywhere, so the patterns carry their own anchors where the
        // whole stream matters.
        EXPECT_TRUE(std::regex_search(run.out, std::regex(c.out_regex))) << shown << " stdout:\n" << run.out;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err_regex))) << shown << " stderr:\n" << run.err;
    }
}

// Each of the six lines has a label padded to ten columns. The size line may round in any way, but
// it must end with the exact byte count read from the file itself.
TEST_F(CliProcess, InfoPrintsSixAlignedLines) {
    const CliRun run = cli({"info", "alpha.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string size = std::to_string(fs::file_size(dir_ / "alpha.png"));
    EXPECT_THAT(run.out, MatchesRegex("file:     alpha\\.png\nname:     alpha\\.png\nsize:     [0-9.]+ [KM]?B \\(" +
                                      size + " bytes\\)\nformat:   png\ndims:     40\u00d730\ncolor:    8-bit \\+ alpha\n"));
    EXPECT_EQ(run.err, "");
}

// One info call is made per fixture, checking only the format, dims and color lines. The
// dimensions are those SetUpTestSuite gave each file, with WebP and AVIF taking alpha.png's 40×30.
TEST_F(CliProcess, InfoFactsByFormat) {
    const struct {
        std::string file;
        std::string format_line;
        std::string dims;
        std::string color;
    } cases[] = {
        {"photo.jpg", "jpg", "64\u00d748", "8-bit"},
        {"grey16.png", "png", "64\u00d748", "16-bit"},
        {"anim.gif", "gif", "64\u00d748", "8-bit + alpha"},
        {"pic.webp", "webp", "40\u00d730", "8-bit + alpha"},
        {"pic.bmp", "bmp", "64\u00d748", "8-bit"},
        {"icon.ico", "ico", "32\u00d732", "8-bit + alpha"},
        {"pic.avif", "avif", "40\u00d730", "8-bit + alpha"},  // always decoded in full
        {"pic.heic", "heic", "64\u00d748", "8-bit"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli({"info", c.file});
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_THAT(run.out, HasSubstr("format:   " + c.format_line + "\n")) << c.file;
        EXPECT_THAT(run.out, HasSubstr("dims:     " + c.dims + "\n")) << c.file;
        EXPECT_THAT(run.out, HasSubstr("color:    " + c.color + "\n")) << c.file;
    }
}

// Each failure must exit with 1, print nothing on stdout and write exactly one stderr line, its
// causes joined by ': '. The missing file fails before decoding, the empty, text and mif1 files
// fail at decoding, and the cut HEIC fails while its container is parsed.
TEST_F(CliProcess, InfoErrorChains) {
    const struct {
        std::string file;
        std::string err_regex;
    } cases[] = {
        {"missing.png", "^error: Failed to read missing\\.png: File does not exist: missing\\.png\n$"},
        {"empty.png", "^error: Failed to read empty\\.png: Failed to decode image: Failed to decode image: .+\n$"},
        {"notes.txt", "^error: Failed to read notes\\.txt: Failed to decode image: Failed to decode image: .+\n$"},
        {"mif1.heic", "^error: Failed to read mif1\\.heic: Failed to decode image: Failed to decode image: .+\n$"},
        {"cut.heic", "^error: Failed to read cut\\.heic: Failed to decode image: Failed to parse HEIF/HEIC container: "
                     "[^\n]+\n$"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli({"info", c.file});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err_regex))) << c.file << ":\n" << run.err;
    }
}

// The name line needs the whole name to be text; the format line only the
// part after the last dot.
TEST_F(CliProcess, InfoOnANameThatIsNotText) {
    // \xe9 on its own is not valid UTF-8. The file line shows it as U+FFFD, and the name line is
    // left empty.
    const std::string name = "caf\xe9.PNG";  // Latin-1, not UTF-8
    fs::copy_file(dir_ / "alpha.png", dir_ / name, fs::copy_options::overwrite_existing);
    const CliRun run = cli({"info", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("file:     caf\ufffd.PNG\nname:     \n"));
    EXPECT_THAT(run.out, HasSubstr("format:   png\n"));
}

// Nine inputs are spread over four output formats. Output n uses outputs[n % 4], so every format
// gets at least two inputs; for example, the fifth input, pic.bmp, becomes out/4.avif.
TEST_F(CliProcess, ConvertsEveryInputToEveryOutput) {
    const std::string inputs[] = {"photo.jpg", "alpha.png", "anim.gif", "pic.webp", "pic.bmp",
                                  "pic.tif",   "icon.ico",  "pic.avif", "pic.heic"};
    const std::string outputs[] = {"avif", "webp", "png", "jpg"};
    int n = 0;
    for (const auto& in : inputs) {
        // Nothing in SetUpTestSuite creates out/, so the first conversion depends on the program
        // creating the output's directory.
        const std::string out = "out/" + std::to_string(n) + "." + outputs[n % 4];
        ++n;
        const CliRun run = cli({"convert", in, out, "-s", "10"});
        ASSERT_EQ(run.status, 0) << in << " -> " << out << ": " << run.err;
        // The summary allows a negative percentage, for an output larger than its input, and
        // always shows one decimal place.
        EXPECT_THAT(run.out, MatchesRegex(in + " \u2192 " + out +
                                          "\n  [0-9.]+ [KM]?B \u2192 [0-9.]+ [KM]?B  \\(-?[0-9]+\\.[0-9]% smaller, "
                                          "[0-9]+ ms\\)\n  output: [0-9]+\u00d7[0-9]+\n"));
        EXPECT_GT(fs::file_size(dir_ / out), 0u);
    }
}

// big.jpg is 800×600, so --max-dim 80 scales it by 80/800 to 80×60. photo.jpg's 64×48 already fits
// within 1000 and stays as it is.
TEST_F(CliProcess, ConvertChoosesFormatAndSize) {
    // --max-dim fits a square and never enlarges.
    CliRun run = cli({"convert", "big.jpg", "small.webp", "--max-dim", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("output: 80\u00d760\n"));
    run = cli({"convert", "photo.jpg", "same.png", "--max-dim", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("output: 64\u00d748\n"));

    // --format wins over the extension; upper-case extensions are recognised.
    run = cli({"convert", "photo.jpg", "forced.bmp", "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A PNG file starts with byte 0x89 followed by 'PNG', so bytes 1 to 3 identify it despite the
    // .bmp name.
    EXPECT_EQ(quorvex::test::read_file_text(dir_ / "forced.bmp").substr(1, 3), "PNG");
    run = cli({"convert", "photo.jpg", "upper.JPEG"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_EQ(quorvex::test::read_file_text(dir_ / "upper.JPEG").substr(0, 2), "\xFF\xD8");
}

// A photo stored landscape with EXIF orientation 6 displays portrait; so does
// its conversion, whatever the output keeps.
TEST_F(CliProcess, ConvertedPhotosStandUpright) {
    const std::string d = dir_.string();
    // With -n, exiftool writes the number 6 as given; orientation 6 turns the stored 64×48 into an
    // upright 48×64.
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue " + d + "/turned.jpg && exiftool -q -q -n "
                           "-overwrite_original -Orientation=6 " + d + "/turned.jpg").c_str()), 0);
    // Every output reports the upright size, with or without --keep-metadata. With --max-dim 32,
    // the upright 48×64 scales by 32/64 to 24×32.
    const struct {
        std::vector<std::string> args;
        std::string size;
    } cases[] = {
        {{"convert", "turned.jpg", "turned.webp"}, "48\u00d764"},
        {{"convert", "turned.jpg", "turned.png"}, "48\u00d764"},
        {{"convert", "turned.jpg", "kept.png", "--keep-metadata"}, "48\u00d764"},
        {{"convert", "turned.jpg", "small.avif", "--max-dim", "32", "-s", "10"}, "24\u00d732"},
        {{"convert", "turned.jpg", "kept.jpg", "--keep-metadata"}, "48\u00d764"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        ASSERT_EQ(run.status, 0) << c.args[2] << ": " << run.err;
        EXPECT_THAT(run.out, HasSubstr("output: " + c.size + "\n")) << c.args[2];
    }
}

// Every case must exit with 1 and leave stdout empty. A name such as '.png' counts as having no
// extension, and bmp can be read but is not an output format.
TEST_F(CliProcess, ConvertErrors) {
    const struct {
        std::vector<std::string> args;
        std::string err_regex;
    } cases[] = {
        // The format is chosen before the input is looked at.
        {{"convert", "missing.png", "out"},
         "^error: Cannot infer output format from extension '<none>'\\. Use --format avif\\|webp\\|png\\|jpg\\.\n$"},
        {{"convert", "missing.png", ".png"}, "extension '<none>'"},
        {{"convert", "photo.jpg", "x.bmp"}, "^error: Cannot infer output format from extension 'bmp'\\."},
        {{"convert", "notes.txt", "x.png"},
         "^error: Failed to convert notes\\.txt \u2192 x\\.png: Unsupported input format: txt\n$"},
        {{"convert", "missing.png", "x.png"}, "^error: Failed to convert missing\\.png \u2192 x\\.png: Failed to stat input file"},
        {{"convert", "empty.png", "x.png"}, "^error: Failed to convert empty\\.png \u2192 x\\.png: Failed to decode image"},
        {{"convert", "photo.jpg", "out"}, "extension '<none>'"},
        // A link to a folder that is gone gives the reason in the desktop's words.
        {{"convert", "photo.jpg", "gone/x.png"},
         "^error: Failed to convert photo\\.jpg \u2192 gone/x\\.png: Failed to create output directory: No such file or "
         "directory\n$"},
    };
    // create_directory_symlink fails if the link already exists, so any earlier one is removed
    // first. The target 'unmounted' is never created, which leaves the link dangling.
    fs::remove(dir_ / "gone");
    fs::create_directory_symlink(dir_ / "unmounted", dir_ / "gone");
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err_regex))) << c.args[1] << ":\n" << run.err;
    }

    // A directory whose name carries a valid output extension gets past the format check and is
    // then refused as an output path.
    fs::create_directories(dir_ / "a-folder.png");
    const CliRun run = cli({"convert", "photo.jpg", "a-folder.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Output path resolves to a directory, expected a file: a-folder.png"));
}

// Each input kind is tried with both convert and info. The two commands wrap the same cause
// differently, 'Failed to convert <in> → <out>:' against 'Failed to read <in>:'. For special
// kinds, the cause must be exactly what not_regular_message returns for that input.
TEST_F(CliProcess, OnlyRegularFilesAreReadAndEveryOtherKindIsRefusedAtOnce) {
    const auto inputs = quorvex::test::make_input_kinds(dir_ / "kinds", quorvex::test::read_file_bytes(dir_ / "alpha.png"));
    for (const auto& input : inputs) {
        const std::string path = input.path.string();
        const CliRun converted = cli({"convert", path, "kinds-out.webp"});
        const CliRun described = cli({"info", path});
        const std::string wrapper = "error: Failed to convert " + path + " \u2192 kinds-out.webp: ";
        switch (input.is) {
            case quorvex::test::InputKind::Is::Image:
                EXPECT_EQ(converted.status, 0) << input.label << ": " << converted.err;
                EXPECT_EQ(described.status, 0) << input.label << ": " << described.err;
                break;
            case quorvex::test::InputKind::Is::Special:
                EXPECT_EQ(converted.status, 1) << input.label;
                EXPECT_EQ(converted.err, wrapper + quorvex::test::not_regular_message(input) + "\n");
                EXPECT_EQ(described.status, 1) << input.label;
                EXPECT_EQ(described.err,
                          "error: Failed to read " + path + ": " + quorvex::test::not_regular_message(input) + "\n");
                break;
            // A missing input fails differently in the two commands: convert reports the stat
            // failure, while info says the file does not exist.
            case quorvex::test::InputKind::Is::Missing:
                EXPECT_EQ(converted.status, 1) << input.label;
                EXPECT_THAT(converted.err, HasSubstr(wrapper + "Failed to stat input file: "));
                EXPECT_EQ(described.err, "error: Failed to read " + path + ": File does not exist: " + path + "\n");
                break;
        }
    }
}

// After each refusal the path must still have the type it had before, so the program neither
// replaces nor removes what it found there.
TEST_F(CliProcess, OutputThatIsNotARegularFileIsRefusedAndKept) {
    for (const auto& output : quorvex::test::make_special_outputs(dir_ / "outputs")) {
        const std::string path = output.path.string();
        const CliRun run = cli({"convert", "photo.jpg", path, "--format", "png"});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.err, "error: Failed to convert photo.jpg \u2192 " + path + ": Output path is a " + output.kind +
                               ", expected a regular file: " + path + "\n");
        EXPECT_EQ(quorvex::test::file_type(output.path), output.type) << path;
    }
}

// Memory that runs out anywhere in a conversion ends it with the one error
// line and status 1, never an abort. The program's heap is held to a budget
// (tests/support/heap_budget.hpp) from a quarter of the decoded picture (the
// decode fails) to three times it (the conversion succeeds); in between the
// resize, the encoder's buffers and the write run out in turn.
TEST_F(CliProcess, RunningOutOfMemoryEndsWithOneErrorLine) {
    // 800 * 600 * 3 is 1,440,000 bytes, so the budgets below run from 360,000 up to 4,320,000.
    constexpr std::int64_t kDecoded = 800 * 600 * 3;  // big.jpg as 8-bit RGB
    const struct {
        std::vector<std::string> args;
        std::string error_start;
    } cases[] = {
        {{"convert", "big.jpg", "low.png"}, "error: Failed to convert big.jpg \u2192 low.png: "},
        {{"convert", "big.jpg", "low.avif", "--max-dim", "300"}, "error: Failed to convert big.jpg \u2192 low.avif: "},
    };
    // This is set once any budget ends with the out-of-memory message itself; failures with other
    // messages still pass the per-run checks.
    bool out_of_memory = false;
    for (const auto& c : cases) {
        const fs::path output = dir_ / c.args[2];
        for (const std::int64_t budget : {kDecoded / 4, kDecoded / 2, kDecoded, kDecoded * 5 / 4, kDecoded * 3 / 2,
                                          kDecoded * 2, kDecoded * 3}) {
            SCOPED_TRACE(c.args[2] + ", budget " + std::to_string(budget));
            // Removing the output first makes the existence checks below refer only to this run.
            fs::remove(output);
            // The heap-budget build reads QUORVEX_TEST_HEAP_BUDGET from its environment; run_cli
            // places the variable ahead of the inherited ones.
            const CliRun run = run_cli(c.args, dir_, QUORVEX_CLI_HEAP_BUDGET_PATH,
                                       {"QUORVEX_TEST_HEAP_BUDGET=" + std::to_string(budget)});
            // A run that succeeds under its budget only has to leave the output file behind.
            if (run.status == 0) {
                EXPECT_TRUE(fs::exists(output));
                continue;
            }
            ASSERT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(run.err.starts_with(c.error_start)) << run.err;
            // Exactly one newline means a single error line, with nothing further written to
            // stderr.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(fs::exists(output)) << "a partial output was left";
            out_of_memory = out_of_memory || run.err.ends_with(": Not enough memory to convert this image\n");
        }
    }
    EXPECT_TRUE(out_of_memory) << "no budget ran out past the decoder's own checks";
}

// A picture followed by a hole up to the longest accepted length costs the
// memory of the picture, not of the file's length, whether its EXIF is looked
// for or not, decoded whole or streamed.
TEST_F(CliProcess, LongSparseInputsCostWhatTheirPictureCosts) {
    // Reading the file whole would hold 2 GiB; the pictures (8 and 2.3
    // megapixels) need a few hundred megabytes under the sanitizers.
    constexpr std::uint64_t kMost = 600ULL << 20;
    const struct {
        std::string source;
        std::vector<std::string> args;
    } cases[] = {
        {"exif/picosdeeuropa-exiv2-gps.jpg", {"long.jpg", "out.jpg"}},
        {"exif/picosdeeuropa-exiv2-gps.jpg", {"long.jpg", "kept.jpg", "--keep-metadata", "--max-dim", "1000"}},
        {"alpha/gulp.png", {"long.png", "out.png", "--max-dim", "1000"}},
        {"alpha/gulp.png", {"long.png", "kept.png", "--keep-metadata"}},
    };
    for (const auto& c : cases) {
        // The trace names the source and the output, plus the first option when there is one.
        SCOPED_TRACE(c.source + " to " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        ASSERT_TRUE(quorvex::test::write_sparse_copy(quorvex::test::corpus_dir() / c.source, dir_ / c.args[0],
                                                     quorvex::test::kLongestInput));
        std::vector<std::string> args{"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = cli(args);
        // The long file is removed before the assertions, because a failing ASSERT returns from
        // the test and would otherwise leave it behind.
        fs::remove(dir_ / c.args[0]);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.peak_memory, kMost);
        // The length argument keeps the two NUL bytes, where a plain C-string constructor would
        // stop at the first.
        const std::string exif_header("Exif\0\0", 6);
        // Only the JPEG kept with --keep-metadata is checked for an EXIF header in its output.
        if (c.args[1] == "kept.jpg") {
            EXPECT_NE(quorvex::test::read_file_text(dir_ / c.args[1]).find(exif_header), std::string::npos);
        }
    }
}

TEST_F(CliProcess, OutputExtensionIsTheBytesAfterTheLastDot) {
    // The rest of the name need not be UTF-8 for the extension to count.
    CliRun run = cli({"convert", "anim.gif", "b\xff" "d.avif"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Bytes 4 to 7 of an AVIF file are the first box's type, 'ftyp'.
    EXPECT_EQ(quorvex::test::read_file_text(dir_ / "b\xff" "d.avif").substr(4, 4), "ftyp");
    run = cli({"convert", "anim.gif", "c\xfe.PNG"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the bytes after the last dot decide, so the upper-case PNG is recognised even after the
    // byte \xfe.
    EXPECT_EQ(quorvex::test::read_file_text(dir_ / "c\xfe.PNG").substr(1, 3), "PNG");

    // Only the message shows the bytes as text.
    run = cli({"convert", "anim.gif", "d.b\xffp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: Cannot infer output format from extension 'b\uFFFDp'. Use --format avif|webp|png|jpg.\n");
}

}  // namespace
