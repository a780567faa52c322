// The CAD server's display settings, read from its settings file when the library loads and
// written back when it unloads, and the rest of what loading and unloading the library does.
#pragma once

#include <QString>
#include <cstdint>

namespace drawing {

// Process-wide; the CAD window reads and changes them while it runs.
struct TCadDisplaySettings {
    bool cfg_file_ini = false;              // "AMBIENTE": written true at every unload
    bool cfg_HintCoordinate = false;        // cursor coordinates beside the cursor
    bool cfg_VisualizzaAssi = false;        // axes shown
    bool cfg_VisualizzaEntitaGuida = true;  // guide entities shown
    int32_t cfg_ColoreSfondo = 0xFFFFFF;    // background colour (white)
    bool panelVisible = false;              // "PANN_DX_IMM": "visibile"
    bool panelFloat = false;                // "float"
    int32_t panelLeft = 50;
    int32_t panelTop = 50;
    int32_t panelWidth = 250;
    int32_t panelHeight = 800;
};

TCadDisplaySettings &CadDisplaySettings();

// Reads every key with its default (a missing file or key gives the default) and remembers the
// settings file's name for the save.
void LoadCadDisplaySettings();
// Sets cfg_file_ini, writes the eleven keys to the file remembered at load (the current
// settings file when nothing was loaded) and forgets the name.
void SaveCadDisplaySettings();

// Floating-point exceptions are masked in the server: invalid operations give not-a-number and
// divisions by zero infinity, never a trap.
void MaskFloatingPointExceptions();

// What the server module does when it is loaded (floating point, display settings) and
// unloaded (display settings saved, shared client state released).
void InitCadServerLibrary();
void DoneCadServerLibrary();

} // namespace drawing
