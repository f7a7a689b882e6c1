// One conversion from a decoded image to a written file and its result.

#include "converter/formats/pipeline.hpp"

#include "common/text.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/jpeg_reduction.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/orient/source_orientation.hpp"
#include "converter/formats/out_of_memory.hpp"
#include "common/atomic_write.hpp"
#include "converter/formats/resize/plan.hpp"
#include "converter/formats/resize/resize.hpp"
#include "converter/formats/resize/streamed_resize.hpp"
#include "converter/metadata/exif.hpp"

namespace quorvex::converter {
namespace {

namespace fs = std::filesystem;

// The path as text; bytes that are not UTF-8 become U+FFFD.
std::string display_path(const fs::path& path) { return to_lossy_utf8(path.native()); }

// True when writing `output` would replace the file at `input`.
bool is_same_file(const fs::path& input, const fs::path& output) {
    std::error_code ec;
    return fs::equivalent(input, output, ec) && !ec;
}

bool is_jpeg_output(records::OutputFormat format) {
    const std::string ext = records::extension_of(format);
    return ext == "jpg" || ext == "jpeg";
}

ResizePlan plan_for(Dimensions stored, const records::ConversionOptions& options) {
    return plan_resize(stored.width, stored.height, options.resize, options.lockAspectRatio, options.preventUpscale);
}

// A JPEG reduced in the DCT is filtered block by block, less cleanly than by
// the resizer: against a Lanczos resize of the full decode, a reduced decode
// left only twice the output size scores 2 to 4 dB lower, and one left ten
// times it stays within 1 dB (photos and fine synthetic detail, 4:2:0 and
// 4:4:4 alike). The decoder reduces only while the resizer keeps that share.
constexpr std::uint64_t kResizerShare = 10;

// What the decoder may reduce to: the resize size with the resizer's share,
// or the stored size itself for nearest-neighbour, which must see the stored
// pixels.
Dimensions smallest_decode(Dimensions stored, const ResizePlan& plan, records::ResizeAlgorithm algorithm) {
    if (algorithm == records::ResizeAlgorithm::Nearest) return stored;
    const auto share = [](std::uint32_t side) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(side * kResizerShare, UINT32_MAX));
    };
    return {share(plan.resize_width), share(plan.resize_height)};
}

// Where the stored picture lies in the pixels a decoder delivered: all of
// them, unless a JPEG was reduced in the DCT and its last pixels overhang the
// stored edge.
SourceArea decoded_area(std::optional<Dimensions> stored, Dimensions decoded) {
    if (!stored) return SourceArea::whole(decoded);
    const double d = jpeg_reduction_of(*stored, decoded);
    return {0.0, 0.0, stored->width / d, stored->height / d};
}

// `area` of a picture of `pixels` (as stored) once the pixels are turned.
SourceArea turned_area(SourceArea area, Dimensions pixels, Orientation turn) {
    using enum Orientation;
    const bool flip_x = turn == MirrorLeftRight || turn == Rotate180 || turn == Transverse ||
                        turn == RotateCounterClockwise;
    const bool flip_y = turn == Rotate180 || turn == MirrorTopBottom || turn == RotateClockwise || turn == Transverse;
    if (flip_x) area.left = pixels.width - (area.left + area.width);
    if (flip_y) area.top = pixels.height - (area.top + area.height);
    if (swaps_sides(turn)) area = {area.top, area.left, area.height, area.width};
    return area;
}

// The scale step of a plan: the resized picture, cropped for the cover rule.
ScaleWindow window_of(const ResizePlan& plan) {
    const Dimensions scaled{plan.resize_width, plan.resize_height};
    return plan.crop ? ScaleWindow::centred(scaled, {plan.output_width, plan.output_height})
                     : ScaleWindow::whole(scaled);
}

// What the decoded rows need: the plan, where the picture lies in them, and
// whether they stand upright (only then are they streamed).
struct StreamPlan {
    ResizePlan plan;
    SourceArea area;
    bool upright = true;
};

// Takes the decoder's rows when the conversion shrinks the picture and
// resizes them as they arrive, so the full-size picture is never held.
class ShrinkingSink final : public RowSink {
public:
    // `plan_for_decoded` answers the plan for a decoded size.
    ShrinkingSink(std::function<StreamPlan(Dimensions)> plan_for_decoded, records::ResizeAlgorithm algorithm,
                  RowStreaming streaming)
        : plan_for_decoded_(std::move(plan_for_decoded)), algorithm_(algorithm), streaming_(streaming) {}

    std::uint32_t accept(PixelLayout layout, Dimensions size) override {
        if (streaming_ == RowStreaming::Never) return 0;
        try {
            const StreamPlan planned = plan_for_decoded_(size);
            if (!planned.upright) return 0;
            const ScaleWindow window = window_of(planned.plan);
            const bool shrinks = window.scaled.width <= size.width && window.scaled.height <= size.height &&
                                 (window.scaled.width < size.width || window.scaled.height < size.height);
            if (!shrinks) return 0;
            // Where the resize cannot be prepared, the whole-picture path runs
            // and reports what is wrong.
            auto resize = StreamedResize::create(layout, size, planned.area, window, algorithm_);
            if (!resize) return 0;
            resize_ = std::move(*resize);
            return resize_->band_rows();
        } catch (const std::exception&) {
            return 0;
        }
    }

    Result<std::uint8_t*> rows_to_fill(std::uint32_t count) override { return resize_->rows_to_fill(count); }
    Status take(std::uint32_t count) override { return resize_->push(count); }
    bool run_on_rows(PixelStep step) override {
        resize_->run_on_rows(std::move(step));
        return true;
    }

    bool streaming() const { return resize_.has_value(); }

    // The resized rows.
    Result<DecodedImage> finish() { return with_context(resize_->finish(), "Failed to resize image"); }

private:
    std::function<StreamPlan(Dimensions)> plan_for_decoded_;
    records::ResizeAlgorithm algorithm_;
    RowStreaming streaming_;
    std::optional<StreamedResize> resize_;
};

// Refused before any work: the user's original would be replaced, or the
// output is a device, FIFO or read-only file.
Status check_output(const fs::path& input_path, const fs::path& output_path) {
    if (is_same_file(input_path, output_path))
        return fail("Output path is the input file itself, refusing to overwrite it: " + display_path(output_path));
    return check_replaceable(output_path, "Output path");
}

bool still_the_decoded_file(const fs::path& input_path, const decode_io::FileStamp& decoded) {
    struct stat now {};
    return ::stat(input_path.c_str(), &now) == 0 && !decode_io::written_between(decoded, decode_io::stamp_of(now));
}

// The plan is made from the upright size of the whole picture, which a
// reduced decode no longer shows; `area` is where that picture lies in the
// upright pixels. `turned`, when set, holds `image` turned upright and is
// released as soon as a later step has made its own copy. `was_turned` says
// whether the pixels were turned at all, here or by the caller. `decoded`,
// when given, is the input file as the pixels were read from it.
Result<records::ConversionResult> convert_planned(const fs::path& input_path, const DecodedImage& image,
                                                  std::optional<DecodedImage> turned, bool was_turned,
                                                  const SourceArea& area, const ResizePlan& plan,
                                                  std::uint64_t input_size,
                                                  const OutputPlace& output,
                                                  const records::ConversionOptions& options,
                                                  std::chrono::steady_clock::time_point started,
                                                  const decode_io::FileStamp* decoded = nullptr) {
    if (plan.output_width == 0 || plan.output_height == 0) {
        return fail("Resize rule gives an empty image (" + std::to_string(plan.output_width) + "x" +
                    std::to_string(plan.output_height) + "); width and height must be at least 1");
    }

    // `current` points at the decoded image until a step makes a new one.
    std::optional<DecodedImage> owned = std::move(turned);
    const DecodedImage* current = owned ? &*owned : &image;
    exif::WrittenPicture written{.converted_to_srgb = current->converted_to_srgb, .turned = was_turned};
    // The cover crop is made while scaling: only the kept pixels are computed.
    if (plan.resize_width != current->width || plan.resize_height != current->height ||
        area != SourceArea::whole({current->width, current->height})) {
        auto scaled = scale_image(*current, area, window_of(plan), options.resizeAlgorithm);
        if (!scaled) return std::unexpected(std::move(scaled).error());
        owned = std::move(*scaled);
        current = &*owned;
    } else if (plan.crop && (current->width > plan.output_width || current->height > plan.output_height)) {
        DecodedImage cropped = crop_centre(*current, plan.output_width, plan.output_height);
        owned = std::move(cropped);
        current = &*owned;
    }

    auto encoded = encode_image(*current, options.format, options.quality, options.speed, options.lossless);
    if (!encoded) return fail(std::move(encoded).error(), "Failed to encode image");
    written.width = current->width;
    written.height = current->height;
    owned.reset();
    std::vector<std::uint8_t> bytes = std::move(*encoded);
    if (options.stripMetadata && is_jpeg_output(options.format)) bytes = strip_jpeg_segments(bytes);

    // newSize counts the encoder's bytes; the EXIF block is spliced in
    // memory so that the file is written once, whole or not at all.
    const std::uint64_t new_size = bytes.size();
    if (!options.stripMetadata) {
        bytes = preserve_exif_in_memory(input_path, output.path, options.format, std::move(bytes), written);
    }
    // The turn and the EXIF block were read by name: they belong to these
    // pixels only if the name still leads to the file decoded, unwritten.
    // Checked before the output's folder is made, which a refusal leaves alone.
    if (decoded && !still_the_decoded_file(input_path, *decoded)) return decode_io::input_changed();

    // The file is written into the folder opened here, whatever its path
    // leads to by then.
    auto folder = open_output_folder(output, "Failed to create output directory");
    if (!folder) return std::unexpected(std::move(folder).error());
    if (struct stat st {}; ::fstatat(folder->get(), output.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        return fail("Output path resolves to a directory, expected a file: " + display_path(output.path));
    }
    AtomicWriteOptions write_options;
    write_options.follow_target_link = !output.refuses_link_as_file;
    if (auto written = write_file_atomically_in(*folder, output.name, output.path, bytes, write_options); !written) {
        return fail(std::move(written).error(), "Failed to write output file");
    }

    const auto elapsed = std::chrono::steady_clock::now() - started;
    records::ConversionResult result;
    result.outputPath = display_path(output.path);
    result.originalSize = input_size;
    result.newSize = new_size;
    result.reductionPercent = input_size == 0 ? 0.0
                                              : (static_cast<double>(input_size) - static_cast<double>(new_size)) /
                                                    static_cast<double>(input_size) * 100.0;
    result.width = plan.output_width;
    result.height = plan.output_height;
    result.durationMs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return result;
}

}  // namespace

Orientation output_turn(const fs::path& input_path) { return read_source_orientation(input_path); }

Result<records::ConversionResult> convert_upright(const fs::path& input_path, const DecodedImage& upright,
                                                  Orientation turn, std::uint64_t input_size,
                                                  const OutputPlace& output,
                                                  const records::ConversionOptions& options) try {
    const auto started = std::chrono::steady_clock::now();
    if (auto ok = check_output(input_path, output.path); !ok) return std::unexpected(std::move(ok).error());
    return convert_planned(input_path, upright, std::nullopt, turn != Orientation::Upright,
                           SourceArea::whole({upright.width, upright.height}),
                           plan_for({upright.width, upright.height}, options), input_size, output, options,
                           started);
} catch (const std::bad_alloc&) {
    return not_enough_memory();
}

Result<records::ConversionResult> convert_decoded(const fs::path& input_path, const DecodedImage& image,
                                                  std::uint64_t input_size, const fs::path& output_path,
                                                  const records::ConversionOptions& options) {
    return convert_decoded(input_path, image, input_size, OutputPlace(output_path), options);
}

Result<records::ConversionResult> convert_decoded(const fs::path& input_path, const DecodedImage& image,
                                                  std::uint64_t input_size, const OutputPlace& output,
                                                  const records::ConversionOptions& options) try {
    const auto started = std::chrono::steady_clock::now();
    if (auto ok = check_output(input_path, output.path); !ok) return std::unexpected(std::move(ok).error());
    std::optional<DecodedImage> turned;
    if (const Orientation turn = output_turn(input_path); turn != Orientation::Upright)
        turned = turn_image(image, turn);
    const DecodedImage& upright = turned ? *turned : image;
    const ResizePlan plan = plan_for({upright.width, upright.height}, options);
    const SourceArea area = SourceArea::whole({upright.width, upright.height});
    const bool was_turned = turned.has_value();
    return convert_planned(input_path, image, std::move(turned), was_turned, area, plan, input_size, output, options,
                           started);
} catch (const std::bad_alloc&) {
    return not_enough_memory();
}

Result<records::ConversionResult> decode_and_convert(const fs::path& input_path, const fs::path& output_path,
                                                     const records::ConversionOptions& options,
                                                     RowStreaming streaming) {
    return decode_and_convert(input_path, OutputPlace(output_path), options, streaming);
}

Result<records::ConversionResult> decode_and_convert(const fs::path& input_path, const OutputPlace& output,
                                                     const records::ConversionOptions& options,
                                                     RowStreaming streaming) try {
    if (auto ok = check_output(input_path, output.path); !ok) return std::unexpected(std::move(ok).error());
    // The turn is read once the reader has accepted the file, and the plan
    // made from the upright size as soon as the stored size is known, so that
    // the decoder can stop at the size the resize needs.
    std::optional<Orientation> turn;
    const auto turn_once = [&] {
        if (!turn) turn = output_turn(input_path);
        return *turn;
    };
    std::optional<ResizePlan> plan;
    std::optional<Dimensions> stored_size;  // known when the decoder may reduce
    const SmallestNeeded smallest = [&](Dimensions stored) {
        stored_size = stored;
        const Orientation o = turn_once();
        const Dimensions upright = turned_size(stored, o);
        plan = plan_for(upright, options);
        return turned_size(smallest_decode(upright, *plan, options.resizeAlgorithm), o);
    };
    // Rows are resized as they are decoded only when no turn is due: the
    // decoded size is then the upright one (or, reduced in the DCT, a size
    // whose plan was already made from the stored one).
    ShrinkingSink sink(
        [&](Dimensions decoded) {
            const Orientation o = turn_once();
            if (!plan) plan = plan_for(turned_size(decoded, o), options);
            return StreamPlan{*plan, decoded_area(stored_size, decoded), o == Orientation::Upright};
        },
        options.resizeAlgorithm, streaming);
    auto input = read_input_image(input_path, &smallest, &sink);
    if (!input) return std::unexpected(std::move(input).error());
    const auto started = std::chrono::steady_clock::now();
    if (sink.streaming()) {
        auto resized = sink.finish();
        if (!resized) return std::unexpected(std::move(resized).error());
        // The rows were scaled, and cropped for the cover rule, as they came.
        ResizePlan done = *plan;
        done.resize_width = resized->width;
        done.resize_height = resized->height;
        done.crop = false;
        // Brought to sRGB band by band before the resize read them.
        resized->converted_to_srgb = input->image.converted_to_srgb;
        return convert_planned(input_path, *resized, std::nullopt, false,
                               SourceArea::whole({resized->width, resized->height}), done, input->file_size,
                               output, options, started, &input->stamp);
    }
    const Dimensions decoded{input->image.width, input->image.height};
    const Orientation o = turn_once();
    const SourceArea area = turned_area(decoded_area(stored_size, decoded), decoded, o);
    std::optional<DecodedImage> turned;
    if (o != Orientation::Upright) {
        turned = turn_image(input->image, o);
        input->image = DecodedImage{};  // only the turned pixels are needed from here
    }
    const DecodedImage& upright = turned ? *turned : input->image;
    if (!plan) plan = plan_for({upright.width, upright.height}, options);
    return convert_planned(input_path, input->image, std::move(turned), o != Orientation::Upright, area, *plan,
                           input->file_size, output, options, started, &input->stamp);
} catch (const std::bad_alloc&) {
    return not_enough_memory();
}

}  // namespace quorvex::converter
