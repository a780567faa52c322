// Large pages for large blocks that are about to be written in full.
#pragma once

#include <cstddef>

namespace platform {

// Asks that the whole 2 MiB stretches of a block be backed by large pages where the system
// offers them (transparent huge pages), so that writing the block first costs one page fault
// per 2 MiB instead of one per 4 KiB. Blocks under 4 MiB, and systems without the advice, are
// left as they are; the block's contents and lifetime are not touched.
void AdviseLargePages(void *block, std::size_t bytes);

} // namespace platform
