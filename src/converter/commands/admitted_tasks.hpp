#pragma once
// Many conversions of one run on the shared oneTBB pool, each started only
// once the AVIF budget has room for it.

#include <cstdint>
#include <functional>
#include <span>

#include "converter/formats/encode/avif_admission.hpp"

namespace quorvex::converter {

// Runs `work(i)` once for every index `i` of `order`, on the pool, starting
// them in that order; an item with pixels[i] > 0 starts only once
// `admission` has let those pixels in, and holds them until its work ends.
// Pool tasks are launched only for admitted items, and the task whose end
// makes room launches the items let in, so no pool thread ever waits for
// the budget; the calling thread waits for the whole run (and runs tasks
// while it does). `work` must not throw.
void run_admitted(encoders::PixelAdmission& admission, std::span<const std::size_t> order,
                  std::span<const std::uint64_t> pixels, const std::function<void(std::size_t)>& work);

}  // namespace quorvex::converter
