// Large pages for large blocks that are about to be written in full.
#pragma once

#include <cstddef>
#include <new>

namespace platform {

// Asks that the whole 2 MiB stretches of a block be backed by large pages where the system
// offers them (transparent huge pages), so that writing the block first costs one page fault
// per 2 MiB instead of one per 4 KiB. Blocks under 4 MiB, and systems without the advice, are
// left as they are; the block's contents and lifetime are not touched.
void AdviseLargePages(void *block, std::size_t bytes);

// A block of `bytes` for a large array. From 2 MiB up it is mapped on a 2 MiB boundary and
// advised for large pages (a system that refuses the advice still gives the memory); smaller
// ones come from operator new. Throws std::bad_alloc when there is no memory. The block goes
// back through FreeLargeBlock with the same size.
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes) noexcept;

// An allocator for containers that grow large (a drawing's slot table).
template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargePageAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace platform
