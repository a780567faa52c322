// The register of parents' names bound to the main window's subsystems.
#pragma once

namespace shell {

class Tmainform;

// Every subsystem's entries in the register; the sections that name an axis through the main
// window's sections book where it is bound. Called again by a main window made anew.
void BindParentNames(Tmainform &w);

} // namespace shell
