// The words a user reads for an exception that ends an operation.
#pragma once

#include <QString>
#include <exception>

namespace platform {

// True for the C++ library's own exceptions (out of memory, a size beyond a container's reach,
// an index error): their texts speak to a programmer, never to a user. A plain
// std::runtime_error carries a message meant for the user.
bool isLibraryException(const std::exception &e);

// The program's own exceptions carry their message; the library's are told as a lack of
// memory or as an unexpected error (in the program's language), their text kept for the log.
QString userMessageOf(const std::exception &e);

} // namespace platform
