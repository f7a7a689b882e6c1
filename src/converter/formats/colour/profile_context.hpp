#pragma once
// The lcms2 context that profiles are read and transforms built in, with a
// bound on the memory they may hold. A profile's tables declare their own
// sizes: a few hundred bytes can ask lcms2 for half a gigabyte, which it
// allocates and zeroes before it finds the data missing. Past the bound an
// allocation fails, and lcms2 refuses the profile as an unreadable one.

#include <lcms2.h>

#include <cstddef>
#include <memory>

namespace quorvex::converter::colour {

struct ContextDeleter {
    void operator()(cmsContext context) const;
};
using ProfileContext = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// The longest profile read at all. Real ones, large CMYK LUT profiles
// included, stay well under it; a longer one is passed over as unreadable,
// and decoders check a profile's length before they copy its bytes.
inline constexpr std::size_t kLongestProfile = std::size_t{32} << 20;

inline bool readable_profile_length(std::size_t bytes) { return bytes > 0 && bytes <= kLongestProfile; }

// What one decode's profiles and transforms may hold together, whatever the
// profile's length: the profile's copy and its tables (a 14 MB CMYK LUT
// profile with one big table needs about 70 MB with the transform's own
// tables and the black point search), and no more.
inline constexpr std::size_t kProfileMemoryBudget = std::size_t{128} << 20;

// A context whose allocations together stay within `budget` bytes; it
// outlives every profile and transform made in it. Null when lcms2 cannot
// make one.
ProfileContext bounded_profile_context(std::size_t budget);

}  // namespace quorvex::converter::colour
