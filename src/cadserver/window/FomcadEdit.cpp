// Editing commands: erase, split at intersections, explode, move, rotate, offset, ortho axis,
// scale, mirror, copy, trim, extend, fillet, chamfer and stretch. Option lines keep their values
// in the engine and propose them the next time.
#include "cadserver/window/Fomcad.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <QApplication>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Used to convert between radians, in which CommandAngle is stored, and the unit the user types,
// in which half a turn equals the engine's HalfTurn.
constexpr double kPi = 3.14159265358979323846;
// The smallest scale factor taken: below it the selection collapses onto its base point.
constexpr double kSmallestFactor = 1e-10;

QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

} // namespace

// Counterpart of startDrawStep for commands that edit. It does not reset the input, because its
// callers must do that before they check the selection or ask for a value. Actions of the caller's
// own have to be assigned after it, since it sets m_pointAction and RepeatAction itself.
void TFormcad::startEditStep(const QStringList &prompts, uint16_t kind, int maxPoints, bool snap, TEngineStep step,
                             const TAction &repeat)
{
    for (const QString &p : prompts)
        PushPrompt(p);
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(kind, maxPoints);
    // Set after StartInput so that the caller's choice is what counts. Commands that pick objects,
    // such as trim and fillet, pass false; those that need exact points pass true.
    m_snapActive = snap ? 1 : 0;
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
    RepeatAction = repeat;
}

// For commands that need a selection but no points: the work runs at once, inside its own undo
// level. The self action serves twice, to run the command again after the user has selected
// something and to repeat it later.
void TFormcad::runOnSelection(const QString &title, const TAction &self, const TAction &work)
{
    ResetInput();
    PrintCommandLine(title);
    if (!RequireSelection(self))
        return;
    m_snapActive = 1;
    // Opened after the selection check and before the work, so the whole change is undone in one
    // go and a missing selection leaves no empty level.
    NewUndoLevel();
    RepeatAction = self;
    work();
    // The default key handling is put back after the work, so the next key starts from the normal
    // state.
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    PrintCommandPrompt();
    updateSurface(QRect());
}

void TFormcad::CommandMove()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:MOVE"));
    // With nothing selected the user selects first; Enter then runs the command again.
    if (!RequireSelection([this] { CommandMove(); }))
        return;
    NewUndoLevel();
    PushPrompt(TranslateText(QStringLiteral("Punto base")) + QStringLiteral(" : "));
    PushPrompt(TranslateText(QStringLiteral("Secondo punto")) + QStringLiteral(" : "));
    StartInput(rbLine | rbCrossHair, 2);
    m_snapActive = 1;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->MoveSelectionByVector(a, b, n); };
    // The selection is kept while the two points are taken, because MoveSelectionByVector acts on
    // it, and is released when the step ends.
    m_endAction = [this] { m_engine->ClearSelection(); };
    RepeatAction = [this] { CommandMove(); };
}

void TFormcad::CommandErase()
{
    runOnSelection(QStringLiteral("Command:ERASE"), [this] { CommandErase(); },
                   [this] { m_engine->DeleteEntities(m_engine->Selection, false); });
}

void TFormcad::CommandTrimAll()
{
    // The extents are read before the break and shown again after it, so the view covers the same
    // area whatever the splitting did to it.
    runOnSelection(QStringLiteral("Command:TRIMALL"), [this] { CommandTrimAll(); }, [this] {
        // Lets pending repaints through before the long work, but holds back clicks and keys,
        // which could otherwise start another command in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on leaving the block by any path, an exception included, so the wait
        // cursor cannot stay behind.
        struct TRestore {
            ~TRestore() { QApplication::restoreOverrideCursor(); }
        } restore;
        TRpoint low, high;
        m_engine->GetWorldMin(low);
        m_engine->GetWorldMax(high);
        m_engine->BreakAllAtIntersections();
        m_engine->ZoomWindow(low, high, 2);
    });
}

void TFormcad::CommandExplode()
{
    runOnSelection(QStringLiteral("Command:EXPLODE"), [this] { CommandExplode(); },
                   [this] { m_engine->ExplodeSelection(true); });
}

// --- rotate --------------------------------------------------------------------------------------

void TFormcad::CommandRotate()
{
    ResetInput();
    // Turns the stored radians back into the user's unit. An angle typed as 90 with a HalfTurn of
    // 180 is proposed as 100 once HalfTurn is set to 200, because the stored angle is the same.
    const QString proposed = foundation::FloatToTextN(3, m_engine->CommandAngle * m_engine->HalfTurn / kPi);
    PrintCommandLine(QStringLiteral("Command :ROTATE"));
    if (!RequireSelection([this] { CommandRotate(); }))
        return;
    // The angle typed turns about a pole; D and S ask the other ways.
    TOptionLine line;
    line.text = QStringLiteral("<A-") + TranslateText(QStringLiteral("angolo")) + QStringLiteral("> / D- ") +
                TranslateText(QStringLiteral("direzioni")) + QStringLiteral(" / S- ") +
                TranslateText(QStringLiteral("spazio")) + QStringLiteral("/ :") + proposed;
    line.options = {{QStringLiteral("D"), [this] { RotateByDirections(); }}, {QStringLiteral("S"), [this] { askRotationAxisAngle(); }}};
    // Gets the text when it is not one of the option letters. False refuses it and leaves the
    // question open.
    line.value = [this](const QString &text) {
        double v = 0;
        if (!ReadCommandNumber(text, v))
            return false;
        // Stored in radians: with a HalfTurn of 180, a typed 90 gives 90 * pi / 180, about 1.5708.
        // The rotation steps read it from the engine, so it must be set before RotateByPole
        // starts.
        m_engine->CommandAngle = v * kPi / m_engine->HalfTurn;
        RotateByPole();
        return true;
    };
    askOption(line);
    m_inputActive = 1;
    RepeatAction = [this] { CommandRotate(); };
}

// The angle about a space axis, then the axis by two points.
void TFormcad::askRotationAxisAngle()
{
    // Keeps D and S available while the angle is asked, so the user can still change the way of
    // rotating. A typed number is converted as in CommandRotate but leads to the axis step instead
    // of the pole.
    TOptionLine line;
    line.text = prompt("Angolo attorno asse", " :");
    line.options = {{QStringLiteral("D"), [this] { RotateByDirections(); }}, {QStringLiteral("S"), [this] { askRotationAxisAngle(); }}};
    line.value = [this](const QString &text) {
        double v = 0;
        if (!ReadCommandNumber(text, v))
            return false;
        m_engine->CommandAngle = v * kPi / m_engine->HalfTurn;
        RotateAboutAxis();
        return true;
    };
    askOption(line);
}

// One point is enough, since the angle is already in the engine. ResetInput closes the option line
// this was started from, and repeating returns to that line.
void TFormcad::RotateByPole()
{
    ResetInput();
    startEditStep({prompt("Polo rotazione", " : ")}, rbNone, 1, true, &Tcadeng::RotateByPoleStep,
                  [this] { CommandRotate(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

void TFormcad::RotateAboutAxis()
{
    ResetInput();
    startEditStep({prompt("Primo punto asse di rotazione", " :"), prompt("Secondo punto asse di rotazione", " :")},
                  rbLine | rbCrossHair, 2, true, &Tcadeng::RotateAboutAxisStep, [this] { CommandRotate(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// Needs no typed angle: the pole and one point on each direction define it, so CommandAngle is not
// set here.
void TFormcad::RotateByDirections()
{
    ResetInput();
    startEditStep({prompt("Polo rotazione", " : "), prompt("Estremo semiretta", " :"),
                   prompt("Estremo semiretta ruotata", " :")},
                  rbLine | rbCrossHair, 3, true, &Tcadeng::RotateByDirectionsStep, [this] { CommandRotate(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// --- offset and ortho axis -----------------------------------------------------------------------

void TFormcad::CommandOffset()
{
    // No selection is asked for, because the object is picked in the step that follows. The
    // distance comes first, as that step copies as soon as it has an object and a side.
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command :OFFSET"));
    // A copy at no distance, or at a negative one (on the side away from the pick), is refused.
    askValue(prompt("Sfalsamento", " :"), [this](double v) {
        if (!(v > 0))
            return false;
        // Both fields take the distance. CommandOffset is also what CommandScale proposes as its
        // factor, so after an offset of 50 the scale command offers 50.
        m_engine->CommandOffset = v;
        m_engine->OffsetDistance = v;
        CommandCopyToSide();
        return true;
    });
    m_inputActive = 1;
    RepeatAction = [this] { CommandOffset(); };
}

// Opens a single undo level before the first pair, so all the copies made until the command ends
// belong to it. Repeating goes to CommandOffset, which asks for the distance again.
void TFormcad::CommandCopyToSide()
{
    AbortCommand();
    PushPrompt(prompt("Oggetto da copiare", " :"));
    PushPrompt(prompt("Lato dove  copiare", " :"));
    NewUndoLevel();
    StartInput(rbNone, 2);
    m_snapActive = 0;
    // Picks go in pairs, object then side, until Esc.
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        // Restarting the count after the side is picked makes the next pick number 1 again, so the
        // sequence runs 1, 2, 1, 2 and the limit of two points does not end the step. The engine
        // still receives 2, because n is a copy.
        if (n > 1)
            m_pointCount = 0;
        m_engine->ParallelCopy(a, b, n);
    };
    RepeatAction = [this] { CommandOffset(); };
}

// Sets a drawing aid and not an entity: no selection is checked and no undo level is opened here.
void TFormcad::CommandOrthoAxis()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :Asse snap ORTO "));
    PushPrompt(prompt("Da punto", " :"));
    PushPrompt(prompt("A punto", " :"));
    StartInput(rbLine | rbCrossHair, 2);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->SetOrthoAxisStep(a, b, n); };
    RepeatAction = [this] { CommandOrthoAxis(); };
}

// --- scale, mirror, copy -----------------------------------------------------------------------------

void TFormcad::CommandScale()
{
    ResetInput();
    // Proposes the last value in CommandOffset, a field shared with the offset command.
    const QString proposed = foundation::FloatToTextN(3, m_engine->CommandOffset);
    PrintCommandLine(QStringLiteral("Command :SCALE"));
    if (!RequireSelection([this] { CommandScale(); }))
        return;
    TOptionLine line;
    line.text = QStringLiteral("< F-") + TranslateText(QStringLiteral("fattore")) + QStringLiteral("> / B- ") +
                TranslateText(QStringLiteral("base misura")) + QStringLiteral(" / :") + proposed;
    line.options = {{QStringLiteral("B"), [this] { ScaleByMeasure(); }}};
    line.value = [this](const QString &text) {
        double v = 0;
        // A factor of 0 would shrink the selection to its base point: no scaling.
        if (!ReadCommandNumber(text, v) || !(std::fabs(v) >= kSmallestFactor))
            return false;
        // Written to OffsetDistance too, which the fillet, chamfer and ellipse commands propose.
        // As the factor may be negative, those commands have to check what they find there.
        m_engine->CommandOffset = v;
        m_engine->OffsetDistance = v;
        ScaleByFactor();
        return true;
    };
    askOption(line);
    m_inputActive = 1;
    RepeatAction = [this] { CommandScale(); };
}

// The factor waits in the engine, so the step asks for the base point and nothing else.
void TFormcad::ScaleByFactor()
{
    ResetInput();
    startEditStep({prompt("Punto base", " : ")}, rbNone | rbCrossHair, 1, true, &Tcadeng::ScaleStep,
                  [this] { CommandScale(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// The two points are the mirror axis, taken with snapping on so it can be laid exactly on existing
// points.
void TFormcad::CommandMirror()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:MIRROR"));
    if (!RequireSelection([this] { CommandMirror(); }))
        return;
    startEditStep({prompt("Primo punto asse di simmetria", " : "), prompt("Secondo punto asse di simmetria", "  : ")},
                  rbLine | rbCrossHair, 2, true, &Tcadeng::MirrorStep, [this] { CommandMirror(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// After the base point, each further point places another copy, up to the limit of the step. All
// of them share one undo level.
void TFormcad::CommandCopy()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:COPY"));
    if (!RequireSelection([this] { CommandCopy(); }))
        return;
    startEditStep({prompt("Punto base", " : "), prompt("Secondo punto spostamento", "  : "),
                   prompt("Altra copia  punto spostamento", "  : ")},
                  rbLine | rbCrossHair, 10000, true, &Tcadeng::CopyStep, [this] { CommandCopy(); });
    // Cleared when the command ends and not after a copy, as the next copy needs the same
    // selection.
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// --- trim, extend, fillet, chamfer, stretch -------------------------------------------------------

void TFormcad::CommandTrim()
{
    // Starts without a selection: the first pick gives the cutting object and the later ones the
    // objects to cut. The high point limit lets the user go on trimming until the command is
    // ended.
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:TRIM"));
    startEditStep({prompt("Maschera di taglio", " :"), prompt("Oggetto da tagliare", " :")}, rbNone, 100000, false,
                  &Tcadeng::TrimStep, [this] { CommandTrim(); });
    m_endAction = [this] { m_engine->ClearSelection(); };
}

void TFormcad::CommandExtend()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:EXTEND"));
    startEditStep({prompt("Maschera di estensione", " :"), prompt("Oggetto da estendere", " :")}, rbNone, 100000, false,
                  &Tcadeng::ExtendStep, [this] { CommandExtend(); });
    // Cleared at the end as in CommandTrim, so nothing stays selected when the command is left.
    m_endAction = [this] { m_engine->ClearSelection(); };
}

// Asks for the radius first and keeps it in the engine, where FilletStep finds it; the step itself
// receives just the two picks.
void TFormcad::CommandFillet()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Comando :FILLET"));
    // Radius 0 joins the two lines at their corner; a negative radius is none.
    askValue(prompt("Raggio", " :") + foundation::FloatToTextN(3, m_engine->OffsetDistance), [this](double v) {
        if (!(v >= 0))
            return false;
        m_engine->OffsetDistance = v;
        FilletSegments();
        return true;
    });
    m_inputActive = 1;
    RepeatAction = [this] { CommandFillet(); };
}

void TFormcad::FilletSegments()
{
    ResetInput();
    // Holds the radius at 0 or more on entry. Coming from CommandFillet it changes nothing, as
    // negative values were refused there.
    m_engine->OffsetDistance = std::max(m_engine->OffsetDistance, 0.0);
    startEditStep({prompt("Primo segmento da raccordare", " :"), prompt("Secondo segmento da raccordare", " :")}, rbNone,
                  2, false, &Tcadeng::FilletStep, [this] { CommandFillet(); });
}

// P goes straight to the picks with the distances the engine already holds, while D asks for both
// distances first and then goes on to the same picks.
void TFormcad::CommandChamfer()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :CHAMFER"));
    TOptionLine line;
    line.text = QStringLiteral("D- ") + TranslateText(QStringLiteral("distanza")) + QStringLiteral(" / P- ") +
                TranslateText(QStringLiteral("prima linea")) + QStringLiteral(" :");
    line.options = {{QStringLiteral("P"), [this] { ChamferSegments(); }}, {QStringLiteral("D"), [this] { askChamferDistances(); }}};
    // A point typed picks the first line.
    line.byDefault = [this] { ChamferSegments(); };
    line.defaultTakesPoint = true;
    askOption(line);
    m_inputActive = 1;
    RepeatAction = [this] { CommandChamfer(); };
}

// The two distances of the chamfer from the corner, each 0 or more.
void TFormcad::askChamferDistances()
{
    // The second question is asked from inside the first answer, so Dist1 is already stored when
    // Dist2 appears. Typing 5 and then 3 leaves 5 in OffsetDistance and 3 in OffsetDistance2, and
    // the picks begin.
    askValue(QStringLiteral("Dist1 :") + foundation::FloatToTextN(6, m_engine->OffsetDistance), [this](double v) {
        if (!(v >= 0))
            return false;
        m_engine->OffsetDistance = v;
        askValue(QStringLiteral("Dist2 :") + foundation::FloatToTextN(6, m_engine->OffsetDistance2), [this](double w) {
            if (!(w >= 0))
                return false;
            m_engine->OffsetDistance2 = w;
            ChamferSegments();
            return true;
        });
        return true;
    });
}

void TFormcad::ChamferSegments()
{
    ResetInput();
    Tcadeng &e = *m_engine;
    // Needed because option P arrives here without any question: after a scale by -2,
    // OffsetDistance holds -2 and becomes 0 here, so the chamfer does not start from a negative
    // distance.
    e.OffsetDistance = std::max(e.OffsetDistance, 0.0);
    e.OffsetDistance2 = std::max(e.OffsetDistance2, 0.0);
    startEditStep({prompt("Primo segmento da smussare", " :"), prompt("Secondo segmento da smussare", " :")}, rbNone, 2,
                  false, &Tcadeng::ChamferStep, [this] { CommandChamfer(); });
}

// Four points in two pairs: the corners of a window, then the base and new points of the
// displacement. Snapping starts off, as the corners need not lie on existing points.
void TFormcad::CommandStretch()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:STRETCH"));
    if (!RequireSelection([this] { CommandStretch(); }))
        return;
    startEditStep({prompt("Primo angolo finestra", " :"), prompt("Secondo angolo finestra", " :"),
                   prompt("Punto base", " :"), prompt("Nuovo punto", " :")},
                  rbRectangle, 4, false, &Tcadeng::StretchStep, [this] { CommandStretch(); });
    // Replaces the point action that startEditStep has just set, so it has to come after that
    // call. It still passes each point to StretchStep, but first changes the input mode for the
    // next point.
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        // The window is given: the base and new points snap, with a band from the base.
        if (n == 2) {
            // After the second corner the rectangle has done its work, and no band is drawn until
            // there is a base point to start it from. The line band comes with point 3.
            m_snapActive = 1;
            m_rubberKind = rbNone;
        } else if (n == 3) {
            m_rubberKind = rbLine;
        }
        m_engine->StretchStep(a, b, n);
    };
    m_endAction = [this] { m_engine->ClearSelection(); };
}

} // namespace kelvast
