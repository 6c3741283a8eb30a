#include "platform/FreedMemory.h"

// Any C library header defines __GLIBC__ where glibc is the library; without one, the test below
// would quietly compile the trim away.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QNT_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QNT_SANITIZER_ALLOCATOR 1
#endif

namespace qnt::FreedMemory {

void giveBack() {
#if defined(__GLIBC__)
    // The allocator keeps freed blocks in its arenas (one per thread that allocated, and a scan
    // allocates from many); only a trim unmaps the free pages inside them.
    (void)::malloc_trim(0);
#endif
}

bool canGiveBack() {
#if defined(__GLIBC__) && !defined(QNT_SANITIZER_ALLOCATOR)
    return true;
#else
    return false;
#endif
}

} // namespace qnt::FreedMemory
