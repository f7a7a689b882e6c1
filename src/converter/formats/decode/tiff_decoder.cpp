// TIFF through libtiff over memory. Contiguous 8/16-bit integer and 32-bit
// float grey/RGB (with or without alpha) keep their depth; everything else
// (palette, bilevel, YCbCr, CMYK, planar, ...) goes through libtiff's RGBA
// reader to 8 bits, but CMYK with a profile, which goes through the profile.
// An ICC profile other than sRGB is converted to sRGB.

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/tiff_profile_mask.hpp"
#include "converter/formats/decode/tiff_shape.hpp"

namespace quorvex::converter::codecs {
namespace {

struct TiffSource {
    Bytes bytes;
    std::uint64_t offset = 0;
    std::string first_error;
    TiffProfileMask mask;  // a profile too long to read stays unread
};

tmsize_t tiff_read(thandle_t handle, void* out, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->bytes.size()) return 0;
    const std::uint64_t left = source->bytes.size() - source->offset;
    const std::uint64_t n = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size));
    std::memcpy(out, source->bytes.data() + source->offset, n);
    source->mask.apply(source->offset, {static_cast<std::uint8_t*>(out), static_cast<std::size_t>(n)});
    source->offset += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source->offset;
    else if (whence == SEEK_END) base = source->bytes.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    source->offset = base + offset;
    return source->offset;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_keep_first_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* source = static_cast<TiffSource*>(user);
    if (source->first_error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        source->first_error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}

int tiff_ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's process-wide handlers print to stderr; the per-file ones above
// take every message, so the global ones are silenced once.
void silence_global_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct TiffCloser {
    TIFF* tif = nullptr;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

Error tiff_error(const TiffSource& source, std::string_view fallback) {
    return Error("TIFF: " + (source.first_error.empty() ? std::string(fallback) : source.first_error));
}

template <class T>
T invert(T value) {
    if constexpr (std::is_floating_point_v<T>) return T(1) - value;
    else return static_cast<T>(~value);
}

// Copies `count` stored pixels into the output layout.
template <class T>
void convert_pixels(const T* in, T* out, std::size_t count, const TiffShape& s, unsigned out_channels) {
    const unsigned colour_out = out_channels - (s.alpha ? 1u : 0u);
    for (std::size_t i = 0; i < count; ++i, in += s.samples, out += out_channels) {
        for (unsigned c = 0; c < colour_out; ++c) {
            const T v = in[s.colour_channels == 1 ? 0 : c];
            out[c] = s.min_is_white ? invert(v) : v;
        }
        if (s.alpha) out[colour_out] = in[s.colour_channels];
    }
}

struct DirectReader {
    TIFF* tif;
    const TiffShape& shape;
    DecodedImage& image;
    std::size_t bytes_per_sample;
    unsigned out_channels;
    bool plain_copy;  // stored pixels are already in the output layout

    std::uint8_t* out_row(std::size_t y) const {
        auto* base = static_cast<std::uint8_t*>(std::visit([](auto& v) { return static_cast<void*>(v.data()); },
                                                           image.samples));
        return base + y * std::size_t{image.width} * out_channels * bytes_per_sample;
    }

    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
        switch (bytes_per_sample) {
            case 1: convert_pixels(in, out, count, shape, out_channels); break;
            case 2:
                convert_pixels(reinterpret_cast<const std::uint16_t*>(in), reinterpret_cast<std::uint16_t*>(out), count,
                               shape, out_channels);
                break;
            default:
                convert_pixels(reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out), count, shape,
                               out_channels);
                break;
        }
    }
};

Status read_strips(const DirectReader& r, TiffSource& source) {
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(r.tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > r.shape.height) rows_per_strip = r.shape.height;
    const std::size_t in_row = std::size_t{r.shape.width} * r.shape.samples * r.bytes_per_sample;
    // At most 8 samples of 4 bytes per pixel and a checked output size: no overflow here.
    if (in_row * rows_per_strip > kMaxBufferBytes) return fail("TIFF: strip too large");
    std::vector<std::uint8_t> strip;
    if (!r.plain_copy) strip.resize(in_row * rows_per_strip);
    for (std::uint32_t y = 0; y < r.shape.height; y += rows_per_strip) {
        const std::uint32_t rows = std::min(rows_per_strip, r.shape.height - y);
        const tmsize_t want = static_cast<tmsize_t>(in_row * rows);
        std::uint8_t* target = r.plain_copy ? r.out_row(y) : strip.data();
        const tmsize_t got = TIFFReadEncodedStrip(r.tif, TIFFComputeStrip(r.tif, y, 0), target, want);
        if (got < want) return std::unexpected(tiff_error(source, "strip data is truncated"));
        if (!r.plain_copy)
            for (std::uint32_t k = 0; k < rows; ++k) r.convert(strip.data() + k * in_row, r.out_row(y + k), r.shape.width);
    }
    return {};
}

Status read_tiles(const DirectReader& r, TiffSource& source) {
    std::uint32_t tile_w = 0, tile_h = 0;
    TIFFGetField(r.tif, TIFFTAG_TILEWIDTH, &tile_w);
    TIFFGetField(r.tif, TIFFTAG_TILELENGTH, &tile_h);
    if (tile_w == 0 || tile_h == 0) return fail("TIFF: invalid tile size");
    const tmsize_t tile_size = TIFFTileSize(r.tif);
    if (tile_size <= 0 || static_cast<std::uint64_t>(tile_size) > kMaxBufferBytes)
        return fail("TIFF: invalid tile size");
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_size));
    const std::size_t pixel_in = std::size_t{r.shape.samples} * r.bytes_per_sample;
    const std::size_t tile_row = std::size_t{tile_w} * pixel_in;
    if (tile_row > tile.size() / tile_h) return fail("TIFF: invalid tile size");
    for (std::uint32_t ty = 0; ty < r.shape.height; ty += tile_h) {
        for (std::uint32_t tx = 0; tx < r.shape.width; tx += tile_w) {
            if (TIFFReadTile(r.tif, tile.data(), tx, ty, 0, 0) < 0)
                return std::unexpected(tiff_error(source, "tile data is truncated"));
            const std::uint32_t rows = std::min(tile_h, r.shape.height - ty);
            const std::uint32_t cols = std::min(tile_w, r.shape.width - tx);
            for (std::uint32_t k = 0; k < rows; ++k) {
                const std::uint8_t* in = tile.data() + k * tile_row;
                std::uint8_t* out = r.out_row(ty + k) + std::size_t{tx} * r.out_channels * r.bytes_per_sample;
                if (r.plain_copy) std::memcpy(out, in, cols * pixel_in);
                else r.convert(in, out, cols);
            }
        }
    }
    return {};
}

// libtiff's RGBA reader: 8-bit, top row first; grey stays grey, alpha only
// when the file has an extra sample.
Result<DecodedImage> read_through_rgba(TIFF* tif, const TiffShape& s, TiffSource& source) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return fail(std::string("TIFF: ") + message);
    auto image = allocate_image(PixelLayout::Rgba8, s.width, s.height);
    if (!image) return image;
    auto* raster = reinterpret_cast<std::uint32_t*>(image->u8().data());
    // Asking for the file's own orientation keeps the rows and columns as
    // stored, as the direct path does; the conversion turns them when needed.
    std::uint16_t stored_orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &stored_orientation);
    if (!TIFFReadRGBAImageOriented(tif, s.width, s.height, raster, stored_orientation, 0))
        return std::unexpected(tiff_error(source, "cannot read the image data"));

    const PixelLayout layout = rgba_reader_layout(s);
    if (layout == PixelLayout::Rgba8) return image;
    const bool grey = channel_count(layout) <= 2;
    // Compact in place: each output pixel lies at or before its input pixel.
    const unsigned channels = channel_count(layout);
    std::uint8_t* px = image->u8().data();
    const std::size_t count = image->pixel_count();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = px + i * 4;
        std::uint8_t* out = px + i * channels;
        if (grey) {
            out[0] = in[0];
            if (s.alpha) out[1] = in[3];
        } else {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    }
    image->layout = layout;
    image->u8().resize(count * channels);
    return image;
}

colour::SourceColour declared_colour(TIFF* tif) {
    colour::SourceColour colour;
    std::uint32_t length = 0;
    const void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &profile) && profile != nullptr &&
        colour::readable_profile_length(length)) {
        const auto* bytes = static_cast<const std::uint8_t*>(profile);
        colour.icc.assign(bytes, bytes + length);
    }
    return colour;
}

// Grey, RGB and the models read as RGB (YCbCr, palette): what an RGB or
// grey profile describes.
bool stores_grey_or_rgb(const TiffShape& s) {
    switch (s.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_PALETTE:
        case PHOTOMETRIC_YCBCR: return true;
        default: return false;
    }
}

// Contiguous 8-bit CMYK without extra samples, the shape a profile can take.
bool is_plain_cmyk(const TiffShape& s) {
    return s.photometric == PHOTOMETRIC_SEPARATED && s.samples == 4 && s.extra_count == 0 && s.bits == 8 &&
           s.planar == PLANARCONFIG_CONTIG && (s.format == SAMPLEFORMAT_UINT || s.format == SAMPLEFORMAT_VOID);
}

// The stored inks read as they are, then through the profile to Rgb8.
Result<DecodedImage> read_cmyk(TIFF* tif, const TiffShape& s, TiffSource& source,
                               const colour::SrgbConversion& to_srgb) {
    auto inks = allocate_image(PixelLayout::Rgba8, s.width, s.height);  // four 8-bit samples a pixel
    if (!inks) return inks;
    DirectReader reader{tif, s, *inks, 1, 4, true};
    Status read = TIFFIsTiled(tif) ? read_tiles(reader, source) : read_strips(reader, source);
    if (!read) return std::unexpected(std::move(read.error()));
    auto image = allocate_image(PixelLayout::Rgb8, s.width, s.height);
    if (!image) return image;
    to_srgb.convert(inks->u8().data(), image->u8().data(), image->pixel_count());
    image->converted_to_srgb = true;
    return image;
}

Result<DecodedImage> decode_pixels(TIFF* tif, const TiffShape& s, TiffSource& source,
                                   const colour::SourceColour& colour) {
    const auto layout = direct_layout(s);
    if (!layout) {
        if (is_plain_cmyk(s)) {
            if (auto to_srgb = colour::SrgbConversion::prepare_cmyk(colour.icc, false))
                return read_cmyk(tif, s, source, *to_srgb);
        }
        return read_through_rgba(tif, s, source);
    }

    auto image = allocate_image(*layout, s.width, s.height);
    if (!image) return image;
    const unsigned out_channels = channel_count(*layout);
    const bool plain = s.samples == out_channels && !s.min_is_white && s.colour_channels == 3;
    const bool plain_grey = s.samples == out_channels && !s.min_is_white && s.colour_channels == 1 &&
                            s.format != SAMPLEFORMAT_IEEEFP;
    DirectReader reader{tif, s, *image, bytes_per_sample(*layout), out_channels, plain || plain_grey};
    Status read = TIFFIsTiled(tif) ? read_tiles(reader, source) : read_strips(reader, source);
    if (!read) return std::unexpected(std::move(read.error()));
    return image;
}

}  // namespace

Result<DecodedImage> decode_tiff(Bytes bytes) {
    silence_global_handlers();
    TiffSource source{bytes, 0, {}, TiffProfileMask::of(
                                         [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
                                             if (offset > bytes.size() || out.size() > bytes.size() - offset)
                                                 return false;
                                             std::memcpy(out.data(), bytes.data() + offset, out.size());
                                             return true;
                                         },
                                         TiffProfileMask::Hide::TooLong)};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return fail("TIFF: out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBufferBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_keep_first_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_ignore_warning, &source);
    TiffCloser closer{TIFFClientOpenExt("memory", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close,
                                        tiff_size, tiff_map, tiff_unmap, options)};
    TIFFOpenOptionsFree(options);
    TIFF* tif = closer.tif;
    if (!tif) return std::unexpected(tiff_error(source, "cannot read the header"));

    const TiffShape s = read_tiff_shape(tif);
    if (auto ok = check_allocation(s.width, s.height, PixelLayout::L8); !ok) return std::unexpected(ok.error());
    const colour::SourceColour colour = declared_colour(tif);
    auto image = decode_pixels(tif, s, source, colour);
    // CMYK's profile was used as it was read, if it fits the inks; the RGB
    // made from inks, or from another model, takes no other.
    if (image && stores_grey_or_rgb(s)) colour::convert_to_srgb(*image, colour);
    return image;
}

}  // namespace quorvex::converter::codecs
