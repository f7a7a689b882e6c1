#include "converter/formats/colour/srgb_conversion.hpp"

#include <lcms2.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "converter/formats/colour/declared_profile.hpp"
#include "converter/formats/colour/grey_table.hpp"
#include "converter/formats/colour/matrix_shaper.hpp"
#include "converter/formats/colour/profile_context.hpp"

namespace quorvex::converter::colour {

// lcms2's transform, or the table-driven ones for matrix profiles and for
// grey.
struct SrgbConversion::Transform {
    ProfileContext context;  // the handle's allocations; it goes last
    cmsHTRANSFORM handle = nullptr;
    std::optional<MatrixShaper8> shaper;
    std::optional<MatrixShaper16> shaper16;
    std::optional<GreyTable> grey;
    unsigned channels = 3;

    Transform(ProfileContext c, cmsHTRANSFORM h) : context(std::move(c)), handle(h) {}
    Transform(MatrixShaper8 s, unsigned c) : shaper(std::move(s)), channels(c) {}
    Transform(MatrixShaper16 s, unsigned c) : shaper16(std::move(s)), channels(c) {}
    Transform(GreyTable g, unsigned c) : grey(std::move(g)), channels(c) {}
    ~Transform() {
        if (handle != nullptr) cmsDeleteTransform(handle);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    void run(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const {
        if (shaper) shaper->convert(in, out, pixels, channels);
        else if (shaper16) shaper16->convert(in, out, pixels, channels);
        else if (grey) grey->convert(in, out, pixels, channels);
        else cmsDoTransform(handle, in, out, static_cast<cmsUInt32Number>(pixels));
    }
};

namespace {

// Pixels per lcms2 call; larger runs are spread over the pool.
constexpr std::size_t kChunkPixels = std::size_t{1} << 13;

// The 1-pixel cache is off so that one transform serves several threads.
// Relative colorimetric with black-point compensation, as photo editors
// convert by default; for the matrix profiles of RGB sources every intent
// gives the same.
constexpr cmsUInt32Number kFlags = cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION;
constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;

cmsUInt32Number lcms_format(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::L8: return TYPE_GRAY_8;
        case PixelLayout::La8: return TYPE_GRAYA_8;
        case PixelLayout::Rgb8: return TYPE_RGB_8;
        case PixelLayout::Rgba8: return TYPE_RGBA_8;
        case PixelLayout::L16: return TYPE_GRAY_16;
        case PixelLayout::La16: return TYPE_GRAYA_16;
        case PixelLayout::Rgb16: return TYPE_RGB_16;
        case PixelLayout::Rgba16: return TYPE_RGBA_16;
        case PixelLayout::Rgb32F: return TYPE_RGB_FLT;
        case PixelLayout::Rgba32F: return TYPE_RGBA_FLT;
    }
    return TYPE_RGB_8;
}

bool is_grey(PixelLayout layout) { return channel_count(layout) <= 2; }

// Colours that show whether a transform moves anything: every level of grey
// and of each primary alone (dark tones are where curves part), and a coarse
// cube for the mixtures.
std::vector<std::uint8_t> probe_colours() {
    std::vector<std::uint8_t> colours;
    for (unsigned v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        colours.insert(colours.end(), {b, b, b, b, 0, 0, 0, b, 0, 0, 0, b});
    }
    for (unsigned r = 0; r < 256; r += 51)
        for (unsigned g = 0; g < 256; g += 51)
            for (unsigned b = 0; b < 256; b += 51)
                colours.insert(colours.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b)});
    return colours;
}

// Whether every sample of `out` lies within `levels` of the one in `in`.
bool within_levels(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& out, int levels) {
    for (std::size_t i = 0; i < in.size(); ++i)
        if (std::abs(int{in[i]} - int{out[i]}) > levels) return false;
    return true;
}

// True when the declared RGB profile maps 8-bit pixels to sRGB within one
// level: an sRGB profile by whatever name or version, left untouched.
bool maps_to_itself(cmsHPROFILE source, cmsHPROFILE target, const std::vector<std::uint8_t>& colours) {
    cmsHTRANSFORM probe = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8, kIntent, kFlags);
    if (probe == nullptr) return false;
    std::vector<std::uint8_t> out(colours.size());
    cmsDoTransform(probe, colours.data(), out.data(), static_cast<cmsUInt32Number>(colours.size() / 3));
    cmsDeleteTransform(probe);
    return within_levels(colours, out, 1);
}

// Levels a probe colour must move through the tables before the profile is
// plainly not sRGB: where black stays black, lcms2's 8-bit transform gives
// the tables' levels within one, so it moves that colour by more than one.
constexpr int kPlainlyMoved = 4;

// Whether the tables alone show that a profile is no sRGB by another name,
// which spares building lcms2's transform for the probe (a few milliseconds
// a file).
bool plainly_moves(const MatrixShaper8& shaper, const std::vector<std::uint8_t>& colours) {
    if (shaper.black_moved()) return false;
    std::vector<std::uint8_t> out(colours.size());
    shaper.convert(colours.data(), out.data(), colours.size() / 3, 3);
    return !within_levels(colours, out, kPlainlyMoved);
}

// One rule for every path: a profile is used only when it describes pixels
// of the decoded kind and leads to a connection space lcms2 and the
// matrix path both read. Anything else is passed over as if absent.
bool fits_pixels(cmsHPROFILE profile, cmsColorSpaceSignature pixels) {
    if (cmsGetColorSpace(profile) != pixels) return false;
    if (cmsGetDeviceClass(profile) == cmsSigLinkClass) return false;
    const cmsColorSpaceSignature pcs = cmsGetPCS(profile);
    return pcs == cmsSigXYZData || pcs == cmsSigLabData;
}

}  // namespace

SrgbConversion::SrgbConversion(std::shared_ptr<Transform> transform, std::size_t in_bytes, std::size_t out_bytes)
    : transform_(std::move(transform)), in_bytes_(in_bytes), out_bytes_(out_bytes) {}

std::optional<SrgbConversion> SrgbConversion::prepare(const SourceColour& colour, PixelLayout layout) {
    if (!colour.declared()) return std::nullopt;
    ProfileContext context = bounded_profile_context(kProfileMemoryBudget);
    if (!context) return std::nullopt;
    const bool grey = is_grey(layout);
    const Profile source = declared_profile(colour, grey ? PixelColours::Grey : PixelColours::Rgb, context.get());
    if (!source || !fits_pixels(source.get(), grey ? cmsSigGrayData : cmsSigRgbData)) return std::nullopt;
    const Profile target = grey ? srgb_grey_profile(context.get()) : srgb_profile(context.get());
    if (!target) return std::nullopt;

    const std::size_t pixel_bytes = std::size_t{channel_count(layout)} * bytes_per_sample(layout);
    if (grey) {
        auto table = GreyTable::build(source.get(), target.get(), bytes_per_sample(layout) == 2);
        if (!table || table->keeps_levels()) return std::nullopt;
        return SrgbConversion(std::make_shared<Transform>(std::move(*table), channel_count(layout)), pixel_bytes,
                              pixel_bytes);
    }
    // The 8-bit tables are built first for every layout: cheap, they can
    // make the probe through lcms2 needless.
    std::optional<MatrixShaper8> shaper = MatrixShaper8::build(source.get(), target.get());
    const std::vector<std::uint8_t> colours = probe_colours();
    if (!(shaper && plainly_moves(*shaper, colours)) && maps_to_itself(source.get(), target.get(), colours))
        return std::nullopt;
    if (shaper && (layout == PixelLayout::Rgb8 || layout == PixelLayout::Rgba8))
        return SrgbConversion(std::make_shared<Transform>(std::move(*shaper), channel_count(layout)), pixel_bytes,
                              pixel_bytes);
    if (layout == PixelLayout::Rgb16 || layout == PixelLayout::Rgba16) {
        if (auto shaper16 = MatrixShaper16::build(source.get(), target.get()))
            return SrgbConversion(std::make_shared<Transform>(std::move(*shaper16), channel_count(layout)), pixel_bytes,
                                  pixel_bytes);
    }
    const cmsUInt32Number format = lcms_format(layout);
    cmsHTRANSFORM handle = cmsCreateTransform(source.get(), format, target.get(), format, kIntent, kFlags);
    if (handle == nullptr) return std::nullopt;
    return SrgbConversion(std::make_shared<Transform>(std::move(context), handle), pixel_bytes, pixel_bytes);
}

std::optional<SrgbConversion> SrgbConversion::prepare_cmyk(std::span<const std::uint8_t> icc, bool inverted) {
    if (icc.empty()) return std::nullopt;
    ProfileContext context = bounded_profile_context(kProfileMemoryBudget);
    if (!context) return std::nullopt;
    const Profile source = embedded_profile(icc, context.get());
    if (!source || !fits_pixels(source.get(), cmsSigCmykData)) return std::nullopt;
    const Profile target = srgb_profile(context.get());
    if (!target) return std::nullopt;
    cmsHTRANSFORM handle = cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, target.get(),
                                              TYPE_RGB_8, kIntent, kFlags);
    if (handle == nullptr) return std::nullopt;
    return SrgbConversion(std::make_shared<Transform>(std::move(context), handle), 4, 3);
}

void SrgbConversion::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const {
    const auto run = [&](std::size_t first, std::size_t count) {
        transform_->run(in + first * in_bytes_, out + first * out_bytes_, count);
    };
    if (pixels <= kChunkPixels) {
        run(0, pixels);
        return;
    }
    // Chunks are disjoint in both buffers only when a pixel keeps its size
    // (or the buffers differ), which callers keep to.
    const std::size_t chunks = (pixels + kChunkPixels - 1) / kChunkPixels;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t c = range.begin(); c != range.end(); ++c) {
            const std::size_t first = c * kChunkPixels;
            run(first, std::min(kChunkPixels, pixels - first));
        }
    });
}

void convert_to_srgb(DecodedImage& image, const SourceColour& colour) {
    if (!colour.declared() || image.pixel_count() == 0) return;
    const auto conversion = SrgbConversion::prepare(colour, image.layout);
    if (conversion) convert_in_place(*conversion, image);
}

void convert_in_place(const SrgbConversion& conversion, DecodedImage& image) {
    const std::size_t pixel_bytes = std::size_t{channel_count(image.layout)} * bytes_per_sample(image.layout);
    if (pixel_bytes != conversion.in_pixel_bytes() || pixel_bytes != conversion.out_pixel_bytes()) return;
    auto* pixels = static_cast<std::uint8_t*>(
        std::visit([](auto& samples) { return static_cast<void*>(samples.data()); }, image.samples));
    conversion.convert(pixels, pixels, image.pixel_count());
    image.converted_to_srgb = true;
}

}  // namespace quorvex::converter::colour
