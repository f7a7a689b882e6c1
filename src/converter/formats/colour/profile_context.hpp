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

// Room for what reading a profile of `profile_bytes` and converting through
// it needs: its tables at a few times their size in the file, and the
// transforms' own tables.
std::size_t profile_memory_budget(std::size_t profile_bytes);

// A context whose allocations together stay within `budget` bytes; it
// outlives every profile and transform made in it. Null when lcms2 cannot
// make one.
ProfileContext bounded_profile_context(std::size_t budget);

}  // namespace quorvex::converter::colour
