// TIFF facts from libtiff's reading of the header and the first directory,
// through read and seek procedures over ranges of the file. The directory
// may sit anywhere, often after the pixel data.

#include <tiffio.h>

#include <cstdio>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/tiff_profile_mask.hpp"
#include "converter/formats/decode/tiff_shape.hpp"

namespace quorvex::converter::codecs {
namespace {

struct TiffFile {
    decode_io::FileRanges* file = nullptr;
    std::uint64_t position = 0;
    TiffProfileMask mask;  // facts never need a profile: none is read
};

tmsize_t file_read(thandle_t handle, void* out, tmsize_t size) {
    auto* source = static_cast<TiffFile*>(handle);
    if (size <= 0) return 0;
    const auto got = source->file->read_at(source->position, {static_cast<std::uint8_t*>(out), static_cast<std::size_t>(size)});
    if (!got) return -1;
    source->mask.apply(source->position, {static_cast<std::uint8_t*>(out), *got});
    source->position += *got;
    return static_cast<tmsize_t>(*got);
}

tmsize_t file_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t file_seek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source->position;
    else if (whence == SEEK_END) base = source->file->length();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    source->position = base + offset;
    return source->position;
}

int file_close(thandle_t) { return 0; }
toff_t file_size(thandle_t handle) { return static_cast<TiffFile*>(handle)->file->length(); }
int file_map(thandle_t, void**, toff_t*) { return 0; }
void file_unmap(thandle_t, void*, toff_t) {}

int ignore_message(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    TIFF* tif = nullptr;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

// The photometrics whose conversion by libtiff's RGBA reader is fully
// described by the directory; for the rest (CMYK inks, CIE colour, LogLuv,
// ...) the probe leaves the answer to the full decode.
bool plain_photometric(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_PALETTE:
        case PHOTOMETRIC_YCBCR: return true;
        default: return false;
    }
}

}  // namespace

std::optional<ImageFacts> tiff_header_facts(decode_io::FileRanges& file) {
    const auto read = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        const auto got = file.read_at(offset, out);
        return got && *got == out.size();
    };
    TiffFile source{&file, 0, TiffProfileMask::of(read, TiffProfileMask::Hide::Every)};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return std::nullopt;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBufferBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignore_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore_message, nullptr);
    // "m": no memory mapping, every byte comes through file_read.
    TiffCloser closer{TIFFClientOpenExt("probe", "rm", &source, file_read, file_write, file_seek, file_close,
                                        file_size, file_map, file_unmap, options)};
    TIFFOpenOptionsFree(options);
    TIFF* tif = closer.tif;
    if (!tif) return std::nullopt;

    const TiffShape shape = read_tiff_shape(tif);
    if (!check_allocation(shape.width, shape.height, PixelLayout::L8)) return std::nullopt;
    if (const auto layout = direct_layout(shape)) {
        if (!check_allocation(shape.width, shape.height, *layout)) return std::nullopt;
        return facts_of_layout(*layout, shape.width, shape.height);
    }
    // libtiff's RGBA reader fills an Rgba8 buffer before narrowing it.
    char message[1024] = {};
    if (!plain_photometric(shape.photometric) || !TIFFRGBAImageOK(tif, message) ||
        !check_allocation(shape.width, shape.height, PixelLayout::Rgba8))
        return std::nullopt;
    return facts_of_layout(rgba_reader_layout(shape), shape.width, shape.height);
}

}  // namespace quorvex::converter::codecs
