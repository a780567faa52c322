// What an axis's name keys in the axes' own files, in the register of parents' names.
#pragma once

namespace alignment {

// Adds the axes' entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideAxisNames();

} // namespace alignment
