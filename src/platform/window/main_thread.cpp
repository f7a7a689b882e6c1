/*
 * Queues a task as a one-shot GLib idle source: the boxed task runs once on the main loop, and the
 * destroy notify frees it.
 */
#include "platform/window/main_thread.hpp"

#include <glib.h>

namespace quorvex::window {

void post_to_main(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quorvex::window
