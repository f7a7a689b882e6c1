// PNG through libpng, keeping the stored layout: grey, grey+alpha, RGB, RGBA
// at 8 or 16 bits; palettes expand to RGB(A), low bit depths to 8 bits, and a
// tRNS colour key becomes an alpha channel. An iCCP profile, or gAMA/cHRM
// without one, other than sRGB is converted to sRGB.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/colour/srgb_rows.hpp"
#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs {
namespace {

struct PngSource {
    Bytes bytes;
    std::size_t offset = 0;
};

// Everything the setjmp-protected reader touches lives here, outside its frame.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source;
    char message[256] = {};
    DecodedImage image;
    Error failure;                 // a failure of ours (allocation limit)
    bool failed_by_us = false;
    std::vector<png_bytep> rows;
    colour::SourceColour colour;
};

// What the header chunks declare: iCCP first, then sRGB (nothing to do),
// then gAMA and cHRM.
void keep_declared_colour(png_structp png, png_infop info, colour::SourceColour& colour) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile != nullptr &&
        colour::readable_profile_length(length)) {
        colour.icc.assign(profile, profile + length);
        return;
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB)) return;
    colour::PngGamma declared;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma)) declared.file_gamma = gamma;
    colour::Chromaticities c;
    if (png_get_cHRM(png, info, &c.white_x, &c.white_y, &c.red_x, &c.red_y, &c.green_x, &c.green_y, &c.blue_x,
                     &c.blue_y))
        declared.chromaticities = c;
    if (declared.file_gamma || declared.chromaticities) colour.png = declared;
}

void png_read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->offset < length) png_error(png, "Unexpected end of PNG data");
    std::memcpy(out, source->bytes.data() + source->offset, length);
    source->offset += length;
}

[[noreturn]] void png_error_to_state(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

PixelLayout layout_for(int color_type, int bit_depth) {
    const bool wide = bit_depth == 16;
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY: return wide ? PixelLayout::L16 : PixelLayout::L8;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? PixelLayout::La16 : PixelLayout::La8;
        case PNG_COLOR_TYPE_RGB: return wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
        default: return wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
    }
}

std::uint8_t* pixel_bytes(DecodedImage& image) {
    switch (sample_type(image.layout)) {
        case SampleType::U8: return image.u8().data();
        case SampleType::U16: return reinterpret_cast<std::uint8_t*>(image.u16().data());
        case SampleType::F32: return reinterpret_cast<std::uint8_t*>(image.f32().data());
    }
    return nullptr;
}

// Returns false on a libpng error (text in state.message) or a failure of ours.
// No object with a destructor lives in this frame, so longjmp is safe here.
bool png_read_all(PngReadState& state, RowSink* sink) {
    if (setjmp(png_jmpbuf(state.png))) return false;
    png_structp png = state.png;
    png_infop info = state.info;

    png_set_read_fn(png, &state.source, png_read_from_memory);
    // Only the allocation limit bounds the size.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    keep_declared_colour(png, info, state.colour);

    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_swap(png);  // native-endian 16-bit samples (little-endian host)
    // An interlaced picture is only complete after its last pass: it is
    // never streamed.
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);

    const PixelLayout layout = layout_for(png_get_color_type(png, info), png_get_bit_depth(png, info));
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    std::uint32_t band = 0;
    if (!offer_rows(state, interlaced ? nullptr : sink, layout, {width, height}, band)) return false;
    const std::size_t row_bytes = std::size_t{width} * channel_count(layout) * bytes_per_sample(layout);
    if (band != 0) {
        if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "Unexpected PNG row layout");
        std::uint8_t* band_rows = nullptr;
        for (std::uint32_t y = 0; y < height; ++y) {
            if (y % band == 0 && !rows_to_fill(state, *sink, std::min(band, height - y), band_rows)) return false;
            png_read_row(png, band_rows + (y % band) * row_bytes, nullptr);
            if ((y + 1) % band == 0 || y + 1 == height) {
                if (!hand_rows(state, *sink, y % band + 1)) return false;
            }
        }
        return true;
    }
    if (!allocate_into(state, layout, width, height)) return false;
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "Unexpected PNG row layout");

    state.rows.resize(height);
    std::uint8_t* base = pixel_bytes(state.image);
    for (std::uint32_t y = 0; y < height; ++y) state.rows[y] = base + std::size_t{y} * row_bytes;
    png_read_image(png, state.rows.data());
    return true;
}

}  // namespace

Result<DecodedImage> decode_png(Bytes bytes, RowSink* sink) {
    PngReadState state;
    state.source.bytes = bytes;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, png_error_to_state, png_ignore_warning);
    if (!state.png) return fail("Cannot create the PNG reader");
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return fail("Cannot create the PNG reader");
    }
    // Streamed rows are brought to sRGB band by band, a whole picture at the end.
    colour::SrgbRowsFor srgb_rows(sink, state.colour);
    const bool ok = png_read_all(state, srgb_rows.sink());
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (!ok) {
        if (state.failed_by_us) return std::unexpected(std::move(state.failure));
        return fail(std::string("PNG: ") + state.message);
    }
    srgb_rows.convert_whole(state.image);
    // Streamed rows leave the image empty; it still tells what was done to them.
    if (srgb_rows.converted()) state.image.converted_to_srgb = true;
    return std::move(state.image);
}

std::optional<Dimensions> png_dimensions(Bytes bytes) {
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height.
    if (bytes.size() < 33 || format_from_signature(bytes) != ImageFormat::Png) return std::nullopt;
    if (std::memcmp(bytes.data() + 8, "\0\0\0\x0dIHDR", 8) != 0) return std::nullopt;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    // The header is trusted only with its checksum, as the decoder would.
    if (crc32(0, bytes.data() + 12, 17) != be32(29)) return std::nullopt;
    const std::uint32_t width = be32(16);
    const std::uint32_t height = be32(20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    return Dimensions{width, height};
}

}  // namespace quorvex::converter::codecs
