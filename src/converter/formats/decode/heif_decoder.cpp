// HEIF/HEIC through libheif's C interface, to interleaved 8-bit RGB(A).
// A colr profile, or nclx code points other than sRGB's, are converted to sRGB.

#include <libheif/heif.h>

#include <cstring>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/colour_box_mask.hpp"
#include "converter/formats/decode/heif_boxes.hpp"
#include "converter/formats/decode/layout_rules.hpp"
#include "converter/formats/decode/read_input.hpp"

namespace quorvex::converter {
namespace {

// libheif ends some of its messages with a line break; the chain is one line.
Error heif_error_text(const heif_error& error) {
    std::string text = error.message ? std::string(error.message) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return Error(text.empty() ? std::string("libheif error") : std::move(text));
}

// The file as libheif reads it when a colr box is too long to read: through
// the mask, so that it skips that box unread.
struct MaskedReader {
    std::span<const std::uint8_t> bytes;
    codecs::BoxReadAt read;
    codecs::ColourBoxMask mask;
    std::uint64_t position = 0;

    explicit MaskedReader(std::span<const std::uint8_t> file)
        : bytes(file), read(codecs::read_from_memory(file)), mask(codecs::ColourBoxMask::of(read, file.size())) {}

    static int64_t get_position(void* self) { return static_cast<int64_t>(static_cast<MaskedReader*>(self)->position); }
    static int read_bytes(void* data, size_t size, void* userdata) {
        auto* self = static_cast<MaskedReader*>(userdata);
        const std::span out(static_cast<std::uint8_t*>(data), size);
        if (!self->mask.read(self->read, self->position, out, true)) return 1;
        self->position += size;
        return 0;
    }
    static int seek(int64_t position, void* userdata) {
        auto* self = static_cast<MaskedReader*>(userdata);
        if (position < 0 || static_cast<std::uint64_t>(position) > self->bytes.size()) return 1;
        self->position = static_cast<std::uint64_t>(position);
        return 0;
    }
    static heif_reader_grow_status wait_for_file_size(int64_t target_size, void* userdata) {
        const auto* self = static_cast<MaskedReader*>(userdata);
        return target_size >= 0 && static_cast<std::uint64_t>(target_size) <= self->bytes.size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    }
    static constexpr heif_reader kCalls{1, get_position, read_bytes, seek, wait_for_file_size};
};

// Frees the libheif objects in reverse order of creation, then releases the
// library itself, whatever way the decode ends.
struct HeifSession {
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    std::optional<MaskedReader> reader;  // while the context reads through it

    HeifSession() { heif_init(nullptr); }
    ~HeifSession() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (context) heif_context_free(context);
        heif_deinit();
    }
    HeifSession(const HeifSession&) = delete;
    HeifSession& operator=(const HeifSession&) = delete;
};

// libheif allocates every picture the file declares (a grid's or an
// overlay's canvas too, whatever the size of the primary image built from
// it, and each HEVC picture at the size its parameter sets code, whatever
// its ispe says), each as large as our final buffer at most, and its own
// limits in this version bound only the sides. So every declared size must
// pass the decode limit before anything is decoded.
Status check_declared_sizes(const heif_image_handle* handle, std::span<const std::uint8_t> bytes,
                            PixelLayout layout) {
    const auto check = [&](std::int64_t width, std::int64_t height) -> Status {
        if (width <= 0 || height <= 0) return {};  // not declared; libheif refuses what it needs
        return codecs::check_allocation(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                        layout);
    };
    if (auto ok = check(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)); !ok) return ok;
    if (auto ok = check(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle)); !ok)
        return ok;
    // libheif is laxer than our box reader (it takes a meta box without
    // hdlr, for one), so a file the reader cannot follow could declare any
    // size to it unseen: such a file is refused rather than decoded blind.
    const auto declared = codecs::heif_boxes::declared_sizes(bytes);
    if (!declared) return fail("HEIF header boxes cannot be read to hold their sizes to the decode limit");
    for (const auto& size : *declared)
        if (auto ok = check(size.width, size.height); !ok) return ok;
    return {};
}

// The colr box's ICC profile, else its nclx code points. libheif 1.15 hands
// out only colr boxes, not the code points of the HEVC stream's VUI.
colour::SourceColour declared_colour(const heif_image_handle* handle) {
    colour::SourceColour colour;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    // One too long to read is passed over, as an unreadable one is.
    if (colour::readable_profile_length(size)) {
        colour.icc.resize(size);
        if (heif_image_handle_get_raw_color_profile(handle, colour.icc.data()).code == heif_error_Ok) return colour;
        colour.icc.clear();
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx != nullptr) {
        colour.cicp = colour::Cicp{static_cast<std::uint16_t>(nclx->color_primaries),
                                   static_cast<std::uint16_t>(nclx->transfer_characteristics)};
    }
    heif_nclx_color_profile_free(nclx);
    return colour;
}

Result<DecodedImage> decode_heif_in(HeifSession& session, std::span<const std::uint8_t> bytes) {
    session.context = heif_context_alloc();
    if (!session.context)
        return fail(Error("Cannot allocate a libheif context"), "Failed to parse HEIF/HEIC container");
    session.reader.emplace(bytes);
    heif_error error =
        session.reader->mask.hides_anything()
            ? heif_context_read_from_reader(session.context, &MaskedReader::kCalls, &*session.reader, nullptr)
            : heif_context_read_from_memory_without_copy(session.context, bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok) return fail(heif_error_text(error), "Failed to parse HEIF/HEIC container");

    error = heif_context_get_primary_image_handle(session.context, &session.handle);
    if (error.code != heif_error_Ok) return fail(heif_error_text(error), "HEIF file has no primary image item");

    const bool alpha = heif_image_handle_has_alpha_channel(session.handle) != 0;
    if (auto ok = check_declared_sizes(session.handle, bytes, codecs::heif_layout(alpha)); !ok)
        return std::unexpected(std::move(ok.error()));
    error = heif_decode_image(session.handle, &session.image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (error.code != heif_error_Ok)
        return fail(heif_error_text(error), "Failed to decode HEIF/HEIC frame (libde265 layer)");

    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(session.image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(session.image, heif_channel_interleaved);
    const int height = heif_image_get_height(session.image, heif_channel_interleaved);
    if (!plane || stride <= 0 || width < 0 || height < 0) return fail("Decoded HEIF plane is not interleaved RGB");
    // libheif answers some broken grids and overlays with a picture of no
    // pixels, which is no picture at all.
    if (auto ok = codecs::check_allocation(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                           codecs::heif_layout(alpha));
        !ok)
        return std::unexpected(std::move(ok.error()));

    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t row_length = static_cast<std::size_t>(width) * bpp;
    const std::size_t stride_bytes = static_cast<std::size_t>(stride);
    const std::size_t data_length = stride_bytes * static_cast<std::size_t>(height);

    DecodedImage out{codecs::heif_layout(alpha), static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height), Samples8{}};
    Samples8& buffer = out.u8();
    buffer.resize(row_length * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::size_t needed = y * stride_bytes + row_length;
        if (needed > data_length)
            return fail(fmt::format("HEIC plane data shorter than expected ({} bytes, need {})", data_length, needed));
        if (row_length > 0) std::memcpy(buffer.data() + y * row_length, plane + y * stride_bytes, row_length);
    }
    if (buffer.size() < out.sample_count())
        return fail(alpha ? "HEIC RGBA buffer size mismatch" : "HEIC RGB buffer size mismatch");
    colour::convert_to_srgb(out, declared_colour(session.handle));
    return out;
}

}  // namespace

Result<DecodedImage> decode_heif(std::span<const std::uint8_t> bytes) {
    try {
        HeifSession session;
        return decode_heif_in(session, bytes);
    } catch (const std::bad_alloc&) {
        return fail("Out of memory while decoding HEIF/HEIC");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace quorvex::converter
