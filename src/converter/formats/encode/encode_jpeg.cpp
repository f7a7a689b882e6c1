// Baseline sequential JPEG through libjpeg-turbo: 4:4:4, Annex K tables
// scaled by quality, standard Huffman tables, JFIF 1.2 with 1x1 aspect and
// nothing else.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/formats/encode/eight_bit_pixels.hpp"
#include "converter/formats/encode/encoders.hpp"

namespace quorvex::converter::encoders {
namespace {

// libjpeg reports errors through error_exit; we longjmp out of it.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_jpeg_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void on_jpeg_message(j_common_ptr, int) {}

// Destination growing one malloc'ed buffer that we own, so an error part-way
// leaves nothing dangling (libjpeg's own memory destination loses track of
// its buffer when it fails after a growth).
struct JpegBuffer {
    jpeg_destination_mgr base;
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;  // bytes finished when the compressor ends
};

void on_dest_init(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegBuffer*>(cinfo->dest);
    dest->base.next_output_byte = dest->data;
    dest->base.free_in_buffer = dest->capacity;
}

boolean on_dest_full(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegBuffer*>(cinfo->dest);
    const std::size_t grown = dest->capacity * 2;
    auto* bigger = static_cast<unsigned char*>(std::realloc(dest->data, grown));
    if (bigger == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    dest->data = bigger;
    // The whole old buffer was full when libjpeg called us.
    dest->base.next_output_byte = bigger + dest->capacity;
    dest->base.free_in_buffer = grown - dest->capacity;
    dest->capacity = grown;
    return TRUE;
}

void on_dest_term(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegBuffer*>(cinfo->dest);
    dest->size = dest->capacity - dest->base.free_in_buffer;
}

// Plain C-style body so that longjmp crosses no object with a destructor.
bool write_jpeg(const EightBitPixels& pixels, int quality, JpegBuffer& dest, JpegErrorManager& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_jpeg_error;
    err.base.emit_message = on_jpeg_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.base.init_destination = on_dest_init;
    dest.base.empty_output_buffer = on_dest_full;
    dest.base.term_destination = on_dest_term;
    cinfo.dest = &dest.base;

    cinfo.image_width = pixels.width();
    cinfo.image_height = pixels.height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Annex K tables scaled by 5000/q below 50 and 200-2q from 50, clamped to
    // 1..255: exactly libjpeg's quality scaling with baseline forced.
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = FALSE;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 2;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.row(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

Result<Bytes> encode_jpeg(const DecodedImage& image, int quality) {
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535) {
        return fail("JPEG sides must be 1 to 65535 pixels, got " + std::to_string(image.width) + "x" +
                    std::to_string(image.height));
    }
    const EightBitPixels pixels(image, false);
    JpegBuffer dest{};
    // A compressed photo is rarely above a quarter of its raw size.
    dest.capacity = std::max<std::size_t>(pixels.row_bytes() * pixels.height() / 4, 64 * 1024);
    dest.data = static_cast<unsigned char*>(std::malloc(dest.capacity));
    if (dest.data == nullptr) return fail("out of memory");
    JpegErrorManager err{};
    const bool ok = write_jpeg(pixels, quality, dest, err);
    if (!ok) {
        std::free(dest.data);
        return fail(std::string(err.message));
    }
    Bytes out(dest.data, dest.data + dest.size);
    std::free(dest.data);
    return out;
}

}  // namespace quorvex::converter::encoders
