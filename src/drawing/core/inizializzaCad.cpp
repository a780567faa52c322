// The CAD server's display settings, and what loading and unloading the library does.
#include "drawing/core/inizializzaCad.h"

#include "drawing/core/Cadtypes.h"
#include "drawing/core/cad_utility.h"

#include <QtGlobal>
#include <cfenv>
#include <exception>

namespace drawing {

namespace {

const QString kAmbiente = QStringLiteral("AMBIENTE");
const QString kPanel = QStringLiteral("PANN_DX_IMM");
QString g_loadedFileName;

} // namespace

TCadDisplaySettings &CadDisplaySettings()
{
    static TCadDisplaySettings settings;
    return settings;
}

void LoadCadDisplaySettings()
{
    Tconfigurazione ini;
    g_loadedFileName = ini.FileName();
    TCadDisplaySettings &s = CadDisplaySettings();
    s.cfg_file_ini = ini.ReadBool(kAmbiente, QStringLiteral("cfg_file_ini"), false);
    s.cfg_HintCoordinate = ini.ReadBool(kAmbiente, QStringLiteral("cfg_HintCoordinate"), false);
    s.cfg_VisualizzaAssi = ini.ReadBool(kAmbiente, QStringLiteral("cfg_VisualizzaAssi"), false);
    s.cfg_VisualizzaEntitaGuida = ini.ReadBool(kAmbiente, QStringLiteral("cfg_VisualizzaEntitaGuida"), true);
    s.cfg_ColoreSfondo = ini.ReadInteger(kAmbiente, QStringLiteral("cfg_ColoreSfondo"), 16777215);
    s.panelVisible = ini.ReadBool(kPanel, QStringLiteral("visibile"), false);
    s.panelFloat = ini.ReadBool(kPanel, QStringLiteral("float"), false);
    s.panelLeft = ini.ReadInteger(kPanel, QStringLiteral("left"), 50);
    s.panelTop = ini.ReadInteger(kPanel, QStringLiteral("top"), 50);
    s.panelWidth = ini.ReadInteger(kPanel, QStringLiteral("width"), 250);
    s.panelHeight = ini.ReadInteger(kPanel, QStringLiteral("height"), 800);
}

void SaveCadDisplaySettings()
{
    TCadDisplaySettings &s = CadDisplaySettings();
    s.cfg_file_ini = true;
    Tconfigurazione ini;
    if (!g_loadedFileName.isEmpty() && g_loadedFileName != ini.FileName())
        ini.SetFileName(g_loadedFileName);
    ini.WriteBool(kAmbiente, QStringLiteral("cfg_file_ini"), s.cfg_file_ini);
    ini.WriteBool(kAmbiente, QStringLiteral("cfg_HintCoordinate"), s.cfg_HintCoordinate);
    ini.WriteBool(kAmbiente, QStringLiteral("cfg_VisualizzaAssi"), s.cfg_VisualizzaAssi);
    ini.WriteBool(kAmbiente, QStringLiteral("cfg_VisualizzaEntitaGuida"), s.cfg_VisualizzaEntitaGuida);
    ini.WriteInteger(kAmbiente, QStringLiteral("cfg_ColoreSfondo"), s.cfg_ColoreSfondo);
    ini.WriteBool(kPanel, QStringLiteral("visibile"), s.panelVisible);
    ini.WriteBool(kPanel, QStringLiteral("float"), s.panelFloat);
    ini.WriteInteger(kPanel, QStringLiteral("left"), s.panelLeft);
    ini.WriteInteger(kPanel, QStringLiteral("top"), s.panelTop);
    ini.WriteInteger(kPanel, QStringLiteral("width"), s.panelWidth);
    ini.WriteInteger(kPanel, QStringLiteral("height"), s.panelHeight);
    ini.UpdateFile();
    g_loadedFileName.clear();
}

void MaskFloatingPointExceptions()
{
    // Nothing traps by default here; a host that enabled traps gets them masked for the server,
    // as the library always did, and rounding goes back to nearest.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void InitCadServerLibrary()
{
    // First: the shared state must exist before the caller's lifetime object is complete, so
    // that it ends after the library's end has used it (see DoneCadServerLibrary).
    ResetSharedCadState();
    MaskFloatingPointExceptions();
    LoadCadDisplaySettings();
}

void DoneCadServerLibrary()
{
    // Nobody is left to tell at unload: a settings file that cannot be written is logged.
    try {
        SaveCadDisplaySettings();
    } catch (const std::exception &e) {
        qWarning("Kelvast.ini: %s", e.what());
    }
    ResetSharedCadState();
}

} // namespace drawing
