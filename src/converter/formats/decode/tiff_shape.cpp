#include "converter/formats/decode/tiff_shape.hpp"

namespace quorvex::converter::codecs {

TiffShape read_tiff_shape(TIFF* tif) {
    TiffShape s;
    std::uint16_t* extra_types = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &s.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &s.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &s.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &s.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &s.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &s.extra_count, &extra_types);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &s.photometric))
        s.photometric = s.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;

    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (s.photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        // libjpeg converts to RGB for us.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        s.photometric = PHOTOMETRIC_RGB;
    }
    s.colour_channels = s.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    s.alpha = s.extra_count > 0;
    s.min_is_white = s.photometric == PHOTOMETRIC_MINISWHITE;
    return s;
}

std::optional<PixelLayout> direct_layout(const TiffShape& s) {
    if (s.planar != PLANARCONFIG_CONTIG) return std::nullopt;
    if (s.photometric != PHOTOMETRIC_MINISBLACK && s.photometric != PHOTOMETRIC_MINISWHITE &&
        s.photometric != PHOTOMETRIC_RGB)
        return std::nullopt;
    // Files with many extra samples are rare; libtiff's reader handles them.
    if (s.samples < s.colour_channels + (s.alpha ? 1u : 0u) || s.samples > 8) return std::nullopt;
    const bool grey = s.colour_channels == 1;
    const bool integer = s.format == SAMPLEFORMAT_UINT || s.format == SAMPLEFORMAT_VOID;
    if (integer && s.bits == 8)
        return grey ? (s.alpha ? PixelLayout::La8 : PixelLayout::L8) : (s.alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    if (integer && s.bits == 16)
        return grey ? (s.alpha ? PixelLayout::La16 : PixelLayout::L16)
                    : (s.alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16);
    // There is no grey float layout: grey floats fill R, G and B.
    if (s.format == SAMPLEFORMAT_IEEEFP && s.bits == 32) return s.alpha ? PixelLayout::Rgba32F : PixelLayout::Rgb32F;
    return std::nullopt;
}

PixelLayout rgba_reader_layout(const TiffShape& s) {
    const bool grey = s.photometric == PHOTOMETRIC_MINISBLACK || s.photometric == PHOTOMETRIC_MINISWHITE;
    if (grey) return s.alpha ? PixelLayout::La8 : PixelLayout::L8;
    return s.alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
}

}  // namespace quorvex::converter::codecs
