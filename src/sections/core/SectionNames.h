// What an axis's name keys among the sections' files, in the register of parents' names.
#pragma once

namespace sections {

// Adds the sections' entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideSectionNames();

} // namespace sections
