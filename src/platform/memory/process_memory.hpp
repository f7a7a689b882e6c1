#pragma once
// The memory policy of a process that converts images, set up in the
// process itself: the programs start once, keep their name, and hand their
// children the user's environment untouched.

#include <string>

namespace quorvex::platform {

// The first call of every main, before any thread starts. Large heap blocks
// (the AV1 encoder's frames, libjpeg's coefficient buffers: hundreds of
// megabytes for a large photo) come on transparent huge pages instead of
// being faulted in 4 KiB at a time, and freed memory stays with the heap for
// the next image of a run instead of being unmapped, faulted in and zeroed
// again per image.
void set_up_process_memory();

// Hands the heap's free memory back to the kernel; called when a run of
// conversions ends, so that an idle program does not hold what the run freed.
void release_free_memory();

// How the heap is served, for the tests and the benchmarks: the allocator
// and its huge-page setting ("jemalloc thp:always", "glibc").
std::string heap_description();

}  // namespace quorvex::platform
