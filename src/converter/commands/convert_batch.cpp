#include "converter/commands/convert_batch.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include "converter/commands/convert_image.hpp"
#include "converter/commands/output_names.hpp"
#include "converter/commands/progress_events.hpp"
#include "converter/commands/run_totals.hpp"
#include "converter/formats/pipeline.hpp"
#include "records/json.hpp"

namespace quorvex::converter {
namespace {

struct BatchRun {
    ConverterState& state;
    const records::BatchConversionRequest& request;
    std::vector<std::filesystem::path> outputs;
    std::vector<std::optional<std::size_t>> clashes;
    RunProgressEmitter emitter;
    RunResults results;
    std::atomic<std::uint64_t> completed{0};
    std::atomic<std::uint64_t> bytes_saved{0};

    BatchRun(ConverterState& s, app::AppHandle& app, const records::BatchConversionRequest& r)
        : state(s), request(r), emitter(app) {
        outputs.reserve(r.inputPaths.size());
        for (const auto& input : r.inputPaths)
            outputs.push_back(output_path_for(r.outputDir, output_stem_of(input), "", r.options.format));
        clashes = find_output_clashes(outputs);
    }

    void convert_one(std::size_t index) {
        if (state.cancel_requested()) return;
        const std::string& input = request.inputPaths[index];
        const std::filesystem::path& output = outputs[index];
        const char* status = STATUS_PROCESSING;
        std::error_code ec;
        if (clashes[index]) {
            // Same output file as an earlier entry: converting both would write one file twice at once.
            results.add_failure({input, "Output path is already used by an earlier file of this batch: " +
                                            output.string()});
        } else if (request.skipExisting && std::filesystem::exists(output, ec)) {
            status = STATUS_SKIPPED_EXISTS;
        } else if (auto converted = decode_and_convert(input, output, request.options)) {
            bytes_saved.fetch_add(bytes_saved_by(*converted));
            results.add_success(std::move(*converted));
        } else {
            results.add_failure({input, converted.error().outermost()});
        }

        const std::uint64_t done = completed.fetch_add(1) + 1;
        const std::uint64_t total = request.inputPaths.size();
        records::ConversionProgress progress{input, done, total, percent_of(done, total), status,
                                             bytes_saved.load()};
        state.store_progress(progress);
        emitter.emit(progress);
    }
};

}  // namespace

Result<records::BatchResult> convert_batch(ConverterState& state, app::AppHandle& app,
                                           const records::BatchConversionRequest& request) {
    if (!state.begin_conversion()) return fail(CONVERSION_IN_PROGRESS);
    ConversionGuard guard(state);
    const auto start = std::chrono::steady_clock::now();

    BatchRun run(state, app, request);
    // One file per task: files take very different times, so no chunking.
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, request.inputPaths.size(), 1),
        [&run](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) run.convert_one(i);
        },
        tbb::simple_partitioner());

    records::BatchResult result = run.results.finish(start);
    state.add_session_stats(result.totalBytesSaved, result.successful.size());
    guard.release();
    emit_conversion_complete(app, "{\"Ok\":" + records::serialize_batch_result(result) + "}");
    return result;
}

}  // namespace quorvex::converter
