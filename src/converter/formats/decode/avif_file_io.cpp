/*
 * Serves libavif's reads of an AVIF, either straight from memory or through a range reader of a
 * file. Ranges that touch the mask are read into fresh zeroed pages that stay held in `masked`.
 */
#include "converter/formats/decode/avif_file_io.hpp"

#include <algorithm>
#include <new>

namespace quorvex::converter::codecs {
namespace {

// Treats the avifIO pointer as the AvifFileIO it belongs to.
avifResult read_range(avifIO* io, std::uint32_t read_flags, std::uint64_t offset, std::size_t size, avifROData* out) {
    auto* self = reinterpret_cast<AvifFileIO*>(io);
    if (read_flags != 0) return AVIF_RESULT_IO_ERROR;
    if (offset > io->sizeHint) return AVIF_RESULT_IO_ERROR;
    // A read past the end is clipped to the bytes left.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, io->sizeHint - offset));
    if (self->mask.touches(offset, size)) {
        ZeroedPages pages(size);
        if (pages.bytes().size() != size) return AVIF_RESULT_OUT_OF_MEMORY;
        if (!self->mask.read(self->read, offset, pages.bytes(), false)) return AVIF_RESULT_IO_ERROR;
        try {
            self->masked.push_back(std::move(pages));
        } catch (const std::bad_alloc&) {
            return AVIF_RESULT_OUT_OF_MEMORY;
        }
        out->data = self->masked.back().bytes().data();
        out->size = size;
        return AVIF_RESULT_OK;
    }
    // An empty read that touches no masked range returns null data.
    if (size == 0) {
        out->data = nullptr;
        out->size = 0;
        return AVIF_RESULT_OK;
    }
    // Bytes in memory are handed out in place, which is why that constructor marks the data
    // persistent.
    if (!self->whole.empty()) {
        out->data = self->whole.data() + offset;
        out->size = size;
        return AVIF_RESULT_OK;
    }
    // The file path reuses one buffer, so each read's data holds only until the next read, as
    // persistent false tells libavif.
    try {
        self->buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return AVIF_RESULT_OUT_OF_MEMORY;
    }
    if (!self->read(offset, self->buffer)) return AVIF_RESULT_IO_ERROR;
    out->data = self->buffer.data();
    out->size = size;
    return AVIF_RESULT_OK;
}

}  // namespace

AvifFileIO::AvifFileIO(decode_io::FileRanges& ranges) {
    // A read counts as done only when every requested byte arrives.
    read = [&ranges](std::uint64_t offset, std::span<std::uint8_t> out) {
        const auto got = ranges.read_at(offset, out);
        return got && *got == out.size();
    };
    mask = ColourBoxMask::of(read, ranges.length());
    io.read = read_range;
    io.sizeHint = ranges.length();
    io.persistent = AVIF_FALSE;
}

AvifFileIO::AvifFileIO(std::span<const std::uint8_t> bytes) : read(read_from_memory(bytes)), whole(bytes) {
    mask = ColourBoxMask::of(read, bytes.size());
    io.read = read_range;
    io.sizeHint = bytes.size();
    io.persistent = AVIF_TRUE;
}

}  // namespace quorvex::converter::codecs
