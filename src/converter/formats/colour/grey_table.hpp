#pragma once
// Grey pixels through a declared curve, one table entry per level. lcms2's
// own grey transforms join the curves into a coarse table that is several
// levels off in the shadows (a linear level 1 comes out 6 where sRGB's
// curve gives 13); the table is filled once through lcms2's exact path.

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::converter::colour {

class GreyTable {
public:
    // For 8-bit (256 entries) or 16-bit samples (65536); nothing when lcms2
    // cannot join the two grey profiles.
    static std::optional<GreyTable> build(cmsHPROFILE source, cmsHPROFILE target, bool wide);

    // True when no level moves by more than one 8-bit step.
    bool keeps_levels() const;

    // `count` pixels of `channels` (1, or 2 with alpha left as it is).
    void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t count, unsigned channels) const;

    bool wide() const { return wide_; }

private:
    bool wide_ = false;
    std::vector<std::uint16_t> levels_;
};

}  // namespace quorvex::converter::colour
