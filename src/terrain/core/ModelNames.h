// What a 3D model's name keys, in the register of parents' names.
#pragma once

#include <QString>

namespace terrain {

// Adds the models' entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideModelNames();

// "VOLUME : <model>", the title of a model's volume listing in the project's archive.
QString ModelVolumeListingTitle(const QString &model);

} // namespace terrain
