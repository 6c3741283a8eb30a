#include "platform/FreedMemory.h"

// Any C library header defines __GLIBC__ where glibc is the library; without one, the test below
// would quietly compile the trim away.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qnt::FreedMemory {

void holdThresholds() {
#if defined(__GLIBC__)
    // Setting either threshold turns glibc's raising of both off; both are set, as one raised before
    // this call would otherwise stay. Blocks from 128 KiB on (glibc's own starting value) are
    // mapped on their own and unmapped when freed. A heap gives back the free memory at its top
    // once that reaches 1 MiB. At glibc's 128 KiB, freeing a dropped tree turns into a trim of a
    // few pages after nearly every block: measured on a tree of 300,000 files, 65 ms against 8 ms
    // with the raised thresholds, and 15 ms at 1 MiB, for at most 1 MiB left in each heap.
    (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    (void)::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    // Without fast bins a freed block merges with its free neighbours at once. With them, the
    // small blocks of a tree's folders (a child list of one) stay apart from the nodes around
    // them until a trim merges the lot into the top of the heap of the scan's thread, which a trim
    // never gives back outside the main heap: a dropped chain of 100,000 folders, all built by one
    // thread, kept its 35 MB after Clear in most runs. Measured on /usr, a scan takes as long.
    (void)::mallopt(M_MXFAST, 0);
#endif
}

void giveBack() {
#if defined(__GLIBC__)
    // The allocator keeps freed blocks in its arenas (one per thread that allocated, and a scan
    // allocates from many); only a trim unmaps the free pages inside them.
    (void)::malloc_trim(0);
#endif
}

} // namespace qnt::FreedMemory
