// How the CAD server reports back to its client: character codes sent synchronously to the
// client's hidden receiver controls, texts typed into the main receiver, and nine callback
// slots holding routines of the client.
#pragma once

#include <cstdint>

namespace kelvast {

using THwnd = int64_t;

namespace CadEventChannel {

// Reserved codes (a client chooses its own input codes below 200).
inline constexpr int kWindowClosed = 250;        // to the main receiver: the user closed the CAD window
inline constexpr int kSelectionDone = 251;       // the selection started by ComandoSelezionaEntita ended
inline constexpr int kSectionExportDone = 252;   // section properties exported / section contour closed
inline constexpr int kInputDone = 253;           // a client point input ended normally
inline constexpr int kPointsExtracted = 254;     // the point extraction ended
inline constexpr int kDrawingReplaced = 255;     // the drawing was replaced from the CAD window's own command
inline constexpr int kStructureGenerated = 200;  // a parametric structure was generated

// Framing characters of a typed measurement formula.
inline constexpr int kFormulaStart = 1;
inline constexpr int kFormulaEnd = 2;

// Callback slots, 1 to 9. Points are world coordinates; button 0 left, 1 right, 2 middle;
// shift the sum of 1 Shift, 2 Ctrl, 4 Alt; window the CAD window's parent handle.
enum Slot : int32_t {
    OnClientMouseEnter = 1,
    OnClientMouseDown = 2,
    OnClientMouseMove = 3,
    OnClientMouseUp = 4,
    OnClientMouseLeave = 5,
    OnClientViewChanged = 6,
    OnClientPointsReady = 7,
    OnClientNotify = 8,
    OnClientStructureDone = 9,
};

// The routine each slot must hold (its address goes to SetOleOnMouseEvent).
using TMouseEnterProc = void (*)(THwnd window);
using TMouseDownProc = void (*)(THwnd window, double x, double y, double z, double rawX, double rawY, double rawZ, int32_t button,
                                int32_t shift, int32_t snapResult);
using TMouseMoveProc = void (*)(THwnd window, double x, double y, double z, int32_t shift);
using TMouseUpProc = void (*)(THwnd window, double x, double y, double z, int32_t button, int32_t shift);
using TMouseLeaveProc = void (*)(THwnd window);
using TViewChangedProc = void (*)(int32_t code);      // 1 panned, 2 refitted, 3 new view direction
using TPointsReadyProc = void (*)(THwnd window, int32_t count);
using TNotifyProc = void (*)(int32_t code);           // 0 aborted, 100 DXF block inserted
using TStructureDoneProc = void (*)(int32_t code);    // 200

} // namespace CadEventChannel
} // namespace kelvast
