// The CAD server's automation object: one per client request, owning one CAD window.
#pragma once

#include "cadserver/api/IComKelvast.h"

namespace kelvast {

// A new object with one reference; what the class factory makes.
IComKelvast *CreateComKelvast();

// Process-wide settings of the library that every object shares.
struct TKelvastLibraryState {
    QString formulaLineBreak;   // typed after each measurement formula
    bool formulaFraming = false; // frame each typed formula with the characters 1 and 2
    int32_t clientVersion = 22;
};
TKelvastLibraryState &KelvastLibraryState();

} // namespace kelvast
