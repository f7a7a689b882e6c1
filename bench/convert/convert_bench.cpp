// One whole conversion (read, decode, encode, write) per output format on
// corpus photos, the encoders alone on the decoded pixels, a thumbnail of a
// large photo with and without the reduced JPEG decode, shrinking photos with
// and without rows resized as they are decoded, the turn that stands an
// EXIF-rotated photo upright, and a Display P3 photo brought to sRGB.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <oneapi/tbb/task_arena.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/orient/orientation.hpp"
#include "converter/formats/pipeline.hpp"

namespace {

namespace fs = std::filesystem;
using quorvex::records::OutputFormat;

fs::path corpus() {
    const char* env = std::getenv("QUORVEX_CORPUS_DIR");
    return env != nullptr ? fs::path(env) : fs::path(QUORVEX_CORPUS_DIR);
}

const char* PHOTOS[] = {"photos/path.jpg", "photos/colorfulcups.jpg", "alpha/wizard.png"};
const OutputFormat FORMATS[] = {OutputFormat::Avif, OutputFormat::Webp, OutputFormat::Png, OutputFormat::Jpg};

quorvex::records::ConversionOptions options_for(OutputFormat format) {
    quorvex::records::ConversionOptions o;
    o.format = format;
    o.quality = 80;
    o.speed = 6;  // the console program's default
    o.stripMetadata = true;
    return o;
}

void BM_Convert(benchmark::State& state) {
    const fs::path input = corpus() / PHOTOS[state.range(0)];
    const OutputFormat format = FORMATS[state.range(1)];
    const fs::path output = fs::temp_directory_path() / (std::string("quorvex-bench.") + quorvex::records::extension_of(format));
    if (!fs::exists(input)) {
        state.SkipWithError("corpus photo missing");
        return;
    }
    for (auto _ : state) {
        auto result = quorvex::converter::decode_and_convert(input, output, options_for(format));
        if (!result) {
            state.SkipWithError(result.error().joined().c_str());
            break;
        }
        state.counters["bytes"] = static_cast<double>(result->newSize);
    }
    fs::remove(output);
    state.SetLabel(std::string(PHOTOS[state.range(0)]) + " -> " + quorvex::records::extension_of(format));
}

void BM_EncodeOnly(benchmark::State& state) {
    const fs::path input = corpus() / PHOTOS[state.range(0)];
    const OutputFormat format = FORMATS[state.range(1)];
    auto decoded = quorvex::converter::read_input_image(input);
    if (!decoded) {
        state.SkipWithError(decoded.error().joined().c_str());
        return;
    }
    for (auto _ : state) {
        auto bytes = quorvex::converter::encode_image(decoded->image, format, 80, 6, false);
        if (!bytes) {
            state.SkipWithError(bytes.error().joined().c_str());
            break;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetLabel(std::string(PHOTOS[state.range(0)]) + " -> " + quorvex::records::extension_of(format));
}

// A 400-pixel WebP of the 6028x3391 photo: decode_and_convert decodes it
// reduced to 1/4 in the DCT; the whole decode is the same call's work without.
void BM_Thumbnail(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    const fs::path input = corpus() / "photos/kleiber.jpg";
    const fs::path output = fs::temp_directory_path() / "quorvex-bench-thumb.webp";
    if (!fs::exists(input)) {
        state.SkipWithError("corpus photo missing");
        return;
    }
    auto options = options_for(OutputFormat::Webp);
    options.resize = quorvex::records::ResizeMode::fit_within(400, 400);
    for (auto _ : state) {
        quorvex::Result<quorvex::records::ConversionResult> result;
        if (whole) {
            auto decoded = quorvex::converter::read_input_image(input);
            if (!decoded) {
                state.SkipWithError(decoded.error().joined().c_str());
                break;
            }
            result = quorvex::converter::convert_decoded(input, decoded->image, decoded->file_size, output, options);
        } else {
            result = quorvex::converter::decode_and_convert(input, output, options);
        }
        if (!result) {
            state.SkipWithError(result.error().joined().c_str());
            break;
        }
    }
    fs::remove(output);
    state.SetLabel(whole ? "whole decode" : "reduced decode");
}

// A photo shrunk to fit 1920 x 1920 as WebP, its rows resized as they are
// decoded or (arg 1) through the whole decoded picture. cpu_s: CPU seconds
// of the whole process (every thread) per conversion.
const char* SHRUNK[] = {"photos/kleiber.jpg", "photos/bridge.png"};

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Converts `input` to WebP q80 fitting 1920 x 1920 once per iteration, with
// the CPU seconds of the whole process per conversion as cpu_s.
void shrink_to_webp_fit_1920(benchmark::State& state, const fs::path& input, const fs::path& output,
                             quorvex::converter::RowStreaming streaming) {
    auto options = options_for(OutputFormat::Webp);
    options.resize = quorvex::records::ResizeMode::fit_within(1920, 1920);
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        auto result = quorvex::converter::decode_and_convert(input, output, options, streaming);
        if (!result) {
            state.SkipWithError(result.error().joined().c_str());
            break;
        }
    }
    state.counters["cpu_s"] = benchmark::Counter((process_cpu_seconds() - cpu_before) /
                                                 static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
    fs::remove(output);
}

void BM_Shrink(benchmark::State& state) {
    const fs::path input = corpus() / SHRUNK[state.range(0)];
    const bool whole = state.range(1) == 1;
    const fs::path output = fs::temp_directory_path() / "quorvex-bench-shrink.webp";
    if (!fs::exists(input)) {
        state.SkipWithError("corpus photo missing");
        return;
    }
    shrink_to_webp_fit_1920(state, input, output,
                            whole ? quorvex::converter::RowStreaming::Never
                                  : quorvex::converter::RowStreaming::WhenShrinking);
    state.SetLabel(std::string(SHRUNK[state.range(0)]) + (whole ? " whole picture" : " rows streamed"));
}

// The turn of the 20-megapixel photo (6028x3391 RGB, 61 MB): a quarter turn
// (tiled transpose) and a half turn (reversed rows), on the whole pool and on
// one thread.
void BM_Turn(benchmark::State& state) {
    const auto orientation = static_cast<quorvex::converter::Orientation>(state.range(0));
    const bool one_thread = state.range(1) == 1;
    auto decoded = quorvex::converter::read_input_image(corpus() / "photos/kleiber.jpg");
    if (!decoded) {
        state.SkipWithError(decoded.error().joined().c_str());
        return;
    }
    const auto& image = decoded->image;
    tbb::task_arena arena(one_thread ? 1 : tbb::task_arena::automatic);
    for (auto _ : state) {
        arena.execute([&] {
            auto turned = quorvex::converter::turn_image(image, orientation);
            benchmark::DoNotOptimize(turned.u8().data());
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.u8().size()));
    state.SetLabel(std::string(state.range(0) == 6 ? "quarter turn" : "half turn") + (one_thread ? ", 1 thread" : ", pool"));
}

// A Display P3 profile (P3 primaries, D65, sRGB's curve) as cameras and
// phones embed it.
std::vector<std::uint8_t> display_p3_profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

fs::path write_temp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The 20-megapixel photo as it is, and with that profile in an APP2 segment
// after SOI: the same coded picture, so the two differ only by the colour
// conversion. Both are read from the same folder, so that neither pays for a
// slower file system.
fs::path p3_pair_photo(bool tagged) {
    static const std::vector<std::uint8_t> jpeg = [] {
        std::ifstream in(corpus() / "photos/kleiber.jpg", std::ios::binary);
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
    }();
    static const fs::path untagged = write_temp("quorvex-bench-untagged.jpg", jpeg);
    static const fs::path p3 = [] {
        const std::vector<std::uint8_t> profile = display_p3_profile();
        const std::uint8_t tag[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        const std::size_t length = 2 + sizeof tag + 2 + profile.size();
        std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
        const std::uint8_t marker[] = {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length)};
        out.insert(out.end(), std::begin(marker), std::end(marker));
        out.insert(out.end(), std::begin(tag), std::end(tag));
        out.push_back(1);  // chunk 1 of 1
        out.push_back(1);
        out.insert(out.end(), profile.begin(), profile.end());
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
        return write_temp("quorvex-bench-p3.jpg", out);
    }();
    return tagged ? p3 : untagged;
}

// The photo untagged (arg 0) and as Display P3 (arg 1) to WebP q80 fitting
// 1920 x 1920, its rows streamed into the resizer as usual.
void BM_DisplayP3(benchmark::State& state) {
    const bool tagged = state.range(0) == 1;
    if (!fs::exists(corpus() / "photos/kleiber.jpg")) {
        state.SkipWithError("corpus photo missing");
        return;
    }
    const fs::path input = p3_pair_photo(tagged);
    const fs::path output = fs::temp_directory_path() / "quorvex-bench-p3.webp";
    shrink_to_webp_fit_1920(state, input, output, quorvex::converter::RowStreaming::WhenShrinking);
    state.SetLabel(tagged ? "kleiber.jpg as Display P3" : "kleiber.jpg untagged");
}

BENCHMARK(BM_Convert)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->ArgsProduct({{0, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Thumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shrink)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Turn)->ArgsProduct({{6, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
