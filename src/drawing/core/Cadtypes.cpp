// The CAD server's exception class and the process-wide state its automation object and its
// window share.
#include "drawing/core/Cadtypes.h"

namespace drawing {

bool TClientCallbacks::IsEmpty(int slot) const
{
    switch (slot) {
    case 1: return !OnClientMouseEnter;
    case 2: return !OnClientMouseDown;
    case 3: return !OnClientMouseMove;
    case 4: return !OnClientMouseUp;
    case 5: return !OnClientMouseLeave;
    case 6: return !OnClientViewChanged;
    case 7: return !OnClientPointsReady;
    case 8: return !OnClientNotify;
    case 9: return !OnClientStructureDone;
    default: return true;
    }
}

void TClientCallbacks::ClearSlot(int slot)
{
    switch (slot) {
    case 1: OnClientMouseEnter = nullptr; break;
    case 2: OnClientMouseDown = nullptr; break;
    case 3: OnClientMouseMove = nullptr; break;
    case 4: OnClientMouseUp = nullptr; break;
    case 5: OnClientMouseLeave = nullptr; break;
    case 6: OnClientViewChanged = nullptr; break;
    case 7: OnClientPointsReady = nullptr; break;
    case 8: OnClientNotify = nullptr; break;
    case 9: OnClientStructureDone = nullptr; break;
    default: break;
    }
}

void TClientCallbacks::ClearAll()
{
    for (int slot = 1; slot <= 9; ++slot)
        ClearSlot(slot);
}

TClientCallbacks &ClientCallbacks()
{
    static TClientCallbacks callbacks;
    return callbacks;
}

void NotifyClientViewChanged(int32_t code)
{
    // A copy: the client may clear or replace the slot from inside its own handler.
    const auto slot = ClientCallbacks().OnClientViewChanged;
    if (slot)
        slot(code);
}

int32_t &ClientVersion()
{
    static int32_t version = 22;
    return version;
}

QString &FormulaLineBreak()
{
    static QString lineBreak;
    return lineBreak;
}

bool &FormulaFraming()
{
    static bool framing = false;
    return framing;
}

const std::array<QString, 8> &ReservedGroupNames()
{
    static const std::array<QString, 8> names{
        QStringLiteral("POLILINEA"),       QStringLiteral("CAMPITURA"),
        QStringLiteral("CURVA:"),          QStringLiteral("POLIGONO"),
        QStringLiteral("HATCHVETTORIALE"), QStringLiteral("SUPERFICIE ROTAZIONE"),
        QStringLiteral("RETICOLO"),        QStringLiteral("PLOTRAENT=@@CERCHIO3D"),
    };
    return names;
}

int ReservedGroupNameIndex(const QString &groupName)
{
    const QString wanted = groupName.trimmed().toUpper();
    const auto &names = ReservedGroupNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == wanted)
            return i;
    return -1;
}

void ResetSharedCadState()
{
    ClientCallbacks().ClearAll();
    FormulaLineBreak().clear();
    FormulaFraming() = false;
    ClientVersion() = 22;
}

} // namespace drawing
