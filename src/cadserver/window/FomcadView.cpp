// View commands: zoom, pan, redraw, undo, wheel and orbit, hidden-line removal, and the point
// queries that dialogs and clients use to get points from the user.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/Frame_propieta_Entita.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/d_form_messaggi.h"
#include "drawing/core/NRPTraduci.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Runs the commands that change the view and the queries that collect points. startNestedView and
// PanDrag set the running command's prompts aside, start a nested input and feed its points or
// moves to the engine until EndNestedInput closes it. Zooms that need no points go through
// zoomAndResume, which acts at once and shows the prompt again. Point queries, orbit and undo do
// not nest: they reset or abort the running input first. Nested and plain steps share the same
// action members, which are therefore assigned after the call that starts the input.
QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

// The point the orbit turns the view about.
const TRpoint kOrbitCentre{0, 0, 0};

} // namespace

void TFormcad::CommandZoom()
{
    // The running command goes on after the zoom.
    PrintCommandLine(QStringLiteral("Command:ZOOM"));
    TOptionLine line;
    line.text = QStringLiteral("<W- ") + TranslateText(QStringLiteral("finestra")) + QStringLiteral("> / S- ") +
                TranslateText(QStringLiteral("scala")) + QStringLiteral(" / P- ") + TranslateText(QStringLiteral("precedente")) +
                QStringLiteral(" / A- ") + TranslateText(QStringLiteral("tutto")) + QStringLiteral(" : ");
    const TAction window = [this] { ZoomWindow(); }, extents = [this] { ZoomExtentsCommand(); };
    // Two letters lead to each of the main choices, W and F to the window, A and T to the extents,
    // though the text offers only W and A.
    line.options = {{QStringLiteral("W"), window},   {QStringLiteral("F"), window},
                    {QStringLiteral("A"), extents},  {QStringLiteral("T"), extents},
                    {QStringLiteral("P"), [this] { ZoomPreviousCommand(); }},
                    {QStringLiteral("S"), [this] { ZoomScaleCommand(); }}};
    // A point typed is the window's first corner.
    line.byDefault = window;
    line.defaultTakesPoint = true;
    // The zoom's own keys are gone once it is answered: the running command's come back.
    line.taking = [this] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // When no key action was saved the default handling is installed, so m_keyAction is not
        // left empty after the answer.
        m_keyAction = m_keyBeforeZoom ? m_keyBeforeZoom : TKeyAction([this](int &kk, int s) { DefaultKeyAction(kk, s); });
        m_keyBeforeZoom = nullptr;
    };
    // Saved before askOption puts the question, so that the taking step has the running command's
    // keys to put back.
    m_keyBeforeZoom = m_keyAction;
    askOption(line);
}

void TFormcad::startNestedView(const QString &title, const QStringList &prompts, uint16_t kind, TEngineStep step,
                               const TAction &repeat)
{
    // Only one nested step exists at a time. The old one is ended before the prompts are copied,
    // so that the copy holds those of the outer command.
    if (m_nestedInput)
        EndInputStep();
    // Read before the nested input starts, because it must tell whether a command was already
    // active. If one was, RepeatAction stays with that command; a view command started on its own
    // becomes the one to repeat.
    const bool running = m_inputActive;
    m_savedPrompts = m_prompts;
    m_prompts.clear();
    PrintCommandLine(title);
    m_prompts = prompts;
    StartNestedInput(kind, 2);
    m_snapActive = 0;
    if (!running)
        RepeatAction = repeat;
    // The step is a pointer to an engine method, so this frame serves both ZoomWindow and PanStep.
    // It is captured by value and outlives this call.
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
    m_endAction = [this] { EndNestedInput(); };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    m_refreshPanelAtEnd = 1;
}

void TFormcad::ZoomWindow()
{
    startNestedView(TranslateText(QStringLiteral("ZOOM FINESTRA")),
                    {prompt("Primo angolo finestra", " : "), prompt("Secondo angolo finestra", " : ")}, rbRectangle,
                    &Tcadeng::ZoomWindow, [this] { ZoomWindow(); });
}

void TFormcad::CommandPan()
{
    startNestedView(QStringLiteral("PAN"), {prompt("Punto base", " : "), prompt("Secondo punto", " : ")}, rbLine,
                    &Tcadeng::PanStep, [this] { CommandPan(); });
}

void TFormcad::PanDrag()
{
    if (m_nestedInput)
        EndInputStep();
    m_savedPrompts = m_prompts;
    m_prompts.clear();
    PrintCommandLine(QStringLiteral("PAN"));
    m_prompts = {prompt("Punto base", " : "), prompt("Secondo punto", " : ")};
    // Reference, cursor and pixel are copied before StartNestedInput and written back after it, so
    // the drag begins exactly where the mouse was when this was called.
    const TRpoint reference = m_savedReference, cursor = m_engine->CursorPoint;
    const QPoint pixel = m_cursorPixel;
    StartNestedInput(rbNone, 100000);
    m_savedReference = reference;
    m_engine->CursorPoint = cursor;
    m_cursorPixel = pixel;
    // The drag pans from where the button went down.
    m_engine->ReferencePoint = cursor;
    m_snapActive = 0;
    m_dragInput = 1;
    m_refreshPanelAtEnd = 1;
    // Points do nothing during a drag; each move goes to PanStep instead. The point limit is far
    // above the two of the other nested views, so it is not the count that ends the drag.
    m_pointAction = nullptr;
    m_moveAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->PanStep(a, b, n); };
    m_endAction = [this] { EndNestedInput(); };
}

void TFormcad::zoomAndResume(const QString &title, const std::function<void()> &zoom)
{
    // A nested step is closed first, so the zoom runs on behalf of the outer command. Prompt,
    // input display and property panel are refreshed after it because they have to match the new
    // view.
    if (m_nestedInput)
        EndNestedInput();
    PrintCommandLine(title);
    zoom();
    PrintCommandPrompt();
    RefreshInputDisplay();
    if (PropertyPanel())
        PropertyPanel()->UpdateRectangle();
    updateSurface(QRect());
}

void TFormcad::ZoomExtentsCommand()
{
    zoomAndResume(QStringLiteral("ZOOM ESTESO"), [this] { m_engine->ZoomExtents(); });
    RefreshAerialView();
}

void TFormcad::ZoomPreviousCommand()
{
    zoomAndResume(QStringLiteral("ZOOM PRECEDENTE"), [this] { m_engine->ZoomPrevious(); });
}

void TFormcad::ZoomInCommand()
{
    // A factor below 1 enlarges. The 0.5 here and the 2.0 of ZoomOutCommand are reciprocal.
    zoomAndResume(QStringLiteral("ZOOM INGRANDISCI"), [this] { m_engine->ZoomByFactor(0.5); });
}

void TFormcad::ZoomOutCommand()
{
    zoomAndResume(QStringLiteral("ZOOM RIMPICCIOLISCI"), [this] { m_engine->ZoomByFactor(2.0); });
}

void TFormcad::ZoomAtCursor(double factor)
{
    // Follows the same order as zoomAndResume but prints no title and no prompt, so turning the
    // wheel does not fill the command line.
    if (m_nestedInput)
        EndNestedInput();
    m_engine->ZoomAtPoint(m_engine->CursorPoint, factor);
    RefreshInputDisplay();
    if (PropertyPanel())
        PropertyPanel()->UpdateRectangle();
    updateSurface(QRect());
}

bool TFormcad::FormMouseWheel(int delta)
{
    // False means the wheel was not used: the mouse is outside, a drag is under way, or there was
    // no turn.
    if (!m_mouseInside || m_dragInput || delta == 0)
        return false;
    // Only the sign of delta counts, so 120 and 240 both apply 0.9 once.
    ZoomAtCursor(delta > 0 ? 0.9 : 1.1);
    return true;
}

void TFormcad::OrbitByMouse(int dx, int dy)
{
    ResetInput();
    // The step in degrees grows with the window through integer division: a width of 1440 gives 2,
    // and anything below 720 would give 0 and is raised to 1.
    const int step = std::max(1, Surface()->width() / 720);
    Tcadeng &e = *m_engine;
    // One call turns about one axis only, the one with the larger movement: dx 5 and dy 3 change
    // the azimuth alone. A tie goes to the elevation.
    if (std::abs(dx) > std::abs(dy)) {
        if (dx > 0)
            e.OrbitAzimuth += step;
        else if (dx < 0)
            e.OrbitAzimuth -= step;
    } else if (dy > 0) {
        e.OrbitElevation += step;
    } else if (dy < -step) {
        e.OrbitElevation -= step;
    }
    e.OrbitAzimuth %= 360;
    // Stopping at 89 degrees keeps the direction off the vertical, where the azimuth would no
    // longer make a difference. The azimuth simply wraps, and may be negative, since % keeps the
    // sign.
    e.OrbitElevation = std::clamp(e.OrbitElevation, -89, 89);
    TRpoint direction;
    Tcadeng::DirectionFromAngles(direction, e.OrbitElevation, e.OrbitAzimuth);
    e.SetViewFromDirection(direction, kOrbitCentre, false);
    updateSurface(QRect());
}

void TFormcad::startPointQuery(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                               const TAction &done)
{
    // Kept across the reset and the start of the input and put back at the end, so a query does
    // not replace the command the user can repeat.
    const TAction repeat = RepeatAction;
    ResetInput();
    PrintCommandLine(title);
    for (const QString &p : prompts)
        PushPrompt(p);
    // Zeroed before the input starts, so that points left by an earlier command are not counted
    // among the answers.
    m_engine->InputPointCount = 0;
    StartInput(kind, maxPoints);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->SetInputPoint(a, b, n); };
    m_endAction = done;
    RepeatAction = repeat;
}

void TFormcad::CommandGetBox(const TAction &done)
{
    startPointQuery(QStringLiteral("Command :GETBOX"), {prompt("Primo vertice", " :"), prompt("Secondo Vertice", " :")},
                    rbRectangle | rbCrossHair, 2, done);
}

void TFormcad::CommandGetPoint(const TAction &done)
{
    startPointQuery(QStringLiteral("Command :GETPOINT"), {prompt("Punto", " :")}, rbNone | rbCrossHair, 1, done);
}

void TFormcad::CommandGetPoints(const TAction &done)
{
    // Point 0 of the input buffer is not a point: the last slot bounds the count.
    startPointQuery(QStringLiteral("Command :GETPOINTS"), {prompt("Punto", " :")}, rbLine | rbCrossHair,
                    InputPointCapacity() - 1, done);
}

void TFormcad::CommandGetSegment(const TAction &done)
{
    startPointQuery(QStringLiteral("Command :GETSEGM"), {prompt("Da punto", " :"), prompt("A punto", " :")},
                    rbLine | rbCrossHair, 2, done);
}

void TFormcad::CommandRedraw()
{
    // Ends just the nested step; the outer command keeps its input and gets its prompt and display
    // back below.
    if (m_nestedInput)
        EndNestedInput();
    PrintCommandLine(QStringLiteral("RIDISEGNO"));
    m_engine->Redraw(true);
    PrintCommandPrompt();
    RefreshInputDisplay();
    updateSurface(QRect());
}

void TFormcad::CommandUndo()
{
    // Unlike a redraw, undo does not resume the running command but aborts it.
    AbortCommand();
    PrintCommandLine(QStringLiteral("ANNULLA COMANDO PRECEDENTE"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the message and the wait cursor appear before the undo blocks the window. User input is
    // left out, so no click or key can start another command in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_engine->Undo();
    QApplication::restoreOverrideCursor();
    PrintCommandPrompt();
    updateSurface(QRect());
}

bool TFormcad::RemoveHiddenLines(int32_t hiddenLayer)
{
    // There is one removal engine here: whatever engine a client selected, this one runs.
    // The progress window stays hidden; the engine writes its phases into it as it goes.
    TDialogoMessaggi progress;
    progress.setWindowTitle(TranslateText(QStringLiteral("Rimozione linee nascoste")));
    progress.SetInformation(QString());
    // The engine receives a pointer to this local sink, which reports to the local progress
    // window, so both must stay alive until the call returns.
    const TProgressSink sink = progress.Sink();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out, including an exception thrown by the
    // engine.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_engine->RemoveHiddenLines(hiddenLayer, &sink);
    // The redraw takes the band and the snap guide off the picture: the band comes back.
    m_engine->ZoomExtents();
    RefreshInputDisplay();
    updateSurface(QRect());
    return true;
}

} // namespace kelvast
