#include "platform/FreedMemory.h"

// Any C library header defines __GLIBC__ where glibc is the library; without one, the test below
// would quietly compile the trim away.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qnt::FreedMemory {

void giveBack() {
#if defined(__GLIBC__)
    // The allocator keeps freed blocks in its arenas (one per thread that allocated, and a scan
    // allocates from many); only a trim unmaps the free pages inside them.
    (void)::malloc_trim(0);
#endif
}

} // namespace qnt::FreedMemory
