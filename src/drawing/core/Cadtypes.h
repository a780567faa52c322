// The CAD server's exception class and the process-wide state its automation object and its
// window share: the client's callback slots, its version, the formula typing settings and the
// group names the engine reserves for its own kinds.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace drawing {

// Raised by the CAD window with a message meant for the user; the automation object turns it
// into a failed status.
class EPlotraException : public std::runtime_error
{
public:
    explicit EPlotraException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The nine raw client callback slots. "window" is the 64-bit handle of the CAD window's parent
// (0 for a top-level window); points are world coordinates. An empty slot is skipped.
struct TClientCallbacks {
    // 1: the mouse enters the drawing surface.
    std::function<void(int64_t window)> OnClientMouseEnter;
    // 2: a button press, after snapping: cursor, cursor before snapping, button (0 left, 1 right,
    // 2 middle), shift (1 Shift, 2 Ctrl, 4 Alt), snap result.
    std::function<void(int64_t window, double x, double y, double z, double rawX, double rawY, double rawZ,
                       int32_t button, int32_t shift, int32_t snapResult)>
        OnClientMouseDown;
    // 3: the mouse moves while no point input runs.
    std::function<void(int64_t window, double x, double y, double z, int32_t shift)> OnClientMouseMove;
    // 4: a button is released while no point input runs.
    std::function<void(int64_t window, double x, double y, double z, int32_t button, int32_t shift)> OnClientMouseUp;
    // 5: the mouse leaves the drawing surface.
    std::function<void(int64_t window)> OnClientMouseLeave;
    // 6: the view changed: 1 panned, 2 scale refitted, 3 new view direction.
    std::function<void(int32_t code)> OnClientViewChanged;
    // 7: points ready in the point buffer (4 a rotated rectangle, 3 a three-point plane).
    std::function<void(int64_t window, int32_t count)> OnClientPointsReady;
    // 8: 0 a command or input was aborted, 100 a DXF block was inserted.
    std::function<void(int32_t code)> OnClientNotify;
    // 9: 200 a parametric structure was generated.
    std::function<void(int32_t code)> OnClientStructureDone;

    // Slot 1..9 empty? Any other number answers true.
    bool IsEmpty(int slot) const;
    // Empties slot 1..9; any other number does nothing.
    void ClearSlot(int slot);
    void ClearAll();
};

// The process-wide slots, all empty at load.
TClientCallbacks &ClientCallbacks();

// Calls slot 6 when a client has set it.
void NotifyClientViewChanged(int32_t code);

// The client's version number (22 at load).
int32_t &ClientVersion();
// The line break typed between measurement formulas (empty at load).
QString &FormulaLineBreak();
// Sets the line break from a client's text, keeping a buffer of its own.
void SetFormulaLineBreak(const QString &lineBreak);
// Whether typed measurement formulas are framed by the characters 1 and 2 (off at load).
bool &FormulaFraming();

// "POLILINEA", "CAMPITURA", "CURVA:", "POLIGONO", "HATCHVETTORIALE", "SUPERFICIE ROTAZIONE",
// "RETICOLO", "PLOTRAENT=@@CERCHIO3D", in this order.
const std::array<QString, 8> &ReservedGroupNames();
// The position (0..7) of the reserved name a group name stands for once trimmed and
// upper-cased; -1 for an ordinary group.
int ReservedGroupNameIndex(const QString &groupName);

// What the library's unload does to the shared state: slots emptied, line break released,
// version and framing back to their load values.
void ResetSharedCadState();

} // namespace drawing
