// Commands on picked or selected entities: polyline edit, divide, rectangular and polar arrays,
// hatch, copy properties and the layer of a picked entity. The array and hatch dialogs stay open
// while the user picks points in the drawing; each exists at most once and every abort releases
// it.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/Fomcad_p.h"
#include "cadserver/window/d_RiempimentiVett.h"
#include "cadserver/window/d_SERIE_P.h"
#include "cadserver/window/d_SERIE_R.h"
#include "drawing/core/NRPTraduci.h"

#include <QApplication>
#include <QDialog>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Only the word goes through translation; the separator is appended as it stands, so one
// translated text serves several endings, as "Oggetto da dividere" does with " :" and "  :" in
// DividePick.
QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

} // namespace

// Null while no such dialog exists: the pointer is set when the dialog opens and cleared by its
// OnRelease. The two getters below follow the same rule.
TDialogoSerieR *TFormcad::RectangularArrayDialog() const
{
    return m_rectangularArray;
}

TDialogoSerieP *TFormcad::PolarArrayDialog() const
{
    return m_polarArray;
}

TDialogoRiempVett *TFormcad::HatchDialog() const
{
    return m_hatchDialog;
}

// --- polyline edit -------------------------------------------------------------------------------

void TFormcad::CommandEditPolyline()
{
    // The abort comes before the setup, so the prompt, input mode and handlers set below belong to
    // the new command.
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:EDITPL"));
    PushPrompt(prompt("Seleziona la polilinea", " :"));
    StartInput(rbNone, 1);
    m_snapActive = 0;
    RepeatAction = [this] { CommandEditPolyline(); };
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { EditPolylinePick(a, b, n); };
}

// Called for the points of the pick step. When the selection is no polyline it returns with
// m_pointAction untouched, so the user can simply pick again.
void TFormcad::EditPolylinePick(const TRpoint &previous, const TRpoint &point, int n)
{
    m_engine->PickPolyline(previous, point, n);
    if (!m_engine->SelectionIsPolyline(m_engine->Selection))
        return;
    // The polyline is edited in the property panel.
    CommandProperties();
}

// --- divide --------------------------------------------------------------------------------------

void TFormcad::CommandDivide()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command :DIVIDE"));
    // A count that does not read, or that is not at least 1 once rounded, is asked again.
    askValue(prompt("Suddivisioni", " :") + QString::number(m_engine->DivideCount), [this](double v) {
        // Written as a negated "less than" so that NaN is refused too. The bound also keeps the
        // cast below in range: the largest accepted value rounds to at most 2147483647, which
        // still fits int32_t.
        if (!(std::fabs(v) < 2147483647.0))
            return false;
        // Under the default rounding mode halves go to the even neighbour: 0.5 becomes 0 and is
        // asked again, 0.6 becomes 1, 2.5 becomes 2.
        const auto count = static_cast<int32_t>(std::nearbyint(v));
        if (count < 1)
            return false;
        // DivideCount is also the value the next prompt offers, so it is stored only after both
        // checks have passed.
        m_engine->DivideCount = count;
        m_engine->DivideSteps = count;
        DividePick();
        return true;
    });
    // While this is set, the surface's mouse handlers keep presses, moves and releases from the
    // client callbacks.
    m_inputActive = 1;
    RepeatAction = [this] { CommandDivide(); };
}

// Second half of the command, entered from the accepted count. It ends the question, then opens
// one undo level for the picks that follow. RepeatAction names CommandDivide rather than this
// method, so a repeat asks for the count again.
void TFormcad::DividePick()
{
    AbortCommand();
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    PrintCommandLine(prompt("Oggetto da dividere", " :"));
    PushPrompt(prompt("Oggetto da dividere", "  :"));
    StartInput(rbNone, 1);
    // With snap off, snapCursor leaves the cursor point where the mouse is, so the object is
    // picked at the place clicked.
    m_snapActive = 0;
    RepeatAction = [this] { CommandDivide(); };
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->ExtractPointsStep(a, b, n); };
}

// --- arrays --------------------------------------------------------------------------------------

void TFormcad::CommandArray()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :ARRAY"));
    // The command hands itself over as the action to run for the selection; on false this run
    // stops before the R/P question is asked.
    if (!RequireSelection([this] { CommandArray(); }))
        return;
    // The question is answered: Enter on an empty line now repeats the command.
    const auto answered = [this](bool polar) {
        ResetInput();
        PrintCommandPrompt();
        RepeatAction = [this] { CommandArray(); };
        if (polar)
            OpenPolarArray();
        else
            OpenRectangularArray();
    };
    TOptionLine line;
    line.text = prompt("Rettangolare o Polare", " (R/P) :");
    // The options hold copies of the lambda, because they are used after CommandArray has returned
    // and its locals are gone.
    line.options = {{QStringLiteral("R"), [answered] { answered(false); }}, {QStringLiteral("P"), [answered] { answered(true); }}};
    // An answer left to the default opens the rectangular array, just as R does.
    line.byDefault = [answered] { answered(false); };
    askOption(line);
    m_inputActive = 1;
    RepeatAction = [this] { CommandArray(); };
}

namespace {

// Shows a tool dialog that is open already: one that was hidden for a point request the window
// then dropped (another command took over) comes back instead of staying out of reach.
void bringBack(QDialog *dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

// Opens the dialog or brings back the one already open. The hooks are how the dialog reaches the
// window: it asks for a segment or a box and receives an action to run when the points are in.
void TFormcad::OpenRectangularArray()
{
    if (m_rectangularArray) {
        bringBack(m_rectangularArray);
        return;
    }
    auto *dialog = new TDialogoSerieR(this);
    TToolDialog::THooks hooks;
    hooks.exit = [this] { AbortCommand(); };
    hooks.getSegment = [this](const TAction &done) { CommandGetSegment(done); };
    hooks.getBox = [this](const TAction &done) { CommandGetBox(done); };
    dialog->Init(*m_engine, hooks);
    // Without this the pointer would outlive the dialog, and the next call would try to show a
    // released one.
    dialog->OnRelease = [this] { m_rectangularArray = nullptr; };
    m_rectangularArray = dialog;
    dialog->show();
    // Reached only for a new dialog; bringing an open one back starts no further undo level.
    NewUndoLevel();
    RepeatAction = [this] { CommandArray(); };
}

// Works as OpenRectangularArray does, with one more hook, getPoint, for requests of a single
// point.
void TFormcad::OpenPolarArray()
{
    if (m_polarArray) {
        bringBack(m_polarArray);
        return;
    }
    auto *dialog = new TDialogoSerieP(this);
    TToolDialog::THooks hooks;
    hooks.exit = [this] { AbortCommand(); };
    hooks.getPoint = [this](const TAction &done) { CommandGetPoint(done); };
    hooks.getSegment = [this](const TAction &done) { CommandGetSegment(done); };
    hooks.getBox = [this](const TAction &done) { CommandGetBox(done); };
    dialog->Init(*m_engine, hooks);
    dialog->OnRelease = [this] { m_polarArray = nullptr; };
    m_polarArray = dialog;
    dialog->show();
    NewUndoLevel();
    RepeatAction = [this] { CommandArray(); };
}

// --- hatch ---------------------------------------------------------------------------------------

void TFormcad::CommandHatch()
{
    // Tested before the input is reset or a selection required, so repeating the command with the
    // dialog open disturbs neither.
    if (m_hatchDialog) {
        bringBack(m_hatchDialog);
        return;
    }
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:HATCH"));
    if (!RequireSelection([this] { CommandHatch(); }))
        return;
    RepeatAction = [this] { CommandHatch(); };
    auto *dialog = new TDialogoRiempVett(this);
    TToolDialog::THooks hooks;
    hooks.exit = [this] { AbortCommand(); };
    hooks.getPoints = [this](const TAction &done) { CommandGetPoints(done); };
    dialog->Init(*m_engine, hooks);
    // The dialog starts from the spacing the engine holds.
    dialog->SetSpacing(m_engine->HatchSpacing);
    dialog->OnRelease = [this] { m_hatchDialog = nullptr; };
    m_hatchDialog = dialog;
    dialog->show();
    NewUndoLevel();
    PrintCommandPrompt();
}

// The three tool dialog pointers are not cleared here; that is left to the OnRelease set when each
// was opened. ReleasePrintDialog clears its own.
void TFormcad::ReleaseNonModalDialogs()
{
    if (m_rectangularArray)
        m_rectangularArray->Release();
    if (m_polarArray)
        m_polarArray->Release();
    if (m_hatchDialog)
        m_hatchDialog->Release();
    ReleasePrintDialog();
}

void TFormcad::ReleasePrintDialog()
{
    if (!m_printDialog)
        return;
    // Freed once the running handler has returned, as the tool dialogs are.
    QDialog *dialog = m_printDialog;
    // Cleared before the dialog is hidden, so code that runs meanwhile finds no print dialog and a
    // second call returns at once.
    m_printDialog = nullptr;
    dialog->hide();
    dialog->deleteLater();
}

// --- copy properties, layer from an entity -------------------------------------------------------

void TFormcad::CommandCopyProperties()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:COPYPROP"));
    if (!RequireSelection([this] { CommandCopyProperties(); }))
        return;
    PushPrompt(prompt("Seleziona oggetto origine", " :"));
    StartInput(rbNone, 1);
    // Snap stays on here, unlike in the other picks of these commands, so the engine may receive a
    // point moved by the snap.
    m_snapActive = 1;
    RepeatAction = [this] { CommandCopyProperties(); };
    // One undo level is opened when the step starts, not one for each pick.
    NewUndoLevel();
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->CopyPropertiesStep(a, b, n); };
}

void TFormcad::CommandLayerFromEntity()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:LAYERDAENTITA"));
    PushPrompt(prompt("Seleziona oggetto sorgente", " :"));
    StartInput(rbNone, 1);
    m_snapActive = 0;
    RepeatAction = [this] { CommandLayerFromEntity(); };
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { LayerFromEntityPick(a, b, n); };
}

// The layer shown is read back from the engine after the pick, so the display agrees with the
// engine even if the pick changed nothing.
void TFormcad::LayerFromEntityPick(const TRpoint &previous, const TRpoint &point, int n)
{
    m_engine->SetCurrentLayerFromPick(previous, point, n);
    ShowCurrentLayer(m_engine->CurrentLayer);
    PrintCommandPrompt();
}

} // namespace kelvast
