// One whole conversion (read, decode, encode, write) per output format on
// corpus photos, and the encoders alone on the decoded pixels.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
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

BENCHMARK(BM_Convert)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->ArgsProduct({{0, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
