// How many processors the process may run on.
#pragma once

namespace platform {

// The processors this process may run on (its affinity mask), at least 1.
int UsableProcessors();

} // namespace platform
