// AVIF facts from libavif's parse of the container, which reads the boxes it
// needs through our avifIO and skips the AV1 payload.

#include <avif/avif.h>

#include <vector>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/layout_rules.hpp"

namespace quorvex::converter::codecs {
namespace {

// libavif calls back with the avifIO; the file and the buffer that holds
// the last range read (valid until the next read) travel with it.
struct RangeIO {
    avifIO io{};
    decode_io::FileRanges* file = nullptr;
    std::vector<std::uint8_t> buffer;
};

avifResult read_range(avifIO* io, std::uint32_t read_flags, std::uint64_t offset, std::size_t size, avifROData* out) {
    auto* self = reinterpret_cast<RangeIO*>(io);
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

struct DecoderOwner {
    avifDecoder* decoder = avifDecoderCreate();
    ~DecoderOwner() {
        if (decoder) avifDecoderDestroy(decoder);
    }
};

}  // namespace

std::optional<ImageFacts> avif_header_facts(decode_io::FileRanges& file) {
    // Declared before the decoder, which refers to it until destroyed.
    RangeIO range_io;
    range_io.io.read = read_range;
    range_io.io.sizeHint = file.length();
    range_io.io.persistent = AVIF_FALSE;
    range_io.file = &file;

    DecoderOwner owner;
    avifDecoder* decoder = owner.decoder;
    if (!decoder) return std::nullopt;
    // As decode_avif sets it up, so that the parse sees the same items.
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    avifDecoderSetIO(decoder, &range_io.io);
    if (avifDecoderParse(decoder) != AVIF_RESULT_OK) return std::nullopt;

    const avifImage* image = decoder->image;
    const PixelLayout layout = avif_layout(decoder->alphaPresent != 0, image->depth);
    // The full decode refuses an image over the allocation limit.
    if (!check_allocation(image->width, image->height, layout)) return std::nullopt;
    return facts_of_layout(layout, image->width, image->height);
}

}  // namespace quorvex::converter::codecs
