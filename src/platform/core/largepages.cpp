// Large pages through madvise(MADV_HUGEPAGE).
#include "platform/core/largepages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void AdviseLargePages(void *block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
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

} // namespace platform
