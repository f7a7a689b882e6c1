// AVIF through libavif with dav1d: 8-bit content to Rgb8/Rgba8, deeper
// content to Rgb16/Rgba16 (scaled to the full 16-bit range), cut to its
// clean aperture. Rotation and mirroring are the orientation's (source_orientation).
// An ICC profile, or colour code points other than sRGB's, are converted to sRGB.

#include <avif/avif.h>

#include <string>
#include <thread>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/colour/source_colour.hpp"
#include "converter/formats/colour/srgb_conversion.hpp"
#include "converter/formats/decode/avif_clean_aperture.hpp"
#include "converter/formats/decode/avif_file_io.hpp"
#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/layout_rules.hpp"

namespace quorvex::converter::codecs {
namespace {

Error avif_error(const avifDecoder* decoder, avifResult result) {
    std::string text = std::string("AVIF: ") + avifResultToString(result);
    if (decoder && decoder->diag.error[0]) text += std::string(" (") + decoder->diag.error + ")";
    return Error(std::move(text));
}

// The colr box's profile, else its code points (libavif falls back on the
// AV1 sequence header's when the file has no nclx box).
colour::SourceColour declared_colour(const avifImage& image) {
    colour::SourceColour colour;
    if (colour::readable_profile_length(image.icc.size))
        colour.icc.assign(image.icc.data, image.icc.data + image.icc.size);
    else if (image.icc.size == 0) colour.cicp = colour::Cicp{image.colorPrimaries, image.transferCharacteristics};
    return colour;
}

}  // namespace

Result<DecodedImage> decode_avif(Bytes bytes) {
    // Declared before the decoder, which refers to it until destroyed.
    AvifFileIO bytes_io(bytes);
    AvifDecoderOwner owner;
    avifDecoder* decoder = owner.decoder;
    if (!decoder) return fail("AVIF: out of memory");
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    decoder->maxThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    accept_every_clean_aperture(decoder);

    avifDecoderSetIO(decoder, &bytes_io.io);
    avifResult result = avifDecoderParse(decoder);
    if (result != AVIF_RESULT_OK) return std::unexpected(avif_error(decoder, result));

    const bool alpha = decoder->alphaPresent != 0;
    const PixelLayout layout = avif_layout(alpha, decoder->image->depth);
    const bool deep = sample_type(layout) == SampleType::U16;
    if (auto ok = check_allocation(decoder->image->width, decoder->image->height, layout); !ok)
        return std::unexpected(std::move(ok.error()));

    result = avifDecoderNextImage(decoder);
    if (result != AVIF_RESULT_OK) return std::unexpected(avif_error(decoder, result));
    auto image = allocate_image(layout, decoder->image->width, decoder->image->height);
    if (!image) return image;

    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = deep ? 16 : 8;
    rgb.rowBytes = static_cast<std::uint32_t>(std::size_t{image->width} * channel_count(layout) * bytes_per_sample(layout));
    rgb.pixels = deep ? reinterpret_cast<std::uint8_t*>(image->u16().data()) : image->u8().data();
    result = avifImageYUVToRGB(decoder->image, &rgb);
    if (result != AVIF_RESULT_OK) return std::unexpected(avif_error(decoder, result));
    if (decoder->image->transformFlags & AVIF_TRANSFORM_CLAP) {
        const auto kept = clean_aperture_rect(decoder->image->clap, image->width, image->height);
        if (!kept) return fail("AVIF: the clean aperture leaves no picture");
        crop_in_place(*image, *kept);
    }
    colour::convert_to_srgb(*image, declared_colour(*decoder->image));
    return image;
}

}  // namespace quorvex::converter::codecs
