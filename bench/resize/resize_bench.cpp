// Resizes a synthesised 24-megapixel RGB and RGBA image (noise over
// gradients) to fit 1920 x 1080 with each filter, single-threaded, through our
// resampler and through libvips's vips_reduce (a pure convolution with the
// same kernel), so both stand side by side in one run.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <random>
#include <string>

#include "converter/formats/resize/plan.hpp"
#include "converter/formats/resize/resample.hpp"
#include "converter/formats/resize/resample_kernels.hpp"
#include "converter/formats/resize/resize.hpp"

#ifdef QUORVEX_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

using quorvex::converter::DecodedImage;
using quorvex::converter::PixelLayout;
using quorvex::records::ResizeAlgorithm;

// 6000 x 4000 is 24 megapixels: 72 MB as RGB, 96 MB as RGBA.
constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

// Each picture is built on first use into a function-local static, so its cost stays outside every
// timing and all benchmarks share the same pixels. Each layout has its own generator seeded with
// 42, so runs see identical data.
const DecodedImage& source(unsigned channels) {
    auto make = [](PixelLayout layout) {
        DecodedImage image = quorvex::converter::make_image8(layout, kWidth, kHeight);
        const unsigned c = quorvex::converter::channel_count(layout);
        std::mt19937 rng(42);
        std::uint8_t* p = image.u8().data();
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x, p += c) {
                // Noise from 0 to 31 is added to each gradient and wraps with & 255; e.g. x = 5999
                // gives 5999*255/6000 = 254, plus noise 31 = 285, which wraps to 29.
                const unsigned noise = rng() & 31;
                p[0] = static_cast<std::uint8_t>((x * 255 / kWidth + noise) & 255);
                p[1] = static_cast<std::uint8_t>((y * 255 / kHeight + noise) & 255);
                p[2] = static_cast<std::uint8_t>(((x + y) / 40 + noise) & 255);
                // Alpha rises from 128 at the left to 128 + 126 = 254 at x = 5999, so it is never
                // 0 or fully opaque and premultiplying always changes the colour.
                if (c == 4) p[3] = static_cast<std::uint8_t>(128 + (x * 127 / kWidth));
            }
        }
        return image;
    };
    static const DecodedImage rgb = make(PixelLayout::Rgb8);
    static const DecodedImage rgba = make(PixelLayout::Rgba8);
    return channels == 4 ? rgba : rgb;
}

// Fits 6000 x 4000 inside 1920 x 1080; the height ratio (4000/1080 ≈ 3.70) is larger than the
// width ratio (6000/1920 = 3.125), so the height bounds the result.
quorvex::converter::ResizePlan target() {
    return quorvex::converter::plan_resize(kWidth, kHeight, quorvex::records::ResizeMode::fit_within(1920, 1080), true,
                                           true);
}

// Benchmark args 0 to 3 are taken as the enum's underlying values, in the order name_of lists
// them.
ResizeAlgorithm algorithm_of(std::int64_t index) { return static_cast<ResizeAlgorithm>(index); }

const char* name_of(ResizeAlgorithm a) {
    switch (a) {
        case ResizeAlgorithm::Nearest: return "nearest";
        case ResizeAlgorithm::Bilinear: return "bilinear";
        case ResizeAlgorithm::Bicubic: return "bicubic";
        case ResizeAlgorithm::Lanczos: return "lanczos3";
    }
    // Reached only for a value outside the four named filters.
    return "?";
}

void label(benchmark::State& state, const DecodedImage& image) {
    const auto algorithm = algorithm_of(state.range(0));
    state.SetLabel(std::string(name_of(algorithm)) + (image.layout == PixelLayout::Rgba8 ? " rgba" : " rgb"));
    // Bytes processed are source bytes per iteration, so the reported throughput is input
    // megabytes per second whatever the output size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.u8().size()));
}

// Our resampler alone, a straight 3- or 4-channel convolution like
// vips_reduce on 3 or 4 bands, on one thread.
void BM_QuorvexResample(benchmark::State& state) {
    const DecodedImage& image = source(static_cast<unsigned>(state.range(1)));
    const auto plan = target();
    const auto algorithm = algorithm_of(state.range(0));
    // A one-thread arena confines any TBB parallelism inside the resampler, matching vips run at
    // concurrency 1 in main.
    tbb::task_arena one_thread(1);
    for (auto _ : state) {
        one_thread.execute([&] {
            // The output is allocated inside the timed loop, so allocation counts toward each
            // iteration.
            DecodedImage out = quorvex::converter::make_image8(image.layout, plan.resize_width, plan.resize_height);
            auto ok = quorvex::converter::resize_detail::resample_u8(
                image.u8().data(), kWidth, kHeight, quorvex::converter::channel_count(image.layout), out.u8().data(),
                plan.resize_width, plan.resize_height, algorithm);
            // A failed resample aborts the whole run rather than skipping one case.
            if (!ok) std::abort();
            benchmark::DoNotOptimize(out.u8().data());
        });
    }
    label(state, image);
}

// The pipeline's RGBA path: copy, premultiply, resample, divide back.
void BM_QuorvexRgbaPath(benchmark::State& state) {
    // Always the RGBA source; this benchmark takes only the filter argument.
    const DecodedImage& image = source(4);
    const auto plan = target();
    const auto algorithm = algorithm_of(state.range(0));
    tbb::task_arena one_thread(1);
    for (auto _ : state) {
        one_thread.execute([&] {
            auto out = quorvex::converter::resize_rgba8(image, plan.resize_width, plan.resize_height, algorithm);
            if (!out) std::abort();
            benchmark::DoNotOptimize(out->u8().data());
        });
    }
    label(state, image);
}

// Our resampler on every core, for scale.
void BM_QuorvexResampleAllThreads(benchmark::State& state) {
    // No arena here, so TBB runs on its default pool of all cores; it is registered only with 3
    // channels.
    const DecodedImage& image = source(static_cast<unsigned>(state.range(1)));
    const auto plan = target();
    const auto algorithm = algorithm_of(state.range(0));
    for (auto _ : state) {
        auto out = quorvex::converter::resize_rgb8(image, plan.resize_width, plan.resize_height, algorithm);
        if (!out) std::abort();
        benchmark::DoNotOptimize(out->u8().data());
    }
    label(state, image);
}

#ifdef QUORVEX_BENCH_VIPS
VipsKernel vips_kernel(ResizeAlgorithm a) {
    switch (a) {
        case ResizeAlgorithm::Nearest: return VIPS_KERNEL_NEAREST;
        case ResizeAlgorithm::Bilinear: return VIPS_KERNEL_LINEAR;
        case ResizeAlgorithm::Bicubic: return VIPS_KERNEL_CUBIC;
        case ResizeAlgorithm::Lanczos: return VIPS_KERNEL_LANCZOS3;
    }
    // Reached only for a value outside the four filters; it falls back to Lanczos3.
    return VIPS_KERNEL_LANCZOS3;
}

// vips_reduce: separable convolution with the kernel widened by the shrink.
void BM_VipsReduce(benchmark::State& state) {
    const DecodedImage& image = source(static_cast<unsigned>(state.range(1)));
    const auto plan = target();
    // vips_reduce takes shrink factors rather than sizes: the source size divided by the planned
    // size on each axis.
    const double hshrink = static_cast<double>(kWidth) / plan.resize_width;
    const double vshrink = static_cast<double>(kHeight) / plan.resize_height;
    const VipsKernel kernel = vips_kernel(algorithm_of(state.range(0)));
    const int bands = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // The vips image is created and released inside the loop, so its setup counts toward each
        // iteration.
        VipsImage* in = vips_image_new_from_memory(image.u8().data(), image.u8().size(), kWidth, kHeight, bands,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || vips_reduce(in, &out, hshrink, vshrink, "kernel", kernel, nullptr)) std::abort();
        std::size_t size = 0;
        // vips evaluates lazily; writing to memory forces the reduce to run, and the buffer and
        // both images are released afterward.
        void* pixels = vips_image_write_to_memory(out, &size);
        if (!pixels) std::abort();
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
    label(state, image);
}
#endif

// Registers eight cases, filters 0 to 3 for 3 and then 4 channels, each run for at least one
// second of wall time.
void filters_and_channels(benchmark::internal::Benchmark* b) {
    b->ArgNames({"filter", "channels"});
    for (int channels : {3, 4}) {
        for (int filter = 0; filter < 4; ++filter) b->Args({filter, channels});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

BENCHMARK(BM_QuorvexResample)->Apply(filters_and_channels);
#ifdef QUORVEX_BENCH_VIPS
BENCHMARK(BM_VipsReduce)->Apply(filters_and_channels);
#endif
BENCHMARK(BM_QuorvexRgbaPath)
    ->ArgName("filter")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_QuorvexResampleAllThreads)
    ->Args({3, 3})
    ->ArgNames({"filter", "channels"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

// vips is initialised before any benchmark runs and shut down after all of them.
int main(int argc, char** argv) {
#ifdef QUORVEX_BENCH_VIPS
    if (VIPS_INIT(argv[0])) return 1;
    // One vips thread and no operation cache keep its timings single-threaded and stop repeated
    // reduces of the same image from being served from the cache.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    benchmark::AddCustomContext("vips", vips_version_string());
#endif
    // Records the kernel target, and the vips version when built with vips, in the report's
    // context header.
    benchmark::AddCustomContext("kernels", quorvex::converter::resize_detail::kernel_target_name());
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when arguments are left that the benchmark library did not recognise.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef QUORVEX_BENCH_VIPS
    vips_shutdown();
#endif
    return 0;
}
