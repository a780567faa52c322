// What the survey's parents' names key in their files (contours, traverses, stations, offsets'
// base lines), in the register of parents' names.
#pragma once

namespace survey {

// Adds the survey's entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideSurveyNames();

} // namespace survey
