#include "platform/FreedMemory.h"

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
