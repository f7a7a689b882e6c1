#pragma once
// Heap settings for a process that converts images.

namespace quorvex::platform {

// Serves blocks up to 32 MiB from the heap's arenas instead of fresh
// mappings. The codecs allocate their row and plane buffers through malloc,
// which by default maps the larger ones and unmaps them when freed: every
// image of a batch faults their pages in again, and the unmaps of concurrent
// threads stall one another. From the arenas the pages are reused.
// Call once, before the first conversion.
void tune_heap_for_images();

}  // namespace quorvex::platform
