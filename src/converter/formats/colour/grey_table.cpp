/*
 * Maps grey levels from one profile to another through a lookup table with one entry per possible
 * sample value. build fills the table once by sending every level through an unoptimised float
 * lcms2 transform. keeps_levels then tells whether the table is close enough to identity. convert
 * pushes samples through the table and copies any alpha sample over unchanged. A table must come
 * from build before it is used, since a default one has no entries.
 */
#include "converter/formats/colour/grey_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorvex::converter::colour {

std::optional<GreyTable> GreyTable::build(cmsHPROFILE source, cmsHPROFILE target, bool wide) {
    // In floats and unoptimised: each stage evaluated as the profile states it.
    cmsHTRANSFORM exact = cmsCreateTransform(source, TYPE_GRAY_FLT, target, TYPE_GRAY_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION);
    // lcms2 could not join the two profiles, so no table is made.
    if (exact == nullptr) return std::nullopt;
    // top is 255 or 65535, so level 128 of 8-bit input is fed in as 128/255, about 0.502.
    const std::size_t count = wide ? 65536 : 256;
    const float top = static_cast<float>(count - 1);
    std::vector<float> in(count), out(count);
    for (std::size_t v = 0; v < count; ++v) in[v] = static_cast<float>(v) / top;
    cmsDoTransform(exact, in.data(), out.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(exact);

    GreyTable table;
    table.wide_ = wide;
    table.levels_.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        table.levels_[v] = static_cast<std::uint16_t>(std::lround(std::clamp(out[v], 0.0f, 1.0f) * top));
    return table;
}

bool GreyTable::keeps_levels() const {
    // 257 is one 8-bit step in 16-bit units (65535/255). A 16-bit level 1000 mapped to 1300 moves
    // 300 and fails the test.
    const long step = wide_ ? 257 : 1;
    for (std::size_t v = 0; v < levels_.size(); ++v)
        if (std::labs(static_cast<long>(levels_[v]) - static_cast<long>(v)) > step) return false;
    return true;
}

void GreyTable::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const {
    const std::uint16_t* levels = levels_.data();
    if (!wide_) {
        for (std::size_t i = 0; i < count; ++i, in += channels, out += channels) {
            out[0] = static_cast<std::uint8_t>(levels[in[0]]);
            if (channels == 2) out[1] = in[1];
        }
        return;
    }
    // 16-bit samples in native order; the buffers need not be aligned.
    for (std::size_t i = 0; i < count; ++i, in += 2 * channels, out += 2 * channels) {
        std::uint16_t sample = 0;
        // memcpy reads the sample without assuming alignment.
        std::memcpy(&sample, in, 2);
        sample = levels[sample];
        // memmove also works when in and out are the same buffer.
        if (channels == 2) std::memmove(out + 2, in + 2, 2);
        std::memcpy(out, &sample, 2);
    }
}

}  // namespace quorvex::converter::colour
