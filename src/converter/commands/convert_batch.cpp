#include "converter/commands/convert_batch.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "converter/commands/admitted_tasks.hpp"
#include "converter/commands/conversion_admission.hpp"
#include "converter/commands/convert_batch_order.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/commands/output_names.hpp"
#include "converter/commands/progress_events.hpp"
#include "converter/commands/run_totals.hpp"
#include "converter/formats/out_of_memory.hpp"
#include "converter/formats/pipeline.hpp"
#include "platform/memory/process_memory.hpp"
#include "records/json.hpp"

namespace quorvex::converter {
namespace {

struct BatchRun {
    ConverterState& state;
    const records::BatchConversionRequest& request;
    std::vector<std::filesystem::path> outputs;
    std::vector<std::optional<std::size_t>> clashes;
    std::vector<bool> over_inputs;
    RunProgressEmitter emitter;
    // Every output goes into the one folder, opened by the first file written.
    std::shared_ptr<const SharedOutputFolder> output_folder;
    RunResults results;
    // Counting a finished file and storing and sending its record are one
    // step, so that records go out in order and the last one stored is the
    // last file's, never an earlier file's that finished at the same time.
    std::mutex progress_order;
    std::uint64_t completed = 0;
    std::atomic<std::uint64_t> bytes_saved{0};

    BatchRun(ConverterState& s, EventSink& events, const records::BatchConversionRequest& r)
        : state(s), request(r), emitter(events),
          output_folder(std::make_shared<const SharedOutputFolder>(std::filesystem::path(r.outputDir))) {
        outputs.reserve(r.inputPaths.size());
        for (const auto& input : r.inputPaths)
            outputs.push_back(output_path_for(r.outputDir, output_stem_of(input), "", r.options.format));
        clashes = find_output_clashes(outputs);
        over_inputs = find_outputs_over_inputs(outputs, r.inputPaths);
    }

    // Runs on a pool task, so it must not throw: an exception would leave the
    // run and its waiting files behind. The engine answers running out of
    // memory as an error; should the run's own bookkeeping run out as well,
    // the file is still counted, as failed.
    void convert_one(std::size_t index) noexcept {
        if (state.cancel_requested()) return;
        const char* status = kStatusProcessing;
        try {
            status = convert_entry(index);
        } catch (...) {
            try {
                results.add_failure({request.inputPaths[index], kNotEnoughMemory});
            } catch (...) {
            }
        }
        const std::lock_guard lock(progress_order);
        const std::uint64_t done = ++completed;
        const std::uint64_t total = request.inputPaths.size();
        try {
            records::ConversionProgress progress{request.inputPaths[index], done,   total, percent_of(done, total),
                                                 status,                    bytes_saved.load()};
            state.store_progress(progress);
            emitter.emit(progress);
        } catch (...) {
        }
    }

    // Converts one file, or records why not; the status of its progress record.
    const char* convert_entry(std::size_t index) {
        const std::string& input = request.inputPaths[index];
        const std::filesystem::path& output = outputs[index];
        std::error_code ec;
        if (over_inputs[index]) {
            // Converting would replace another file the user asked to convert.
            results.add_failure({input, "Output path is another input of this batch, refusing to overwrite it: " +
                                            output.string()});
        } else if (clashes[index]) {
            // Same output file as an earlier entry: converting both would write one file twice at once.
            results.add_failure({input, "Output path is already used by an earlier file of this batch: " +
                                            output.string()});
        } else if (request.skipExisting && std::filesystem::exists(output, ec)) {
            return kStatusSkippedExists;
        } else if (auto converted = decode_and_convert(input, OutputPlace::in_shared_folder(output_folder, output),
                                                     request.options)) {
            bytes_saved.fetch_add(bytes_saved_by(*converted));
            results.add_success(std::move(*converted));
        } else {
            results.add_failure({input, converted.error().outermost()});
        }
        return kStatusProcessing;
    }
};

}  // namespace

Result<records::BatchResult> convert_batch(ConverterState& state, EventSink& events,
                                           const records::BatchConversionRequest& request) {
    if (!state.begin_conversion()) return fail(kConversionInProgress);
    ConversionGuard guard(state);
    const auto start = std::chrono::steady_clock::now();

    BatchRun run(state, events, request);
    // One header read per file gives both its place in the order and the
    // AVIF pixels it may hold once started; it is decoded only when admitted.
    std::vector<std::uint64_t> costs, pixels;
    costs.reserve(request.inputPaths.size());
    pixels.reserve(request.inputPaths.size());
    for (const auto& input : request.inputPaths) {
        const SourceShape shape = probe_source_shape(input);
        costs.push_back(conversion_cost(shape));
        pixels.push_back(admission_pixels(shape.facts, request.options));
    }
    const std::vector<std::size_t> order = costliest_first(costs);
    run_admitted(encoders::avif_admission(), order, pixels, [&run](std::size_t index) { run.convert_one(index); });
    // The heap kept the run's freed buffers for its next files; none is coming.
    platform::release_free_memory();

    records::BatchResult result = run.results.finish(start);
    state.add_session_stats(result.totalBytesSaved, result.successful.size());
    guard.release();
    emit_conversion_complete(events, records::serialize_batch_outcome(result));
    return result;
}

}  // namespace quorvex::converter
