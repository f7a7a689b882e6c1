#include "converter/formats/decode/avif_file_io.hpp"

#include <new>

namespace quorvex::converter::codecs {
namespace {

avifResult read_range(avifIO* io, std::uint32_t read_flags, std::uint64_t offset, std::size_t size, avifROData* out) {
    auto* self = reinterpret_cast<AvifFileIO*>(io);
    if (read_flags != 0) return AVIF_RESULT_IO_ERROR;
    if (offset > self->file->length()) return AVIF_RESULT_IO_ERROR;
    const std::uint64_t available = self->file->length() - offset;
    if (size > available) size = static_cast<std::size_t>(available);
    try {
        self->buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return AVIF_RESULT_OUT_OF_MEMORY;
    }
    const auto got = self->file->read_at(offset, self->buffer);
    if (!got || *got != size) return AVIF_RESULT_IO_ERROR;
    out->data = self->buffer.data();
    out->size = size;
    return AVIF_RESULT_OK;
}

}  // namespace

AvifFileIO::AvifFileIO(decode_io::FileRanges& ranges) : file(&ranges) {
    io.read = read_range;
    io.sizeHint = ranges.length();
    io.persistent = AVIF_FALSE;
}

}  // namespace quorvex::converter::codecs
