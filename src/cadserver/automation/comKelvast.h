// The CAD server's automation object: one per client request, owning one CAD window.
#pragma once

#include "cadserver/api/IComKelvast.h"

namespace kelvast {

// A new object with one reference; what the class factory makes.
IComKelvast *CreateComKelvast();

} // namespace kelvast
