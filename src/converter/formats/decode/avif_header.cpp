// AVIF facts from libavif's parse of the container, which reads the boxes it
// needs through our avifIO and skips the AV1 payload.

#include <avif/avif.h>

#include "converter/formats/decode/avif_clean_aperture.hpp"
#include "converter/formats/decode/avif_file_io.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/layout_rules.hpp"

namespace quorvex::converter::codecs {

std::optional<ImageFacts> avif_header_facts(decode_io::FileRanges& file) {
    // Declared before the decoder, which refers to it until destroyed.
    AvifFileIO range_io(file);
    AvifDecoderOwner owner;
    avifDecoder* decoder = owner.decoder;
    if (!decoder) return std::nullopt;
    // As decode_avif sets it up, so that the parse sees the same items.
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    accept_every_clean_aperture(decoder);
    avifDecoderSetIO(decoder, &range_io.io);
    if (avifDecoderParse(decoder) != AVIF_RESULT_OK) return std::nullopt;

    const avifImage* image = decoder->image;
    const PixelLayout layout = avif_layout(decoder->alphaPresent != 0, image->depth);
    // The full decode refuses an image over the allocation limit.
    if (!check_allocation(image->width, image->height, layout)) return std::nullopt;
    if (!(image->transformFlags & AVIF_TRANSFORM_CLAP)) return facts_of_layout(layout, image->width, image->height);
    const auto kept = clean_aperture_rect(image->clap, image->width, image->height);
    if (!kept) return std::nullopt;
    return facts_of_layout(layout, kept->width, kept->height);
}

}  // namespace quorvex::converter::codecs
