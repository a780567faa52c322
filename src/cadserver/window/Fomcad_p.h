// What the CAD window's own files share; nothing outside the window (and its tests) includes it.
#pragma once

#include "cadserver/window/Fomcad.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <span>

namespace kelvast {

// A colour of the engine's settings (0x00BBGGRR).
inline QColor colourOf(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A snap button and the bit it adds to the base flags.
struct TSnapButton {
    const char *name;
    uint32_t bit;
};
std::span<const TSnapButton> snapButtons();

// One row of the command line's word table: the words that start the command, the routine's
// name, and the routine itself once this build has it (without it the word is reported as not
// available).
struct TCommandWord {
    QStringList words;
    const char *routine;
    void (TFormcad::*run)() = nullptr;
};
// The rows in the order the dispatcher tests them.
const QList<TCommandWord> &commandTable();

} // namespace kelvast
