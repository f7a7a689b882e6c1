#pragma once
// Running out of memory is one more way for a conversion to fail. The
// engine's entry points (reading an input, converting) catch std::bad_alloc,
// wherever in the work it was thrown, once the unwinding has freed what the
// work held, and answer this error instead.

#include "common/error.hpp"

namespace quorvex::converter {

inline constexpr const char* kNotEnoughMemory = "Not enough memory to convert this image";

inline std::unexpected<Error> not_enough_memory() { return fail(kNotEnoughMemory); }

}  // namespace quorvex::converter
