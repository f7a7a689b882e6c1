#pragma once
// Small pictures for the colour tests: ramps in every channel, written as a
// TIFF of CMYK inks or RGB samples, with a profile or without.

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/icc_embedding.hpp"

namespace quorvex::test {

inline constexpr std::uint32_t kWidth = 64;
inline constexpr std::uint32_t kHeight = 48;

// A picture with every kind of sample: a ramp across, a second one down.
inline unsigned sample_at(std::uint32_t x, std::uint32_t y, unsigned channel) {
    return (x * 255 / (kWidth - 1) * (channel + 1) + y * 255 / (kHeight - 1) * (3 - channel % 3)) % 256;
}

enum class TiffPixels { Cmyk8, Rgb8, Rgb16 };

inline void write_tiff(const std::filesystem::path& path, TiffPixels pixels, const ByteVector& icc) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const bool cmyk = pixels == TiffPixels::Cmyk8;
    const int channels = cmyk ? 4 : 3;
    const int bits = pixels == TiffPixels::Rgb16 ? 16 : 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
    if (cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    std::vector<std::uint16_t> wide(std::size_t{kWidth} * channels);
    std::vector<std::uint8_t> narrow(wide.size());
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = sample_at(x, y, c);
                narrow[x * channels + c] = static_cast<std::uint8_t>(v);
                wide[x * channels + c] = static_cast<std::uint16_t>(v * 257 + x % 7);  // below 8 bits too
            }
        void* row = bits == 16 ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
        ASSERT_EQ(TIFFWriteScanline(tif, row, y, 0), 1);
    }
    TIFFClose(tif);
}

}  // namespace quorvex::test
