/*
 * Calls glibc's malloc_trim with no padding kept; without glibc does nothing.
 */
#include "platform/core/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void GiveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace platform
