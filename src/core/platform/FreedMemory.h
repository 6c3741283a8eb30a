#pragma once

namespace qnt::FreedMemory {

// Holds the allocator's thresholds fixed and low, so that what any thread's heap frees can go
// back to the system. glibc otherwise raises them whenever a large mapped block is freed
// (a window's image buffer, several MB): a thread's heap then keeps up to twice that much free at
// its top, where no trim reaches, and a scan builds its tree in one such heap per worker thread,
// so each dropped scan leaves more behind. Small freed blocks merge with their neighbours at once,
// so that a freed tree reaches the top of its heap while it is freed, where the heap gives it back.
// Call once, first thing in the program. Does nothing where the allocator cannot do it.
void holdThresholds();

// Hands the free memory the allocator keeps for later back to the system, so that dropping a
// large structure (a scanned tree and what was built from it) shows in the process's resident
// size. Call it once the structure is really gone. Any thread; does nothing where the allocator
// cannot do it.
void giveBack();

} // namespace qnt::FreedMemory
