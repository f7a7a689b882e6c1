#pragma once
// Transparent huge pages for the heap's large blocks.

namespace quorvex::platform {

// The AV1 encoder and the JPEG decoder take their frames and coefficient
// buffers from malloc, hundreds of megabytes for a large photo, which the
// kernel maps one 4 KiB page at a time unless glibc asks for huge pages; it
// only does so when its `glibc.malloc.hugetlb` tunable is set at start-up.
// When it is not set, this starts the program again in place with it set
// (same arguments and descriptors) and does not return; when it is set, or
// the program cannot be started again, it returns and nothing changes. A
// value the user set, 0 included, is kept. Call first thing in main.
void restart_with_huge_page_heap(char** argv);

}  // namespace quorvex::platform
