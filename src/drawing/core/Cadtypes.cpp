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

namespace {

// Everything the automation object and the window share is one object, created by its first use.
// The library's start resets it inside the constructor of the library's lifetime object, so it
// is complete before that object and, statics ending in reverse order, still exists when the
// library's end resets it again.
struct TSharedCadState {
    TClientCallbacks callbacks;
    int32_t version = 22;
    QString lineBreak;
    bool framing = false;
};

TSharedCadState &shared()
{
    static TSharedCadState state;
    return state;
}

} // namespace

TClientCallbacks &ClientCallbacks()
{
    return shared().callbacks;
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
    return shared().version;
}

QString &FormulaLineBreak()
{
    return shared().lineBreak;
}

void SetFormulaLineBreak(const QString &lineBreak)
{
    // A copy of the characters: the client's string may share a buffer the client frees.
    shared().lineBreak = QString(lineBreak.constData(), lineBreak.size());
}

bool &FormulaFraming()
{
    return shared().framing;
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
    TSharedCadState &state = shared();
    state.callbacks.ClearAll();
    state.lineBreak = QString();
    state.framing = false;
    state.version = 22;
}

} // namespace drawing
