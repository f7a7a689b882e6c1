// PNG through libpng: fast zlib level, adaptive filtering, RGB or RGBA.

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

#include "converter/formats/encode/eight_bit_pixels.hpp"
#include "converter/formats/encode/encoders.hpp"

namespace quorvex::converter::encoders {
namespace {

// Lives outside the setjmp frame: libpng's error path longjmps back and no
// C++ destructor may be skipped in between.
struct PngWriteState {
    Bytes* out = nullptr;
    bool out_of_memory = false;
    char message[256] = {};
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message != nullptr ? message : "unknown libpng error", sizeof state->message - 1);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    try {
        state->out->insert(state->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        state->out_of_memory = true;
    }
    // Outside the handler: jumping out of it would never free the exception.
    if (state->out_of_memory) png_error(png, "out of memory while writing");
}

void on_png_flush(png_structp) {}

// Plain C-style body so that longjmp crosses no object with a destructor.
bool write_png(const EightBitPixels& pixels, PngWriteState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::strncpy(state.message, "cannot create the libpng writer", sizeof state.message - 1);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::strncpy(state.message, "cannot create the libpng info", sizeof state.message - 1);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, on_png_write, on_png_flush);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, pixels.width(), pixels.height(), 8,
                 pixels.channels() == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < pixels.height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels.row(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Result<Bytes> encode_png(const DecodedImage& image) {
    const EightBitPixels pixels(image, image_uses_alpha(image));
    Bytes out;
    // Compressed photos rarely exceed half their raw size; one reserve avoids
    // most regrowth.
    out.reserve(pixels.row_bytes() * pixels.height() / 2 + 1024);
    PngWriteState state;
    state.out = &out;
    if (!write_png(pixels, state)) return fail(std::string(state.message));
    return out;
}

}  // namespace quorvex::converter::encoders
