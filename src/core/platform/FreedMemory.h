#pragma once

namespace qnt::FreedMemory {

// Hands the free memory the allocator keeps for later back to the system, so that dropping a
// large structure (a scanned tree and what was built from it) shows in the process's resident
// size. Call it once the structure is really gone. Any thread; does nothing where the allocator
// cannot do it.
void giveBack();

// Whether the allocator in use hands memory back at all: not where it is not glibc's, nor under
// a sanitizer, whose own allocator ignores the trim.
[[nodiscard]] bool canGiveBack();

} // namespace qnt::FreedMemory
