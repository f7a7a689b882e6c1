#pragma once
// Runs one piece of start-up work on its own thread with an 8 MiB stack and
// waits for it (building the context needs more stack than some defaults).

#include <cstddef>
#include <functional>

#include "common/error.hpp"

namespace quorvex::desktop {

inline constexpr std::size_t kStartupThreadStack = 8u * 1024u * 1024u;

// Fails only when the thread cannot be created.
Status run_on_startup_thread(const std::function<void()>& work, std::size_t stack_size = kStartupThreadStack);

}  // namespace quorvex::desktop
