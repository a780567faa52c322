// Large pages through madvise(MADV_HUGEPAGE).
#include "platform/core/largepages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

} // namespace

void AdviseLargePages(void *block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = kLargePage;
    if (!block || bytes < 2 * kLarge)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (start + bytes) & ~(kLarge - 1);
    if (last > first)
        (void)madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    (void)block;
    (void)bytes;
#endif
}

void *AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    const std::size_t size = mappedSize(bytes);
    if (size < bytes || size + kLargePage < size)
        throw std::bad_alloc();
    // One large page more than needed, so that the block can start on a 2 MiB boundary; the
    // stretches before and after go back at once.
    void *raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + kLargePage, tail = aligned + size;
    if (end > tail)
        munmap(reinterpret_cast<void *>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    (void)madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE); // advice only
#endif
    return reinterpret_cast<void *>(aligned);
}

void FreeLargeBlock(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kLargePage) {
        ::operator delete(block);
        return;
    }
    munmap(block, mappedSize(bytes));
}

} // namespace platform
