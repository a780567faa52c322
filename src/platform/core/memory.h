// Memory the program freed, given back to the system.
#pragma once

namespace platform {

// After a large body of data is freed (a big drawing or points book closed): the heap's free
// pages, also those between blocks still in use, are given back to the system, which the
// allocator otherwise keeps for later allocations (a million points closed left over a
// gigabyte resident). Nothing in use moves; costs a walk of the heap.
void GiveBackFreedMemory();

} // namespace platform
