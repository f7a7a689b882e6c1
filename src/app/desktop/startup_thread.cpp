/*
 * Runs the given work on a new POSIX thread whose stack size is set explicitly, then blocks until
 * that thread finishes, so the caller sees one synchronous call.
 */
#include "app/desktop/startup_thread.hpp"

#include <pthread.h>

namespace quorvex::desktop {

Status run_on_startup_thread(const std::function<void()>& work, std::size_t stack_size) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return fail("unable to create thread with 8MiB stack");
    // When the stack size is refused, no thread is made and the result is the same failure as a
    // failed init.
    const bool sized = pthread_attr_setstacksize(&attributes, stack_size) == 0;
    pthread_t thread;
    // The lambda captures nothing so it can serve as the C start routine; it gets the work by
    // address, which stays valid because the join below comes before returning.
    const int created = sized ? pthread_create(
                                    &thread, &attributes,
                                    [](void* arg) -> void* {
                                        (*static_cast<const std::function<void()>*>(arg))();
                                        return nullptr;
                                    },
                                    const_cast<std::function<void()>*>(&work))
                              : -1;
    // The thread is already created, so the attributes can be released before the join.
    pthread_attr_destroy(&attributes);
    if (created != 0) return fail("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace quorvex::desktop
