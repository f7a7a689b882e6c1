// jemalloc's settings for the programs, read by jemalloc before the first
// allocation. Compiled into each program itself (not a static library, whose
// symbols the desktop program keeps private), so that jemalloc finds them.
//
// thp:always: jemalloc asks for transparent huge pages on every mapping it
// makes, as the kernel here only gives them where asked (madvise mode), so
// the AV1 encoder's frames and libjpeg's coefficient buffers are not faulted
// in 4 KiB at a time (bench/avif/README.md).
// metadata_thp:auto: its own bookkeeping on huge pages once it is large.

extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's.
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
