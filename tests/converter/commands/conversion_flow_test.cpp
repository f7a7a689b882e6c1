// The conversion commands as the page calls them (JSON keys in, JSON or the
// error text out), with the real engine and small generated images.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "common/log.hpp"
#include "converter/commands/convert_batch.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/commands/convert_multisize.hpp"
#include "converter/commands/image_info.hpp"
#include "converter/commands/session_commands.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/encode/encode.hpp"
#include "records/json.hpp"
#include "support/capturing_sink.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_images.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Answer;

// A Result becomes the page's answer: on failure the body is the outermost error text, and on
// success it is whatever the given serializer writes for the value.
template <class T, class Write>
Answer answer_with(const Result<T>& result, Write write) {
    if (!result) return {false, result.error().outermost()};
    return {true, write(*result)};
}

// The conversion commands by name, each reading its keys as the desktop's
// command table does (the tests only pass well-formed keys).
class Commands {
public:
    Commands(ConverterState& state, EventSink& events) : state_(state), events_(events) {}

    // The parsed options and requests are dereferenced without a check. An unknown name records a
    // test failure and returns a default Answer.
    Answer call(const std::string& name, const json& args = json::object()) {
        if (name == "convert_image")
            return answer_with(convert_image(state_, args["inputPath"].get<std::string>(), args["outputPath"].get<std::string>(),
                                             *records::options_from_json_value(args["options"])),
                               records::serialize_conversion_result);
        if (name == "convert_batch")
            return answer_with(convert_batch(state_, events_, *records::batch_request_from_json_value(args["request"])),
                               records::serialize_batch_result);
        if (name == "convert_multisize")
            return answer_with(
                convert_multisize(state_, events_, *records::multisize_request_from_json_value(args["request"])),
                records::serialize_batch_result);
        if (name == "get_image_info") return answer_with(get_image_info(args["path"].get<std::string>()), serialize_image_info);
        if (name == "cancel_conversion") {
            const Status cancelled = cancel_conversion(state_);
            // A successful cancel answers the literal null, as for any command without a value.
            return cancelled ? Answer{true, "null"} : Answer{false, cancelled.error().outermost()};
        }
        if (name == "get_conversion_progress") {
            const auto progress = get_conversion_progress(state_);
            // When no progress record is stored, the answer is still ok and carries the body
            // "null", not an error.
            return {true, progress ? records::serialize_progress(*progress) : "null"};
        }
        if (name == "get_session_stats") return {true, serialize_session_stats(state_.session_stats())};
        ADD_FAILURE() << "no command " << name;
        return {};
    }

private:
    ConverterState& state_;
    EventSink& events_;
};

Answer call(Commands& commands, const std::string& name, const json& args = json::object()) {
    return commands.call(name, args);
}

std::future<Answer> start_call(Commands& commands, const std::string& name, json args) {
    // commands is captured by reference, so the Commands object must outlive the get() on the
    // returned future. name and args are captured by value.
    return std::async(std::launch::async, [&commands, name, args] { return commands.call(name, args); });
}

constexpr const char* IN_PROGRESS = "A conversion is already in progress";

struct stat stat_of(const fs::path& path) {
    // If stat fails, the zeroed struct is returned, so the size reads as 0.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// Same length, same last-write time, different (undecodable) bytes.
void scramble_keeping_identity(const fs::path& path) {
    // The file is rewritten as 'z' bytes of the same length, then the saved times are put back, so
    // a check on size and last-write time sees no change.
    const struct stat before = stat_of(path);
    test::write_text(path, std::string(static_cast<std::size_t>(before.st_size), 'z'));
    // utimensat takes the access time first and the modification time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class ConversionFlow : public ::testing::Test {
protected:
    ConverterState state;
    test::CapturingSink events;
    // Commands holds references to state and events, so it must be declared after them. Members
    // are built in declaration order.
    Commands commands{state, events};
    test::ScratchDir dir;

    // This writes a generated square PNG. The size and seed make different files differ in both
    // bytes and dimensions.
    std::string png(const std::string& name, std::uint32_t size = 64, std::uint32_t seed = 1) {
        test::PngSpec spec;
        spec.width = size;
        spec.height = size;
        spec.seed = seed;
        const fs::path path = dir / name;
        test::write_file(path, test::make_png(spec));
        return path.string();
    }
    std::string jpeg(const std::string& name) {
        // A flat 48x32 grey JPEG, so its dimensions differ from the square PNGs and a test can
        // tell which source was written.
        auto image = make_image8(PixelLayout::Rgb8, 48, 32);
        for (auto& v : image.u8()) v = 120;
        const auto bytes = encode_image(image, records::OutputFormat::Jpg, 80, 4, false);
        EXPECT_TRUE(bytes);
        test::write_file(dir / name, *bytes);
        return (dir / name).string();
    }
    std::string broken(const std::string& name) {
        test::write_text(dir / name, "not an image at all");
        return (dir / name).string();
    }
    json convert_args(const std::string& input, const std::string& output, json options = {{"format", "webp"}}) {
        return json{{"inputPath", input}, {"outputPath", output}, {"options", options}};
    }
    json batch_request(const std::vector<std::string>& inputs, json options = {{"format", "webp"}}) {
        // Every batch writes into dir/out, and the file names there come from the input stems.
        return json{{"request", {{"inputPaths", inputs}, {"outputDir", (dir / "out").string()}, {"options", options}}}};
    }
};

TEST_F(ConversionFlow, ConvertImageAnswersTheResultAndCountsIt) {
    const std::string input = png("a.png");
    const auto answer = call(commands, "convert_image", convert_args(input, (dir / "new/a.webp").string()));
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    EXPECT_EQ(result["outputPath"], (dir / "new/a.webp").string());
    EXPECT_EQ(result["originalSize"], fs::file_size(input));
    EXPECT_EQ(result["newSize"], fs::file_size(dir / "new/a.webp"));
    EXPECT_EQ(result["width"], 64);
    // Saved bytes never go below zero: an output larger than its input counts 0. Session stats
    // answer [bytes saved, files converted].
    const std::uint64_t saved = std::max<std::int64_t>(0, result["originalSize"].get<std::int64_t>() -
                                                              result["newSize"].get<std::int64_t>());
    EXPECT_EQ(call(commands, "get_session_stats").json(), json::array({saved, 1}));
    EXPECT_TRUE(events.events().empty());  // a single conversion emits nothing
    EXPECT_FALSE(state.busy());
}

TEST_F(ConversionFlow, FailuresReleaseTheGuardAndCountNothing) {
    const std::string input = png("a.png");
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {convert_args(input, "out.avif"), "Output path must be absolute: out.avif"},
        {convert_args(input, dir.path().string()), "Output path is a directory, expected a file: " + dir.path().string()},
        {convert_args(input, (dir / "con.webp").string()), "Reserved Windows device name: con"},
        {convert_args(broken("b.png"), (dir / "b.webp").string()), "Failed to decode image"},
        {convert_args((dir / "c.txt").string(), (dir / "c.webp").string()), "Unsupported input format: txt"},
    };
    // Each case fails at a different stage (path checks, decoding, input extension), and after
    // every one the guard must be free again.
    for (const auto& c : cases) {
        const auto answer = call(commands, "convert_image", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.body, c.error);
        EXPECT_FALSE(state.busy());
    }
    // None of the failures counted anything: bytes saved and files converted are both 0.
    EXPECT_EQ(call(commands, "get_session_stats").body, "[0,0]");
}

TEST_F(ConversionFlow, ConversionsAreRefusedWhileTheGuardIsHeldButPathChecksStillAnswer) {
    const std::string input = png("a.png");
    // Taking the guard directly stands for a conversion that is already running.
    ASSERT_TRUE(state.begin_conversion());
    EXPECT_EQ(call(commands, "convert_image", convert_args(input, (dir / "a.webp").string())).body, IN_PROGRESS);
    EXPECT_EQ(call(commands, "convert_batch", batch_request({input})).body, IN_PROGRESS);
    EXPECT_EQ(call(commands, "convert_multisize",
                   json{{"request", {{"inputPath", input}, {"outputDir", (dir / "m").string()},
                                     {"options", json::object()}, {"sizes", json::array()}}}})
                  .body,
              IN_PROGRESS);
    // The absolute-path check still answers while busy, so it runs before the guard is tried.
    EXPECT_EQ(call(commands, "convert_image", convert_args(input, "rel.webp")).body,
              "Output path must be absolute: rel.webp");
    // The information commands never look at the guard.
    EXPECT_TRUE(call(commands, "get_image_info", json{{"path", input}}).ok);
    EXPECT_TRUE(events.events().empty());  // a refused run emits nothing
    // The refused multi-size run did not even create its output folder.
    EXPECT_FALSE(fs::exists(dir / "m"));
    state.end_conversion();
    EXPECT_TRUE(call(commands, "convert_image", convert_args(input, (dir / "a.webp").string())).ok);
}

TEST_F(ConversionFlow, SecondConversionOfAnUnchangedFileUsesTheDecodeCache) {
    const std::string input = png("a.png", 80);
    const auto first = call(commands, "convert_image", convert_args(input, (dir / "1.webp").string()));
    ASSERT_TRUE(first.ok) << first.body;

    scramble_keeping_identity(input);  // only a decode would notice
    // The output is PNG this time, so this success can only come from pixels cached by the first
    // decode, not from the scrambled bytes.
    const auto second = call(commands, "convert_image", convert_args(input, (dir / "2.png").string(), {{"format", "png"}}));
    ASSERT_TRUE(second.ok) << second.body;
    // The original size still matches because scrambling kept the length.
    EXPECT_EQ(second.json()["originalSize"], first.json()["originalSize"]);

    // A multi-size run right after takes the same cached pixels.
    const auto sizes = call(commands, "convert_multisize",
                            json{{"request",
                                  {{"inputPath", (dir / "." / "a.png").string()}, {"outputDir", (dir / "m").string()},
                                   {"options", {{"format", "webp"}}},
                                   {"sizes", json::array({{{"name", "small"}, {"width", 40}, {"suffix", "-40"}}})}}}});
    ASSERT_TRUE(sizes.ok) << sizes.body;
    // This success comes through a path spelled with "/./", so the cached entry matched the same
    // file under another spelling.
    EXPECT_EQ(sizes.json()["successful"].size(), 1u);

    // A new last-write time makes it read the file again, which now fails.
    const struct timespec times[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, input.c_str(), times, 0);
    // Setting the last-write time to one second after the epoch changes the file's identity. It is
    // then decoded again, and the 'z' bytes fail.
    EXPECT_EQ(call(commands, "convert_image", convert_args(input, (dir / "3.webp").string())).body,
              "Failed to decode image");
}

TEST_F(ConversionFlow, BatchWithOneBrokenFileReportsEveryFile) {
    // The broken file sits in the middle, so failures are reported per entry and the files after
    // it still convert.
    const std::vector<std::string> inputs = {png("a.png"), broken("b.png"), png("c.png", 32, 2)};
    const auto answer = call(commands, "convert_batch", batch_request(inputs));
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    ASSERT_EQ(result["successful"].size(), 2u);
    ASSERT_EQ(result["failed"].size(), 1u);
    EXPECT_EQ(result["failed"][0], (json{{"path", inputs[1]}, {"error", "Failed to decode image"}}));
    EXPECT_TRUE(fs::exists(dir / "out/a.webp"));
    EXPECT_TRUE(fs::exists(dir / "out/c.webp"));
    const std::uint64_t original = result["successful"][0]["originalSize"].get<std::uint64_t>() +
                                   result["successful"][1]["originalSize"].get<std::uint64_t>();
    // totalOriginalSize equals the sum over the successful files only.
    EXPECT_EQ(result["totalOriginalSize"], original);

    const auto progress = events.events_named("conversion-progress");
    // Each file gets one progress event, the failed one included. Worker threads may send them in
    // any file order, so indexes and names are compared as sets.
    ASSERT_EQ(progress.size(), 3u);
    std::set<std::uint64_t> indexes;
    std::set<std::string> files;
    for (const auto& e : progress) {
        const json p = e.json();
        indexes.insert(p["currentIndex"].get<std::uint64_t>());
        files.insert(p["currentFile"].get<std::string>());
        EXPECT_EQ(p["totalFiles"], 3);
        EXPECT_EQ(p["status"], "Processing");
        if (p["currentIndex"] == 3) {
            // The raw payload is searched because it shows that 100 is written as "100.0", which
            // parsed JSON would not reveal.
            EXPECT_NE(e.payload.find("\"percent\":100.0,"), std::string::npos) << e.payload;
        }
    }
    EXPECT_EQ(indexes, (std::set<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(files, std::set<std::string>(inputs.begin(), inputs.end()));

    const auto complete = events.events_named("conversion-complete");
    ASSERT_EQ(complete.size(), 1u);
    // The complete event carries the same body as the answer, wrapped in an Ok object.
    EXPECT_EQ(complete[0].payload, "{\"Ok\":" + answer.body + "}");
    // The last file's record stays until the next conversion begins.
    EXPECT_EQ(call(commands, "get_conversion_progress").json()["totalFiles"], 3);
    EXPECT_EQ(call(commands, "get_session_stats").json()[1], 2);
    EXPECT_TRUE(call(commands, "convert_image", convert_args(inputs[0], (dir / "x.webp").string())).ok);
    // Any new conversion clears the stored record, even a single conversion that stores none of
    // its own.
    EXPECT_EQ(call(commands, "get_conversion_progress").body, "null");
}

// A file written to while the batch reads it: its picture would mix old and
// new pixels, so its entry fails and says why.
TEST_F(ConversionFlow, BatchEntryOfAFileWrittenWhileReadShowsTheCause) {
    // An uncompressed picture of one colour: a block written into its middle
    // still decodes, as a picture of two.
    constexpr std::uint32_t kSide = 64;
    std::string bmp = "BM";
    const auto le32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto le16 = [&bmp](std::uint16_t v) { bmp.append({static_cast<char>(v), static_cast<char>(v >> 8)}); };
    constexpr std::uint32_t kPixelBytes = kSide * kSide * 3;
    // File header, then info header fields, all little-endian: file size, reserved, pixel offset
    // 54, header size 40, width, height.
    for (const std::uint32_t v : {54 + kPixelBytes, 0u, 54u, 40u, kSide, kSide}) le32(v);
    le16(1);   // planes
    le16(24);  // bits per pixel
    // Then compression 0, pixel byte count, two resolution fields and two palette counts. The
    // pixel data of 64*64*3 = 12288 bytes follows.
    for (const std::uint32_t v : {0u, kPixelBytes, 2835u, 2835u, 0u, 0u}) le32(v);
    bmp.append(kPixelBytes, '\x30');
    const fs::path changing = dir / "changing.bmp";
    test::write_text(changing, bmp);
    const std::vector<std::string> inputs = {png("a.png"), changing.string()};

    const auto changing_inode = stat_of(changing).st_ino;
    // The hook receives each input descriptor while it is held. It acts only on the BMP's inode
    // and writes a 4096-byte block at offset 4096, which falls inside the pixel data.
    decode_io::set_input_held_for_test([&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_ino != changing_inode) return;
        const std::string block(4096, '\xF0');
        const int out = ::open(changing.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::pwrite(out, block.data(), block.size(), 4096), static_cast<ssize_t>(block.size()));
        ::close(out);
    });
    const auto answer = call(commands, "convert_batch", batch_request(inputs));
    // The hook is cleared right after the call, so later tests run without it.
    decode_io::set_input_held_for_test(nullptr);

    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    ASSERT_EQ(result["successful"].size(), 1u) << answer.body;
    EXPECT_EQ(result["failed"], json::array({{{"path", inputs[1]}, {"error", "Input file changed while it was being read"}}}));
    // The failed entry leaves no output file behind.
    EXPECT_FALSE(fs::exists(dir / "out/changing.webp"));
}

// Small files finish at nearly the same time on every thread: their records
// still go out counted in order, and the one kept is the last file's.
TEST_F(ConversionFlow, BatchProgressGoesOutInOrderAndEndsAtTheTotal) {
    std::vector<std::string> inputs;
    // Twenty-four tiny 4x4 pictures, each with its own seed, so the workers finish them almost
    // together.
    for (std::uint32_t i = 0; i < 24; ++i) inputs.push_back(png("p" + std::to_string(i) + ".png", 4, i + 1));
    // Eight rounds give a rare out-of-order emit more chances to show.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Events pile up across rounds, so only the ones added by this round are read.
        const std::size_t earlier = events.events_named("conversion-progress").size();
        const auto answer = call(commands, "convert_batch", batch_request(inputs));
        ASSERT_TRUE(answer.ok) << answer.body;
        std::vector<std::uint64_t> indexes;
        const auto progress_events = events.events_named("conversion-progress");
        for (std::size_t i = earlier; i < progress_events.size(); ++i)
            indexes.push_back(progress_events[i].json()["currentIndex"].get<std::uint64_t>());
        std::vector<std::uint64_t> in_order(inputs.size());
        std::iota(in_order.begin(), in_order.end(), std::uint64_t{1});
        EXPECT_EQ(indexes, in_order);
        const json progress = call(commands, "get_conversion_progress").json();
        // The stored record after the run is the last file's, at index 24 and 100 percent.
        EXPECT_EQ(progress["currentIndex"], inputs.size());
        EXPECT_EQ(progress["percent"], 100.0);
    }
}

TEST_F(ConversionFlow, EmptyBatchAndSkippedOutputs) {
    // An empty batch still sends one complete event, sends no progress and reports a total of 0.
    const auto empty = call(commands, "convert_batch", batch_request({}));
    ASSERT_TRUE(empty.ok) << empty.body;
    EXPECT_EQ(empty.json()["successful"], json::array());
    EXPECT_EQ(empty.json()["totalOriginalSize"], 0);
    EXPECT_TRUE(events.events_named("conversion-progress").empty());
    EXPECT_EQ(events.events_named("conversion-complete").size(), 1u);

    const std::string input = png("a.png");
    // The existing file holds 8 bytes, which is what the size check at the end expects.
    test::write_text(dir / "out/a.webp", "existing");
    json request = batch_request({input});
    request["request"]["skipExisting"] = true;
    const auto skipped = call(commands, "convert_batch", request);
    ASSERT_TRUE(skipped.ok);
    // A skipped entry counts as neither succeeded nor failed, but it still leaves a progress
    // record.
    EXPECT_EQ(skipped.json()["successful"].size() + skipped.json()["failed"].size(), 0u);
    const json progress = call(commands, "get_conversion_progress").json();
    EXPECT_EQ(progress["status"], "Skipped (exists)");
    EXPECT_EQ(progress["currentIndex"], 1);
    EXPECT_EQ(fs::file_size(dir / "out/a.webp"), 8u);  // untouched
}

TEST_F(ConversionFlow, BatchEntriesWithTheSameOutputFileConvertOnlyTheFirst) {
    // With PNG output, photo.png and photo.jpg both map to out/photo.png, so the second entry is
    // refused.
    const std::vector<std::string> inputs = {png("photo.png"), jpeg("photo.jpg"), png("other.png", 32, 3)};
    const auto answer = call(commands, "convert_batch", batch_request(inputs, {{"format", "png"}}));
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    EXPECT_EQ(result["successful"].size(), 2u);
    ASSERT_EQ(result["failed"].size(), 1u);
    EXPECT_EQ(result["failed"][0]["path"], inputs[1]);
    EXPECT_EQ(result["failed"][0]["error"],
              "Output path is already used by an earlier file of this batch: " + (dir / "out/photo.png").string());
    // The written file is the first entry's picture (64 x 64), not the JPEG's (48 x 32).
    const auto info = call(commands, "get_image_info", json{{"path", (dir / "out/photo.png").string()}});
    EXPECT_EQ(info.json()["width"], 64);
    // The refused entry still sends its own progress event.
    EXPECT_EQ(events.events_named("conversion-progress").size(), 3u);
}

TEST_F(ConversionFlow, CancelSkipsTheFilesNotYetStarted) {
    std::vector<std::string> inputs;
    // Forty-eight 256x256 AVIF encodes keep the batch busy long enough for the cancel to arrive
    // mid-run.
    for (int i = 0; i < 48; ++i) inputs.push_back(png("in" + std::to_string(i) + ".png", 256, i + 1));
    auto batch = start_call(commands, "convert_batch",
                            batch_request(inputs, {{"format", "avif"}, {"speed", 6}, {"quality", 60}}));
    // The cancel is sent only after the first progress event, so the run is certainly underway.
    ASSERT_TRUE(events.wait_for_event("conversion-progress"));
    EXPECT_EQ(call(commands, "cancel_conversion").body, "null");
    const auto answer = batch.get();
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    const std::size_t done = result["successful"].size() + result["failed"].size();
    EXPECT_LT(done, inputs.size());
    const auto progress = events.events_named("conversion-progress");
    EXPECT_EQ(progress.size(), done);  // skipped files send nothing
    // No event reaches 100 percent, because the files that were skipped never finish the count.
    for (const auto& e : progress) EXPECT_LT(e.json()["percent"].get<double>(), 100.0);
    EXPECT_EQ(events.events_named("conversion-complete").size(), 1u);
    // The cancel flag is cleared when the run ends, and the next batch below converts its one
    // file.
    EXPECT_FALSE(state.cancel_requested());
    // The next run is not cancelled by the old request.
    EXPECT_EQ(call(commands, "convert_batch", batch_request({inputs[0]})).json()["successful"].size(), 1u);
}

TEST_F(ConversionFlow, FailedProgressEmitSilencesTheRestOfTheRun) {
    // With fail_emits set, every emit on the sink fails.
    events.fail_emits = true;
    std::mutex log_mutex;
    std::vector<std::string> records;
    // Only debug records from the commands target are kept. The mutex is there because worker
    // threads may log at the same time.
    log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
        std::lock_guard lock(log_mutex);
        if (level == log::Level::Debug && target == "quorvex_lib::converter::commands")
            records.emplace_back(message);
    });
    std::vector<std::string> inputs;
    for (int i = 0; i < 24; ++i) inputs.push_back(png("in" + std::to_string(i) + ".png", 16, i + 1));
    const auto answer = call(commands, "convert_batch", batch_request(inputs));
    // The sink is reset before the checks, because the lambda refers to local variables that end
    // with this test.
    log::set_sink({});
    // Exactly one record: the first failed emit is logged, and the emits after it are silenced.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with("conversion-progress emit failed (silencing further emits): ")) << records[0];
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.json()["successful"].size(), inputs.size());
    // Files finishing together may each try once before the first failure
    // is seen; after that only the complete event is tried.
    EXPECT_GE(events.emit_attempts(), 2);
    // The upper bound allows one attempt per hardware thread racing before the first failure is
    // seen, plus the complete event.
    EXPECT_LE(events.emit_attempts(), static_cast<int>(std::thread::hardware_concurrency()) + 2);
    // The progress record is still stored even though its emit failed.
    EXPECT_EQ(call(commands, "get_conversion_progress").json()["totalFiles"], inputs.size());  // still stored
}

TEST_F(ConversionFlow, MultisizeWritesEachSize) {
    const std::string input = png("pic.png", 100);
    // w50 keeps the aspect ratio (50x50), box fits 100x100 into 40x20 (20x20), h10 gives 10x10,
    // and full keeps 100x100. again reuses the suffix -50, so it fails, and its failed path is the
    // size name.
    const json sizes = json::array({
        {{"name", "w50"}, {"width", 50}, {"suffix", "-50"}},
        {{"name", "box"}, {"width", 40}, {"height", 20}, {"suffix", "-box"}, {"quality", 60}},
        {{"name", "h10"}, {"height", 10}, {"suffix", "-h"}},
        {{"name", "full"}, {"suffix", ""}},
        {{"name", "again"}, {"width", 30}, {"suffix", "-50"}},
    });
    const auto answer = call(commands, "convert_multisize",
                             json{{"request",
                                   {{"inputPath", input}, {"outputDir", (dir / "sizes/deep").string()},
                                    {"options", {{"format", "webp"}}}, {"sizes", sizes}}}});
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    ASSERT_EQ(result["successful"].size(), 4u);
    std::map<std::string, std::pair<int, int>> dims;
    for (const auto& r : result["successful"]) dims[r["outputPath"]] = {r["width"], r["height"]};
    const std::string out = (dir / "sizes/deep/pic").string();
    EXPECT_EQ(dims[out + "-50.webp"], std::make_pair(50, 50));
    EXPECT_EQ(dims[out + "-box.webp"], std::make_pair(20, 20));
    EXPECT_EQ(dims[out + "-h.webp"], std::make_pair(10, 10));
    EXPECT_EQ(dims[out + ".webp"], std::make_pair(100, 100));
    ASSERT_EQ(result["failed"].size(), 1u);
    EXPECT_EQ(result["failed"][0]["path"], "again");
    // The input's size is counted once for each successful size: 4 times.
    EXPECT_EQ(result["totalOriginalSize"], 4 * fs::file_size(input));

    const auto progress = events.events_named("conversion-progress");
    EXPECT_EQ(progress.size(), 5u);
    // Every progress event of a multi-size run reports 0 bytes saved.
    for (const auto& e : progress) EXPECT_EQ(e.json()["bytesSaved"], 0);
    const auto complete = events.events_named("conversion-complete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].payload, answer.body);  // not wrapped
    EXPECT_EQ(call(commands, "get_conversion_progress").body, "null");  // never stored
    EXPECT_EQ(call(commands, "get_session_stats").json()[1], 4);
}

TEST_F(ConversionFlow, MultisizeRefusesASuffixThatLeavesTheFolder) {
    const std::string input = png("pic.png", 40);
    const fs::path out = dir / "sizes/inner";
    // A suffix containing "/", "\" or NUL is refused for its own size only. The "ok" size is still
    // written.
    const json sizes = json::array({
        {{"name", "up"}, {"width", 20}, {"suffix", "/../../escaped"}},
        {{"name", "back"}, {"width", 20}, {"suffix", "\\..\\escaped"}},
        {{"name", "nul"}, {"width", 20}, {"suffix", std::string("-a\0b", 4)}},
        {{"name", "ok"}, {"width", 20}, {"suffix", "-ok"}},
    });
    const auto answer = call(commands, "convert_multisize",
                             json{{"request",
                                   {{"inputPath", input}, {"outputDir", out.string()},
                                    {"options", {{"format", "png"}}}, {"sizes", sizes}}}});
    ASSERT_TRUE(answer.ok) << answer.body;
    const json result = answer.json();
    ASSERT_EQ(result["successful"].size(), 1u);
    EXPECT_EQ(result["successful"][0]["outputPath"], (out / "pic-ok.png").string());
    std::set<std::string> refused;
    for (const auto& f : result["failed"]) {
        refused.insert(f["path"].get<std::string>());
        EXPECT_EQ(f["error"], "Size suffix must not contain \"/\", \"\\\" or a NUL character");
    }
    EXPECT_EQ(refused, (std::set<std::string>{"up", "back", "nul"}));
    std::set<std::string> files;
    // Walking the whole scratch folder shows that nothing was written outside sizes/inner.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        files.insert(fs::relative(entry.path(), dir.path()).string());
    EXPECT_EQ(files, (std::set<std::string>{"pic.png", "sizes", "sizes/inner", "sizes/inner/pic-ok.png"}));
    // Refused sizes still send a progress event each, so there are four in all.
    EXPECT_EQ(events.events_named("conversion-progress").size(), 4u);
}

TEST_F(ConversionFlow, MultisizeWholeRunFailuresSendANullCompleteEvent) {
    test::write_text(dir / "file", "x");
    const std::string input = png("pic.png");
    const struct {
        std::string input;
        std::string output_dir;
        std::string error;
    } cases[] = {
        {input, (dir / "file/sub").string(), "Failed to create output directory: Not a directory"},
        {(dir / "pic.txt").string(), (dir / "m").string(), "Unsupported input format: txt"},
        {broken("broken.png"), (dir / "m2").string(), "Failed to decode image"},
    };
    for (const auto& c : cases) {
        const auto answer = call(commands, "convert_multisize",
                                 json{{"request",
                                       {{"inputPath", c.input}, {"outputDir", c.output_dir}, {"options", json::object()},
                                        {"sizes", json::array({{{"name", "a"}, {"suffix", "-a"}}})}}}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.body, c.error);
    }
    EXPECT_TRUE(fs::is_directory(dir / "m"));  // the folder comes before the input
    const auto complete = events.events_named("conversion-complete");
    ASSERT_EQ(complete.size(), 3u);
    // Each whole-run failure still sends exactly one complete event, with the payload null.
    for (const auto& e : complete) EXPECT_EQ(e.payload, "null");
    EXPECT_TRUE(events.events_named("conversion-progress").empty());
    // The guard is released after each of these failures.
    EXPECT_FALSE(state.busy());
}

}  // namespace
}  // namespace quorvex::converter
