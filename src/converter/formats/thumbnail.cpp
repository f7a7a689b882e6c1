#include "converter/formats/thumbnail.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "common/text.hpp"
#include "converter/formats/decode/file_ranges.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/jpeg_reduction.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/row_sink.hpp"
#include "converter/formats/encode/encode.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/formats/orient/orientation.hpp"
#include "converter/formats/orient/source_orientation.hpp"
#include "converter/formats/resize/resize.hpp"
#include "converter/formats/resize/streamed_resize.hpp"

namespace quorvex::converter {

namespace {

constexpr std::uint8_t kWebpQuality = 80;
constexpr std::uint8_t kWebpSpeed = 10;
constexpr auto kFilter = records::ResizeAlgorithm::Lanczos;

// Shrinks the decoder's rows as they arrive, so a large PNG is never held whole.
class ShrinkRows final : public RowSink {
public:
    explicit ShrinkRows(std::uint32_t edge) : edge_(edge) {}

    std::uint32_t accept(PixelLayout layout, Dimensions size) override {
        const Dimensions target = thumbnail_size(size, edge_);
        if (target.width == size.width && target.height == size.height) return 0;
        auto resize = StreamedResize::create(layout, size, target, kFilter);
        if (!resize) return 0;  // decoded whole and scaled below instead
        resize_ = std::move(*resize);
        return resize_->band_rows();
    }
    Result<std::uint8_t*> rows_to_fill(std::uint32_t count) override { return resize_->rows_to_fill(count); }
    Status take(std::uint32_t count) override { return resize_->push(count); }
    bool run_on_rows(PixelStep step) override {
        resize_->run_on_rows(std::move(step));
        return true;
    }

    bool streaming() const { return resize_.has_value(); }
    Result<DecodedImage> finish() { return resize_->finish(); }

private:
    std::uint32_t edge_;
    std::optional<StreamedResize> resize_;
};

}  // namespace

Dimensions thumbnail_size(Dimensions stored, std::uint32_t edge) {
    const std::uint32_t shorter = std::min(stored.width, stored.height);
    if (shorter <= edge || shorter == 0) return stored;
    const auto scaled = [&](std::uint32_t side) {
        const std::uint64_t exact = (std::uint64_t{side} * edge + shorter / 2) / shorter;
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(exact, 1));
    };
    return {scaled(stored.width), scaled(stored.height)};
}

std::optional<std::uint64_t> thumbnail_decode_pixels(const FileHandle& file, const std::filesystem::path& name,
                                                    std::uint32_t edge) {
    try {
        auto ranges = decode_io::FileRanges::open(file);
        if (!ranges) return std::nullopt;
        // libheif, chosen by the extension, holds every picture the file
        // declares, however small the primary one built from them.
        const InputExtension* extension = find_input_extension(lower_extension(name));
        if (extension != nullptr && !extension->format) return codecs::heif_header_largest_pixels(*ranges);

        const SourceShape shape = probe_source_shape(*ranges);
        if (!shape.facts) return std::nullopt;
        const Dimensions stored{shape.facts->width, shape.facts->height};
        std::array<std::uint8_t, 2> head{};
        const auto got = ranges->read_at(0, head);
        const bool jpeg = got && *got == head.size() && head[0] == 0xFF && head[1] == 0xD8;
        // A progressive JPEG holds its whole picture's coefficients however it is reduced.
        if (!jpeg || shape.layered) return std::uint64_t{stored.width} * stored.height;
        const std::uint32_t reduction = jpeg_reduction_for(stored, thumbnail_size(stored, edge));
        const auto reduced = [&](std::uint32_t side) { return std::uint64_t{(side + reduction - 1) / reduction}; };
        return reduced(stored.width) * reduced(stored.height);
    } catch (const std::exception&) {
        // Like the probe, this never fails: the size counts as unknown.
        return std::nullopt;
    }
}

Result<std::string> render_thumbnail(const FileHandle& file, const std::filesystem::path& name, std::uint32_t edge) {
    // The shorter side is the same before and after a turn, so the picture is
    // shrunk as stored and only the small result is turned.
    const SmallestNeeded smallest = [edge](Dimensions stored) { return thumbnail_size(stored, edge); };
    ShrinkRows rows(edge);
    auto input = read_input_image(file, name, &smallest, &rows);
    if (!input) return std::unexpected(std::move(input).error());

    Result<DecodedImage> small =
        rows.streaming() ? rows.finish()
                         : [&] {
                               const Dimensions target =
                                   thumbnail_size({input->image.width, input->image.height}, edge);
                               return scale_image(input->image, target.width, target.height, kFilter);
                           }();
    if (!small) return std::unexpected(std::move(small).error());
    input->image = DecodedImage{};

    // The turn is read after the pixels were checked, so it is checked again:
    // a rewrite in between would turn this picture as another asks.
    const Orientation turn = read_source_orientation(file, name);
    struct stat now {};
    if (::fstat(file.fd(), &now) != 0 || decode_io::written_between(input->stamp, decode_io::stamp_of(now)))
        return decode_io::input_changed();
    if (turn != Orientation::Upright) *small = turn_image(*small, turn);

    auto encoded = encode_image(*small, records::OutputFormat::Webp, kWebpQuality, kWebpSpeed, false);
    if (!encoded) return std::unexpected(std::move(encoded).error());
    return std::string(encoded->begin(), encoded->end());
}

}  // namespace quorvex::converter
