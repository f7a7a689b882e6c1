#pragma once
// ICC profiles of common RGB spaces, made with lcms2 as cameras and editors
// embed them, and small PNG files of given samples that carry one.

#include <lcms2.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "support/icc_embedding.hpp"
#include "support/test_images.hpp"

namespace quorvex::test {

struct RgbSpace {
    cmsCIExyYTRIPLE primaries;
    double gamma;  // 0: sRGB's curve
};

inline const RgbSpace kAdobeRgb{{{0.640, 0.330, 1.0}, {0.210, 0.710, 1.0}, {0.150, 0.060, 1.0}}, 563.0 / 256.0};
inline const RgbSpace kDisplayP3{{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, 0.0};

// An open lcms2 profile of the space (D65 white); the caller closes it.
inline cmsHPROFILE open_rgb_profile(const RgbSpace& space) {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve =
        space.gamma == 0.0 ? cmsBuildParametricToneCurve(nullptr, 4, srgb) : cmsBuildGamma(nullptr, space.gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &space.primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// The bytes of `profile`, which is closed.
inline ByteVector saved_and_closed(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    ByteVector bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

inline ByteVector icc_of(const RgbSpace& space) { return saved_and_closed(open_rgb_profile(space)); }

// A non-interlaced PNG of `channels` (1 grey, 3 RGB) at `depth` (8 or 16)
// bits from samples given in 16-bit units (an 8-bit file keeps their high
// byte), with `chunks` (type, data) after IHDR.
struct ExtraChunk {
    const char* type;
    ByteVector data;
};
inline ByteVector png_of(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned depth,
                         const std::vector<std::uint16_t>& samples, const std::vector<ExtraChunk>& chunks = {}) {
    ByteVector raw;
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::size_t i = 0; i < std::size_t{width} * channels; ++i) {
            const std::uint16_t v = samples[at++];
            raw.push_back(static_cast<std::uint8_t>(v >> 8));
            if (depth == 16) raw.push_back(static_cast<std::uint8_t>(v));
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    ByteVector packed(packed_size);
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);

    ByteVector png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteVector header;
    append_u32(header, width);
    append_u32(header, height);
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(channels == 1 ? 0 : 2),
                                 0, 0, 0});
    append_chunk(png, "IHDR", header);
    for (const ExtraChunk& chunk : chunks) append_chunk(png, chunk.type, chunk.data);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", {});
    return png;
}

// The data of a gAMA chunk for a file gamma (the encoding exponent).
inline ByteVector gama_chunk(double file_gamma) {
    ByteVector data;
    append_u32(data, static_cast<std::uint32_t>(file_gamma * 100000.0 + 0.5));
    return data;
}

// The data of an iCCP chunk holding `icc`.
inline ByteVector iccp_chunk(const ByteVector& icc) {
    uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
    ByteVector packed(packed_size);
    compress(packed.data(), &packed_size, icc.data(), static_cast<uLong>(icc.size()));
    packed.resize(packed_size);
    ByteVector data;
    append_text(data, "icc");
    data.insert(data.end(), {0, 0});  // name's end, deflate
    data.insert(data.end(), packed.begin(), packed.end());
    return data;
}

}  // namespace quorvex::test
