// What a 3D model's name keys, in the register of parents' names.
#pragma once

namespace terrain {

// Adds the models' entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideModelNames();

} // namespace terrain
