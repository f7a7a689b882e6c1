#pragma once
// Heap settings for a process that converts images.

namespace quorvex::platform {

// Serves blocks up to 32 MiB from the heap's arenas instead of fresh
// mappings, and keeps freed arena memory for the next image instead of
// handing it back to the kernel at once. The codecs allocate their row,
// plane and coefficient buffers through malloc; by default the larger ones
// are mapped and unmapped per image and the arenas trimmed after every free,
// so every image of a batch faults its pages in again and has the kernel zero
// them (libjpeg then zeroes its coefficients once more), and the unmaps of
// concurrent threads stall one another. Kept, the pages are reused.
// Call once, before the first conversion.
void tune_heap_for_images();

// Hands the heap's free memory back to the kernel; called when a run of
// conversions ends, so that an idle program does not hold what the run freed.
void release_free_heap();

}  // namespace quorvex::platform
