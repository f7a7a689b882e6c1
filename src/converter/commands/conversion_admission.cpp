/*
 * Works out how many AVIF pixels a conversion or thumbnail will hold, and takes that many from the
 * shared AVIF admission budget, blocking until they fit. Conversions to any other format count 0
 * pixels and get no ticket, so only AVIF work waits. The pixel count is the output size from the
 * resize plan, and a header that tells nothing asks for the whole budget.
 */
#include "converter/commands/conversion_admission.hpp"

#include <algorithm>

#include "converter/formats/resize/plan.hpp"
#include "converter/formats/thumbnail.hpp"

namespace quorvex::converter {

std::uint64_t admission_pixels(std::uint32_t width, std::uint32_t height, const records::ConversionOptions& options) {
    if (options.format != records::OutputFormat::Avif) return 0;
    const ResizePlan plan =
        plan_resize(width, height, options.resize, options.lockAspectRatio, options.preventUpscale);
    // Widened before multiplying, so an output of 65536 by 65536 (2^32 pixels) does not wrap in 32
    // bits.
    return std::uint64_t{plan.output_width} * plan.output_height;
}

std::uint64_t admission_pixels(const std::optional<ImageFacts>& facts, const records::ConversionOptions& options) {
    if (options.format != records::OutputFormat::Avif) return 0;
    if (!facts) return encoders::avif_admission().budget();
    // Planned both ways round and the larger count taken, so the ticket covers whichever EXIF turn
    // the file turns out to have.
    return std::max(admission_pixels(facts->width, facts->height, options),
                    admission_pixels(facts->height, facts->width, options));
}

std::optional<encoders::PixelAdmission::Ticket> admit_conversion(const std::filesystem::path& input,
                                                                 const records::ConversionOptions& options) {
    if (options.format != records::OutputFormat::Avif) return std::nullopt;
    return encoders::avif_admission().admit(admission_pixels(probe_image_header(input), options));
}

encoders::PixelAdmission::Ticket admit_thumbnail(const FileHandle& file, const std::filesystem::path& name,
                                                 std::uint32_t edge) {
    encoders::PixelAdmission& admission = encoders::avif_admission();
    return admission.admit(thumbnail_decode_pixels(file, name, edge).value_or(admission.budget()));
}

}  // namespace quorvex::converter
