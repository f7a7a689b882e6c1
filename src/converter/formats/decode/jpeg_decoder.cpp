// JPEG through libjpeg-turbo: grey to L8, YCbCr/RGB to Rgb8, CMYK/YCCK to
// Rgb8 (Adobe inverted CMYK handled, through its profile when it has one);
// a profile other than sRGB's is converted to sRGB. Errors longjmp back
// here, never exit().

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/colour/srgb_rows.hpp"

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/jpeg_reduction.hpp"
#include "converter/formats/decode/read_input.hpp"
#include "converter/formats/decode/row_sink.hpp"

namespace quorvex::converter::codecs {
namespace {

// A hostile progressive file can hold thousands of tiny scans that each
// cost a full pass; real files have a few dozen at most.
constexpr int kMaxProgressiveScans = 500;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

struct JpegProgress {
    jpeg_progress_mgr pub;
};

// All state of the setjmp-protected reader lives outside its frame.
struct JpegReadState {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    JpegProgress progress{};
    DecodedImage image;
    Error failure;
    bool failed_by_us = false;
    std::vector<std::uint8_t> cmyk_row;
    colour::SourceColour colour;   // what the decoded RGB or grey pixels declare
    std::vector<std::uint8_t> cmyk_icc;  // the profile of CMYK pixels, which only it may convert
    std::optional<colour::SrgbConversion> cmyk_to_srgb;
};

// The ICC profile of the APP2 segments saved while reading the header.
void keep_icc_profile(JpegReadState& state) {
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(&state.cinfo, &data, &length)) return;
    const std::unique_ptr<JOCTET, decltype(&std::free)> owned(data, &std::free);
    state.colour.icc.assign(data, data + length);
}

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings after which libjpeg pads the missing rows with grey: the data
// ran out (file cut short), or a marker came where scan data should be (cut
// short before an end-of-image marker, or fewer rows than the header says).
bool data_missing(int code) { return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER; }

void jpeg_emit_message(j_common_ptr cinfo, int level) {
    // Treat the padded picture as the error it is. Other warnings (stray
    // bytes between segments) leave the picture whole and are tolerated.
    if (level < 0 && data_missing(cinfo->err->msg_code)) jpeg_error_exit(cinfo);
}

void jpeg_output_nothing(j_common_ptr) {}

void jpeg_limit_scans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxProgressiveScans) {
            auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
            std::snprintf(error->message, sizeof error->message, "JPEG has more than %d scans",
                          kMaxProgressiveScans);
            std::longjmp(error->jump, 1);
        }
    }
}

// One CMYK row to RGB. Adobe writers store the inks inverted (0 = full ink).
void cmyk_row_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, bool inverted) {
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

// No object with a destructor is created in this frame, so longjmp is safe.
bool jpeg_read_all(JpegReadState& state, Bytes bytes, const SmallestNeeded* smallest, RowSink* sink) {
    jpeg_decompress_struct* cinfo = &state.cinfo;
    if (setjmp(state.error.jump)) return false;

    jpeg_create_decompress(cinfo);
    // libjpeg's own buffers (whole-image coefficients of progressive files)
    // are bounded too (twice the pixel limit: a 4:4:4 coefficient buffer
    // needs 2 bytes per sample); going over it is an error, not a swap file.
    cinfo->mem->max_memory_to_use = static_cast<long>(2 * kMaxBufferBytes);
    cinfo->progress = &state.progress.pub;
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    keep_icc_profile(state);

    PixelLayout layout = PixelLayout::Rgb8;
    bool cmyk = false;
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo->out_color_space = JCS_GRAYSCALE;
            layout = PixelLayout::L8;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo->out_color_space = JCS_CMYK;
            cmyk = true;
            // The RGB rows made from the inks declare nothing: a profile
            // other than CMYK's does not fit them.
            state.cmyk_icc.swap(state.colour.icc);
            break;
        default: cinfo->out_color_space = JCS_RGB; break;
    }
    if (smallest != nullptr && *smallest) {
        const Dimensions stored{cinfo->image_width, cinfo->image_height};
        cinfo->scale_num = 1;
        cinfo->scale_denom = jpeg_reduction_for(stored, (*smallest)(stored));
    }
    jpeg_calc_output_dimensions(cinfo);
    const Dimensions size{cinfo->output_width, cinfo->output_height};
    std::uint32_t band = 0;
    if (!offer_rows(state, sink, layout, size, band)) return false;
    if (band == 0 && !allocate_into(state, layout, size.width, size.height)) return false;
    const std::size_t row_bytes = std::size_t{size.width} * channel_count(layout);
    if (cmyk) state.cmyk_row.resize(std::size_t{cinfo->output_width} * 4);

    jpeg_start_decompress(cinfo);
    const bool inverted = cinfo->saw_Adobe_marker;
    if (cmyk) state.cmyk_to_srgb = colour::SrgbConversion::prepare_cmyk(state.cmyk_icc, inverted);
    // Whole picture: rows go straight into the image. Streamed: into the
    // sink's band, handed over when full or at the last row.
    std::uint8_t* const image = band == 0 ? state.image.u8().data() : nullptr;
    std::uint8_t* band_rows = nullptr;
    const auto row_at = [&](std::size_t y) {
        return band == 0 ? image + y * row_bytes : band_rows + (y % band) * row_bytes;
    };
    while (cinfo->output_scanline < cinfo->output_height) {
        const std::size_t y = cinfo->output_scanline;
        if (band != 0 && y % band == 0) {
            const std::size_t left = cinfo->output_height - y;
            if (!rows_to_fill(state, *sink, static_cast<std::uint32_t>(left < band ? left : band), band_rows))
                return false;
        }
        if (cmyk) {
            JSAMPROW row = state.cmyk_row.data();
            jpeg_read_scanlines(cinfo, &row, 1);
            if (state.cmyk_to_srgb) state.cmyk_to_srgb->convert(state.cmyk_row.data(), row_at(y), cinfo->output_width);
            else cmyk_row_to_rgb(state.cmyk_row.data(), row_at(y), cinfo->output_width, inverted);
        } else {
            JSAMPROW rows[8];
            std::size_t left = cinfo->output_height - y;
            if (band != 0 && left > band - y % band) left = band - y % band;
            const JDIMENSION count = static_cast<JDIMENSION>(left < 8 ? left : 8);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = row_at(y + i);
            jpeg_read_scanlines(cinfo, rows, count);
        }
        const std::size_t done = cinfo->output_scanline;
        if (band != 0 && (done % band == 0 || done == cinfo->output_height)) {
            if (!hand_rows(state, *sink, static_cast<std::uint32_t>((done - 1) % band + 1))) return false;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Result<DecodedImage> decode_jpeg(Bytes bytes, const SmallestNeeded* smallest, RowSink* sink) {
    JpegReadState state;
    state.cinfo.err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = jpeg_error_exit;
    state.error.pub.emit_message = jpeg_emit_message;
    state.error.pub.output_message = jpeg_output_nothing;
    state.progress.pub.progress_monitor = jpeg_limit_scans;
    // Streamed rows are brought to sRGB band by band, a whole picture at the end.
    colour::SrgbRowsFor srgb_rows(sink, state.colour);
    const bool ok = jpeg_read_all(state, bytes, smallest, srgb_rows.sink());
    jpeg_destroy_decompress(&state.cinfo);
    if (!ok) {
        if (state.failed_by_us) return std::unexpected(std::move(state.failure));
        return fail(std::string("JPEG: ") + state.error.message);
    }
    srgb_rows.convert_whole(state.image);
    // Streamed rows leave the image empty; it still tells what was done to them.
    if (srgb_rows.converted() || state.cmyk_to_srgb) state.image.converted_to_srgb = true;
    return std::move(state.image);
}

std::optional<Dimensions> jpeg_dimensions(Bytes bytes) {
    JpegReadState state;
    state.cinfo.err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = jpeg_error_exit;
    state.error.pub.emit_message = jpeg_emit_message;
    state.error.pub.output_message = jpeg_output_nothing;
    jpeg_decompress_struct* cinfo = &state.cinfo;
    std::optional<Dimensions> result;
    if (setjmp(state.error.jump) == 0) {
        jpeg_create_decompress(cinfo);
        jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(cinfo, TRUE);
        result = Dimensions{cinfo->image_width, cinfo->image_height};
    }
    jpeg_destroy_decompress(cinfo);
    return result;
}

}  // namespace quorvex::converter::codecs
