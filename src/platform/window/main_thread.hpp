#pragma once
// Hands work to the GTK main thread. Web view, window and reply objects may be
// touched only there; command tasks and worker threads come through here.

#include <functional>

namespace quorvex::window {

// Queues `task` to run on the main loop; callable from any thread, returns at once.
void post_to_main(std::function<void()> task);

}  // namespace quorvex::window
