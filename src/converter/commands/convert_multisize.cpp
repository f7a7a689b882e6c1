/*
 * Converts one input into several sizes in one output folder; each size is a resize, plus an
 * optional quality, over the shared options. The input is decoded once, through the decode cache,
 * and turned once when its orientation asks for it. Each size then converts from that upright
 * picture on the pool through run_admitted, and the AVIF budget decides when each one starts.
 * Results and progress gather in shared RunResults and an atomic counter. Every path releases the
 * guard and emits conversion-complete, with "null" when the run fails before any size runs.
 */
#include "converter/commands/convert_multisize.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/folder_walk.hpp"
#include "common/output_place.hpp"
#include "common/text.hpp"
#include "converter/commands/admitted_tasks.hpp"
#include "converter/commands/conversion_admission.hpp"
#include "converter/commands/convert_image.hpp"
#include "converter/commands/output_names.hpp"
#include "converter/commands/progress_events.hpp"
#include "converter/commands/run_totals.hpp"
#include "converter/formats/out_of_memory.hpp"
#include "converter/formats/pipeline.hpp"
#include "records/json.hpp"

namespace quorvex::converter {
namespace {

constexpr const char* kUnsafeSuffix = "Size suffix must not contain \"/\", \"\\\" or a NUL character";

}  // namespace

records::ConversionOptions options_for_size(const records::ConversionOptions& base, const records::SizeSpec& size) {
    records::ConversionOptions options = base;
    // Width and height together give a fit-within box, and one side alone resizes by that side.
    // With neither, the picture keeps its size, so such an entry changes at most the quality.
    if (size.width && size.height) options.resize = records::ResizeMode::fit_within(*size.width, *size.height);
    else if (size.width) options.resize = records::ResizeMode::width(*size.width);
    else if (size.height) options.resize = records::ResizeMode::height(*size.height);
    else options.resize = records::ResizeMode::none();
    // Without its own quality, a size keeps the quality of the base options.
    if (size.quality) options.quality = *size.quality;
    return options;
}

Result<records::BatchResult> convert_multisize(ConverterState& state, EventSink& events,
                                               const records::MultiSizeRequest& request) {
    if (!state.begin_conversion()) return fail(kConversionInProgress);
    ConversionGuard guard(state);
    const auto start = std::chrono::steady_clock::now();

    // Every failure before the sizes run goes through here, so the guard is freed and listeners
    // still get conversion-complete, with a JSON null in place of a result.
    const auto fail_run = [&](Error error) -> Result<records::BatchResult> {
        guard.release();
        emit_conversion_complete(events, "null");
        return std::unexpected(std::move(error));
    };

    // Every size is written into this folder, opened once, whatever its path leads to later.
    auto made = open_making_folders(request.outputDir);
    if (!made) return fail_run(folder_failure("Failed to create output directory", made.error()));
    // Shared, so that each size's OutputPlace refers to the same folder opened here, rather than
    // resolving outputDir again.
    const auto output_folder = std::make_shared<const FolderFd>(std::move(*made));

    auto input = cached_or_decoded_input(state, request.inputPath);
    if (!input) return fail_run(std::move(input.error()));

    const std::string stem = output_stem_of(request.inputPath);
    std::vector<std::filesystem::path> outputs;
    outputs.reserve(request.sizes.size());
    for (const auto& size : request.sizes)
        outputs.push_back(output_path_for(request.outputDir, stem, size.suffix, request.options.format));
    // Two sizes with the same suffix name the same file. The first converts, and each later one is
    // marked here and fails in convert_one.
    const auto clashes = find_output_clashes(outputs);

    RunProgressEmitter emitter(events);
    RunResults results;
    std::atomic<std::uint64_t> completed{0};
    const std::uint64_t total = request.sizes.size();
    // The shared decoded image is turned (when it must be) once for every size.
    std::optional<DecodedImage> turned;
    // The orientation is read from the input file itself, since a cached decode carries none here.
    const Orientation turn = output_turn(request.inputPath);
    if (turn != Orientation::Upright && !outputs.empty()) {
        // The run has nothing to convert without its turned picture.
        try {
            turned = turn_image(*input->image, turn);
        } catch (const std::bad_alloc&) {
            return fail_run(Error(kNotEnoughMemory));
        }
    }
    // Every size reads this one picture, already upright, so convert_upright is told the turn only
    // to report it.
    const DecodedImage& image = turned ? *turned : *input->image;

    const auto convert_one = [&](std::size_t index) {
        const records::SizeSpec& size = request.sizes[index];
        // Checked for each size, so one bad suffix fails only its own entry and the other sizes
        // still convert.
        if (!stays_in_folder(size.suffix)) {
            results.add_failure({size.name, kUnsafeSuffix});
        } else if (clashes[index]) {
            // Same output file as an earlier size: both would write one file at once.
            results.add_failure({size.name, "Output path is already used by an earlier size of this run: " +
                                                outputs[index].string()});
        } else if (auto converted = convert_upright(request.inputPath, image, turn, input->original_size,
                                                    OutputPlace::in_folder(output_folder, outputs[index]),
                                                    options_for_size(request.options, size))) {
            results.add_success(std::move(*converted));
        } else {
            results.add_failure({size.name, converted.error().outermost()});
        }
        // fetch_add returns the count before this size, so adding 1 gives its place among finished
        // sizes: 3 of 5 when two finished first.
        const std::uint64_t done = completed.fetch_add(1) + 1;
        emitter.emit({size.name, done, total, percent_of(done, total), "Processing", 0});
    };
    // The sizes start in their order as the AVIF budget lets them in.
    std::vector<std::size_t> order(request.sizes.size());
    std::vector<std::uint64_t> pixels;
    pixels.reserve(request.sizes.size());
    // The order is the request's own, unlike a batch, which starts its costliest file first.
    for (std::size_t i = 0; i < request.sizes.size(); ++i) {
        order[i] = i;
        // Counted from the upright picture's width and height, so no second turned plan is needed,
        // unlike admission_pixels over header facts.
        pixels.push_back(
            admission_pixels(image.width, image.height, options_for_size(request.options, request.sizes[i])));
    }
    run_admitted(encoders::avif_admission(), order, pixels, convert_one);

    // Drops this run's reference to the decoded picture before the statistics and the event. A
    // copy kept by the decode cache stays alive.
    input->image.reset();
    records::BatchResult result = results.finish(start);
    state.add_session_stats(result.totalBytesSaved, result.successful.size());
    guard.release();
    emit_conversion_complete(events, records::serialize_batch_result(result));
    return result;
}

}  // namespace quorvex::converter
