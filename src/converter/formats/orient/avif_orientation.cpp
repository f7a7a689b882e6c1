// AVIF rotation and mirror properties read through libavif's parser, which
// reads the container's boxes but decodes no picture.

#include "converter/formats/orient/avif_orientation.hpp"

#include <avif/avif.h>

#include "converter/formats/decode/avif_clean_aperture.hpp"
#include "converter/formats/decode/avif_file_io.hpp"

namespace quorvex::converter {
namespace {

// Index: anticlockwise quarter turns of 'irot'. Columns: no mirror, then
// libavif's mirror modes 0 (top and bottom exchanged) and 1 (left and right
// exchanged), applied after the rotation.
constexpr Orientation ROTATE_THEN_MIRROR[4][3] = {
    {Orientation::Upright, Orientation::MirrorTopBottom, Orientation::MirrorLeftRight},
    {Orientation::RotateCounterClockwise, Orientation::Transpose, Orientation::Transverse},
    {Orientation::Rotate180, Orientation::MirrorLeftRight, Orientation::MirrorTopBottom},
    {Orientation::RotateClockwise, Orientation::Transverse, Orientation::Transpose},
};

}  // namespace

Orientation avif_orientation(decode_io::FileRanges& file) {
    // Declared before the decoder, which refers to it until destroyed.
    codecs::AvifFileIO io(file);
    codecs::AvifDecoderOwner owner;
    avifDecoder* decoder = owner.decoder;
    if (!decoder) return Orientation::Upright;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    codecs::accept_every_clean_aperture(decoder);
    avifDecoderSetIO(decoder, &io.io);
    if (avifDecoderParse(decoder) != AVIF_RESULT_OK) return Orientation::Upright;
    const avifImage* image = decoder->image;
    const unsigned quarter_turns = (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle & 3u : 0u;
    const unsigned mirror = (image->transformFlags & AVIF_TRANSFORM_IMIR) ? 1u + (image->imir.mode & 1u) : 0u;
    return ROTATE_THEN_MIRROR[quarter_turns][mirror];
}

}  // namespace quorvex::converter
