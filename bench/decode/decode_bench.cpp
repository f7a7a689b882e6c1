// Decodes one corpus file per format from memory (the file is read once),
// reporting megapixels and input megabytes per second; and reads the image
// facts of the formats whose facts once needed a full decode, from the file
// as get_image_info and `quorvex_cli info` do.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "converter/formats/decode/probe.hpp"

namespace {

using quorvex::converter::decode_image_bytes;

// The environment variable, when set, overrides the directory compiled in as QUORVEX_CORPUS_DIR.
std::filesystem::path corpus_dir() {
    if (const char* dir = std::getenv("QUORVEX_CORPUS_DIR")) return dir;
    return QUORVEX_CORPUS_DIR;
}

// The whole file is read into memory before the timed loop, so each iteration measures decoding
// alone and never file input. A missing or unreadable file, and also an empty one, leaves no bytes
// and skips the case.
void decode_file(benchmark::State& state, const char* relative) {
    std::ifstream in(corpus_dir() / relative, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    // Every iteration decodes the same bytes, so the count from the last decode stands for all of
    // them.
    std::size_t pixels = 0;
    for (auto _ : state) {
        auto image = decode_image_bytes(bytes);
        if (!image) {
            // Stops at the first failed decode, so no rate is reported for a file the decoder
            // rejects.
            state.SkipWithError(image.error().joined().c_str());
            return;
        }
        pixels = image->pixel_count();
        // Keeps the decoded samples alive so the decode cannot be optimised away.
        benchmark::DoNotOptimize(image->samples);
    }
    // kIsRate divides by elapsed time; e.g. a 12-megapixel image decoded 50 times in 2 s reports
    // 300 MP/s.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
    // Throughput counts compressed input bytes, not decoded pixels, so formats with different
    // compression differ here even at equal MP/s.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}

// Each case is named after format and sample layout; the path is relative to the corpus directory.
BENCHMARK_CAPTURE(decode_file, jpeg_baseline_444, "photos/path.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, jpeg_progressive_420, "photos/picosdeeuropa.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, jpeg_grey, "edge/objects-gray.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, png_rgb8, "photos/bridge.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, png_rgba8, "alpha/gulp.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, png_rgb16, "edge/imagemagick-16bit.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, webp_lossy, "webp/picosdeeuropa-q80.webp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, webp_lossless_alpha, "webp/gulp-lossless.webp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, gif_256_colours, "other/sunset-256c.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, bmp_24bit, "other/storm-24bit.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, bmp_32bit_alpha, "other/wizard-32bit-alpha.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, ico_5_sizes, "other/wizard-5sizes.ico")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, tiff_lzw_rgb8, "other/path-lzw.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, tiff_deflate_rgba8, "other/emerald-logo-rgba-deflate.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, avif_420_8bit, "avif/dragonfly-420-8bit.avif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, avif_444_10bit, "avif/path-444-10bit-exif.avif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, heic_8bit, "heic/sunset.heic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_file, heic_alpha, "heic/wizard-alpha.heic")->Unit(benchmark::kMillisecond);

// Each iteration opens and reads the file again, as the commands do; the page
// cache keeps it in memory after the first.
void image_facts(benchmark::State& state, const char* relative) {
    // Only the path is built outside the loop; image_facts_of_file opens and reads the file again
    // on every iteration.
    const std::filesystem::path path = corpus_dir() / relative;
    for (auto _ : state) {
        auto facts = quorvex::converter::image_facts_of_file(path);
        if (!facts) {
            state.SkipWithError(facts.error().joined().c_str());
            return;
        }
        // The facts are only kept from being optimised away; nothing about them is checked or
        // reported.
        benchmark::DoNotOptimize(*facts);
    }
}

BENCHMARK_CAPTURE(image_facts, avif_420_8bit, "avif/dragonfly-420-8bit.avif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, avif_444_10bit, "avif/path-444-10bit-exif.avif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, avif_alpha, "avif/wizard-alpha.avif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, heic_8bit, "heic/sunset.heic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, heic_alpha, "heic/wizard-alpha.heic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, tiff_lzw_rgb8, "other/path-lzw.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_facts, tiff_deflate_rgba8, "other/emerald-logo-rgba-deflate.tif")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
