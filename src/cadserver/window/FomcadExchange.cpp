// Section properties and section contours of the CAD window: INERZIE by vertices or on selected
// polylines, the section-contour input, the signals that ask the client to export sections, and
// the contour services the automation interface offers to the client.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/D_lung.h"
#include "cadserver/window/d_vxk.h"
#include "cadserver/window/d_vxk_param.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/CurveObj.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// The largest step the engine's point buffer holds.
constexpr int kSectionStepPoints = Tcadeng::kInputPointCount - 1;

// Only the text goes through translation. The tail, with its colon and spacing, is appended as it
// stands, so it must stay out of the text handed to TranslateText.
QString sectionPrompt(const char *text, const char *tail)
{
    return TranslateText(QString::fromUtf8(text)) + QString::fromLatin1(tail);
}

// Shared by both property exports, so that a drawing without usable contours is reported in the
// same words whichever one the client calls.
QString noContoursText()
{
    return TranslateText(QStringLiteral("Non ci sono nel disegno polilinee da utiizzare come sezioni"));
}

} // namespace

// Makes the one measure the section commands and the contour services work on. The previous one is
// deleted first, so a pointer kept from an earlier call dies here; the callbacks hold theirs in a
// QPointer for that reason. The receiver is the window handle the measure is built with, and 0
// stands for none.
TDialogo_misura *TFormcad::newSectionMeasure(const QString &label, platform::winmsg::THandle receiver)
{
    delete m_currentMeasure.data();
    auto *measure = new TDialogo_misura(this, ui->Edit_INPUT, true, ui->Evidenzia_mis_on_off_butt->isChecked(), m_engine.get(),
                                        receiver, TranslateText(label), 1, m_engine->DimDecimals + 1);
    m_currentMeasure = measure;
    return measure;
}

// With a selection already made the V/S question is skipped and the selected polylines are
// measured at once. Otherwise the option line is built and each answer restarts the work through
// its own command, which resets the input again.
void TFormcad::CommandInertia()
{
    if (HasSelection()) {
        CommandInertiaSelection();
        return;
    }
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :INERZIE"));
    TOptionLine line;
    line.text = QStringLiteral("<V- ") + TranslateText(QStringLiteral("vertici")) + QStringLiteral("> / S- ") +
                TranslateText(QStringLiteral("seleziona polilinea")) + QStringLiteral(":");
    line.options = {{QStringLiteral("V"), [this] { CommandInertiaVertices(); }},
                    {QStringLiteral("S"), [this] { CommandInertiaSelection(); }}};
    // A point typed is the first vertex.
    line.byDefault = [this] { CommandInertiaVertices(); };
    line.defaultTakesPoint = true;
    askOption(line);
    m_inputActive = 1;
    RepeatAction = [this] { CommandInertia(); };
}

// Starts the input and returns; the work happens later in the callbacks. Each vertex goes to the
// measure as it is entered, and the end action has it finish the section.
void TFormcad::CommandInertiaVertices()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :INERZIE"));
    PushPrompt(sectionPrompt("Primo Vertice sezione", " :"));
    PushPrompt(sectionPrompt("Altro Vertice sezione <INVIO per ultimare>", "  :"));
    StartInput(rbLine | rbCrossHair, kSectionStepPoints);
    RepeatAction = [this] { CommandInertiaVertices(); };
    NewUndoLevel();
    const QPointer<TDialogo_misura> measure = newSectionMeasure(QStringLiteral("INERZIE"), m_mainReceiver);
    // The measure is captured in a QPointer, by value. The input can outlive the measure, since
    // another command may delete it through newSectionMeasure, and the callback then does nothing
    // instead of using a dead object.
    m_pointAction = [measure](const TRpoint &previous, const TRpoint &point, int n) {
        if (measure)
            measure->AddSectionVertex(previous, point, n);
    };
    m_endAction = [measure] {
        if (measure)
            measure->FinishSectionVertices();
    };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

// Computes the properties in the call itself, with no point input: the measure gathers the
// selected contours and then works on them.
void TFormcad::CommandInertiaSelection()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Comando :INERZIE"));
    // Without a selection the command stops here, before it opens an undo level or replaces the
    // current measure. The lambda is what lets the command be taken up again from the start.
    if (!RequireSelection([this] { CommandInertiaSelection(); }))
        return;
    RepeatAction = [this] { CommandInertiaSelection(); };
    NewUndoLevel();
    const QPointer<TDialogo_misura> measure = newSectionMeasure(QStringLiteral("INERZIE"), m_inputReceiver);
    // The contours have to be collected before ContoursProperties, which works on what the measure
    // holds.
    measure->CollectSelectedContours();
    // A section without area delivers nothing: the measure goes with the next one.
    measure->ContoursProperties(true);
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

// Common part of the two contour commands, which differ only in the receiver. Vertices go to
// AddContourVertex and the end action closes the contour, while the inertia command feeds
// AddSectionVertex and FinishSectionVertices instead.
void TFormcad::startSectionInput(bool toClient)
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :CONTOURSEZVXK"));
    PushPrompt(sectionPrompt("Primo Vertice sezione", " :"));
    PushPrompt(sectionPrompt("Altro Vertice sezione <INVIO per ultimare>", "  :"));
    StartInput(rbLine | rbCrossHair, kSectionStepPoints);
    RepeatAction = [this] { CommandInertiaVertices(); };
    NewUndoLevel();
    // Handle 0 keeps the contour in the CAD window; with toClient the measure is given the
    // client's input receiver.
    const QPointer<TDialogo_misura> measure = newSectionMeasure(QStringLiteral("SEZIONE"), toClient ? m_inputReceiver : 0);
    m_pointAction = [measure](const TRpoint &previous, const TRpoint &point, int n) {
        if (measure)
            measure->AddContourVertex(previous, point, n);
    };
    m_endAction = [this, measure] {
        if (!measure)
            return;
        // The end action runs from the input handling, long after the command has returned, so a
        // drawing error is shown here, where the window is still at hand. Other exception types
        // pass through.
        try {
            measure->FinishSectionContour();
        } catch (const drawing::EPlotraException &e) {
            platform::dialogs::showError(this, QString::fromStdString(e.what()));
        }
    };
}

void TFormcad::CommandSectionContour()
{
    startSectionInput(false);
}

void TFormcad::CommandSectionContourToClient()
{
    startSectionInput(true);
}

// Sends one character code to the client's window and does no export itself. A handle that no
// longer leads to a widget sends nothing, and the prompt is printed all the same.
void TFormcad::SignalSectionDxfExport()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPDXFSEZIONEVXK"));
    if (QWidget *target = platform::winmsg::widgetOf(m_inputReceiver))
        platform::winmsg::sendChar(target, 253);
    PrintCommandPrompt();
}

// Works as SignalSectionDxfExport does, to the same receiver; the character code alone tells the
// client which of the two was asked for.
void TFormcad::SignalSectionProperties()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPINERZIESEZIONEVXK"));
    if (m_inputReceiver != 0)
        if (QWidget *target = platform::winmsg::widgetOf(m_inputReceiver))
            platform::winmsg::sendChar(target, 252);
    PrintCommandPrompt();
}

// --- the structural program's exchange ---------------------------------------------------------

TDialogo_VXK *TFormcad::Transfer() const
{
    return m_transfer.data();
}

// Keeps a single transfer alive: making one deletes the one before, even if a point command is
// still feeding it. Commands that use it from callbacks therefore hold it in a QPointer, and the
// others use the returned pointer at once.
TDialogo_VXK *TFormcad::newTransfer(platform::winmsg::THandle receiver)
{
    delete m_transfer.data();
    m_transfer = new TDialogo_VXK(this, m_structuralProgramFolder, m_structuralDataFolder, receiver, *m_engine);
    return m_transfer.data();
}

namespace {

// A transfer step's work; what it raises (a file that cannot be written) is shown, the step goes on.
void runTransferStep(QWidget *window, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        platform::dialogs::showError(window, QString::fromStdString(e.what()));
    }
}

} // namespace

void TFormcad::CommandExportSubstructure()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPSUBVXK"));
    if (!RequireSelection([this] { CommandExportSubstructure(); }))
        return;
    // A click also emits clicked(), so the handlers tied to the button run, which setChecked alone
    // would not cause.
    if (!ui->Snap_dinamico->isChecked())
        ui->Snap_dinamico->click();
    // Makes the checked state certain when the click did not leave it so, for instance because the
    // button is disabled and ignores clicks.
    ui->Snap_dinamico->setChecked(true);
    PushPrompt(sectionPrompt("Origine sottostruttura", " :"));
    const QPointer<TDialogo_VXK> transfer = newTransfer(m_mainReceiver);
    // One point is the whole input: the export runs in the point action, so no end action is set.
    StartInput(rbNone, 1);
    // Enter on an empty line starts the command again.
    RepeatAction = [this] { CommandExportSubstructure(); };
    m_pointAction = [this, transfer](const TRpoint &, const TRpoint &point, int) {
        // The lambda can capture by reference because runTransferStep calls it before returning,
        // while the point and the transfer are still in scope.
        if (transfer)
            runTransferStep(this, [&] { transfer->ExportSubstructure(point); });
    };
}

// The first point asked for is the pole and the following ones are vertices of the body. All of
// them reach the transfer through RigidBodyPoint, with the count n beside them, and the end action
// completes the body.
void TFormcad::CommandExportRigidBody()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPCORPORIGIDOSLQ"));
    PushPrompt(sectionPrompt("Polo, punto di inserimento", " :"));
    PushPrompt(sectionPrompt("Vertice corpo rigido", " :"));
    StartInput(rbLine | rbFromSecond, 10000);
    // Enter on an empty line starts the command again.
    RepeatAction = [this] { CommandExportRigidBody(); };
    NewUndoLevel();
    const QPointer<TDialogo_VXK> transfer = newTransfer(m_inputReceiver);
    m_pointAction = [transfer](const TRpoint &previous, const TRpoint &point, int n) {
        if (transfer)
            transfer->RigidBodyPoint(previous, point, n);
    };
    m_endAction = [transfer] {
        if (transfer)
            transfer->FinishRigidBody();
    };
}

// Collects an outline for the transfer object, where startSectionInput collects one for a measure.
// The points go out one by one and the end action closes the outline.
void TFormcad::CommandExportSection()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPSEZIONEVXK"));
    PushPrompt(sectionPrompt("Primo Vertice sezione", " :"));
    PushPrompt(sectionPrompt("Altro Vertice sezione <INVIO per ultimare>", "  :"));
    StartInput(rbLine, 10000);
    // Enter on an empty line starts the command again.
    RepeatAction = [this] { CommandExportSection(); };
    NewUndoLevel();
    const QPointer<TDialogo_VXK> transfer = newTransfer(m_inputReceiver);
    m_pointAction = [transfer](const TRpoint &previous, const TRpoint &point, int n) {
        if (transfer)
            transfer->SectionOutlinePoint(previous, point, n);
    };
    m_endAction = [transfer] {
        if (transfer)
            transfer->FinishSectionOutline();
    };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

// Looks for the structure file first, then checks in turn that the data folder is set, that the
// file was found and that the user lets the present drawing go. Only then is the drawing replaced.
// A cancelled save question changes nothing and just brings the prompt back.
void TFormcad::VXKinDXF3dClick()
{
    AbortCommand();
    PrintCommandLine(TranslateText(QStringLiteral("Importazione struttura da VXK")));
    // This transfer serves only to find the file. It is deleted before NewDrawing and OpenDrawing
    // run, so just the file name is carried on.
    TDialogo_VXK *transfer = newTransfer(m_mainReceiver);
    const QString file = transfer->StructureFileIfPresent();
    delete transfer;
    // The drawing is replaced only by a structure that is there, and only when the user's work
    // may go.
    if (m_structuralDataFolder.isEmpty()) {
        // The unset folder is tested before the empty file name, because without a folder no file
        // can be found and the user would be told of a missing file instead of the setting that
        // causes it.
        platform::dialogs::messageBox(this, TranslateText(QStringLiteral("Cartella dei dati del programma strutturale non impostata")) + QStringLiteral(".\n") +
                                      drawing::StructuralDataFolderWhere(),
                                      windowTitle(), platform::dialogs::Icon::Warning);
    } else if (file.isEmpty()) {
        missingFile();
    } else if (QuerySaveChanges()) {
        // The prototype's name is appended directly, so the program folder must end with a
        // separator. Without a program folder an empty name is passed.
        NewDrawing(m_structuralProgramFolder.isEmpty() ? QString() : m_structuralProgramFolder + QStringLiteral("standard.dis"));
        // On failure runFileCommand has already shown the reason and printed a command line of its
        // own, so the method leaves without a second prompt.
        if (!runFileCommand([&] { OpenDrawing(file, QString()); }))
            return;
    }
    PrintCommandPrompt();
}

void TFormcad::VXKexpDXF3dClick()
{
    AbortCommand();
    PrintCommandLine(TranslateText(QStringLiteral("Esportazione della struttura")));
    newTransfer(m_mainReceiver)->ExportStructure();
    // Done or refused, the command line prompts again.
    PrintCommandPrompt();
}

void TFormcad::VXKfili_butClick()
{
    AbortCommand();
    PrintCommandLine(TranslateText(QStringLiteral("Esportazione fili fissi")));
    newTransfer(m_mainReceiver)->ExportWires();
    // Done or refused, the command line prompts again.
    PrintCommandPrompt();
}

// The dialog gets a callback so that it can ask for a segment of the drawing: the window runs
// CommandGetSegment and hands the dialog's action on to it. The number that comes with the request
// is not used.
void TFormcad::buttVXKparamClick()
{
    OpenParametricDialog(*m_engine, this, m_structuralDataFolder, m_inputReceiver,
                         [this](int32_t, const TAction &done) { CommandGetSegment(done); });
}

// Never creates the dialog: before it has been opened the call has no effect.
void TFormcad::SetParametricDialogVisible(bool visible)
{
    if (Tdialogo_vxk_param *dialog = ParametricDialog())
        dialog->setVisible(visible);
}

// A dialog that does not exist counts as unchecked.
bool TFormcad::ParametricSolidifyChecked() const
{
    const Tdialogo_vxk_param *dialog = ParametricDialog();
    return dialog && dialog->SolidifyChecked();
}

// --- services for the client ------------------------------------------------------------------

int32_t TFormcad::OpenSectionContours()
{
    CloseSectionContours();
    TDialogo_misura *measure = newSectionMeasure(QStringLiteral("SEZIONE"), m_mainReceiver);
    m_sectionContours = measure;
    const int count = measure->CollectSectionContours();
    if (count < 1)
        CloseSectionContours();
    return count;
}

void TFormcad::CloseSectionContours()
{
    // Deleting a null pointer does nothing, so closing twice, or without having opened, is
    // harmless.
    delete m_sectionContours.data();
    m_sectionContours = nullptr;
}

// Loads one contour into the open measure, which SectionContourVertex then reads. The result is 0
// when no contours are open, otherwise whatever LoadContour reports.
int32_t TFormcad::BeginSectionContour(int32_t contour, double arcStep)
{
    if (!m_sectionContours)
        return 0;
    return m_sectionContours->LoadContour(contour, arcStep);
}

// Gives 0, 0 when no contours are open or none has been loaded, so a client that must tell this
// from a vertex at the origin has to rely on the result of BeginSectionContour.
void TFormcad::SectionContourVertex(int32_t n, double &x, double &y)
{
    x = y = 0;
    if (!m_sectionContours || !m_sectionContours->ContourVertices())
        return;
    const drawing::TPolylineVertex v = m_sectionContours->ContourVertices()->GetVertex(n);
    // The z is filled in although only x and y go back: in a turned view it contributes to the
    // world x and y.
    TRpoint p{v.x, v.y, v.z};
    m_engine->ViewToWorld(p);
    x = p.x;
    y = p.y;
}

// Opens the contours, computes and frees the measure within one call, so the client need not open
// or close anything. Whenever it returns false, out holds the reset values.
bool TFormcad::ExportSectionProperties(TPlaneProperties &out)
{
    out = TPlaneProperties{};
    if (OpenSectionContours() < 1) {
        platform::dialogs::messageBox(this, noContoursText(), windowTitle(), platform::dialogs::Icon::Warning);
        return false;
    }
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPINERZIESEZIONEVXK"));
    PrintCommandLine(QStringLiteral("Command: ===> VXK "));
    NewUndoLevel();
    // A QPointer is needed here because ContoursProperties may delete the measure while
    // delivering; it then turns null and the test after the call can be trusted. A plain pointer
    // would lead to a second delete.
    const QPointer<TDialogo_misura> measure = m_sectionContours.data();
    const bool ok = measure->ContoursProperties(false, &out);
    // Delivered, the measure is gone; one that had nothing to deliver is freed here.
    if (measure)
        delete measure.data();
    m_sectionContours = nullptr;
    if (!ok) {
        // The calculation was given out to fill, so it is reset again in case something was
        // written before it failed.
        out = TPlaneProperties{};
        platform::dialogs::messageBox(this, TranslateText(QStringLiteral("Le sezioni del disegno non hanno area")), windowTitle(),
                                      platform::dialogs::Icon::Warning);
    }
    PrintCommandPrompt();
    return ok;
}

// Like ExportSectionProperties, but the values come from SectionConstants and the client also
// receives the full set of constants. The outcome is a status, turned into a message below; an
// empty message means success.
bool TFormcad::ExportSectionPropertiesEx(TPlaneProperties &out, TSectionResult &constants)
{
    out = TPlaneProperties{};
    constants = TSectionResult{};
    if (OpenSectionContours() < 1) {
        platform::dialogs::messageBox(this, noContoursText(), windowTitle(), platform::dialogs::Icon::Warning);
        return false;
    }
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:EXPINERZIESEZIONEVXK"));
    PrintCommandLine(QStringLiteral("Command: ===> VXK "));
    TDialogo_misura *measure = m_sectionContours.data();
    int nodes = 0;
    // The wait cursor covers only the calculation. It is restored before any message box can
    // appear, since an override cursor would show over the box too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TSectionStatus status = measure->SectionConstants(constants, &nodes);
    QApplication::restoreOverrideCursor();
    // The results are already in constants and nodes, so the measure can go before the status is
    // looked at, and every later return leaves nothing open.
    CloseSectionContours();
    QString problem;
    switch (status) {
    case TSectionStatus::Ok:
        break;
    case TSectionStatus::NoContours:
        problem = noContoursText();
        break;
    case TSectionStatus::TooManyNodes:
        // The node count is reported beside the limit so that the user can see how far the section
        // exceeds it.
        problem = TranslateText(QStringLiteral("La sezione ha troppi nodi di calcolo")) + QStringLiteral(" : ") + QString::number(nodes) +
                  QStringLiteral(" (max ") + QString::number(kMaxSectionNodes) + u')';
        break;
    case TSectionStatus::Degenerate:
    case TSectionStatus::Singular:
        problem = TranslateText(QStringLiteral("Sezione degenere: costanti non calcolabili"));
        break;
    }
    if (!problem.isEmpty()) {
        // Only constants needs clearing: out is filled further down and still has its reset
        // values.
        constants = TSectionResult{};
        platform::dialogs::messageBox(this, problem, windowTitle(), platform::dialogs::Icon::Warning);
        PrintCommandPrompt();
        return false;
    }
    // The centroidal values in the principal frame: no static moments, no product of inertia.
    out.Areat = constants.A;
    // The frame has its origin at the centroid and follows the principal axes, so Iu serves as
    // both IxP and IxG, and Iv as both IyP and IyG. Fields not assigned here keep the reset
    // values.
    out.CoorXg = constants.Xg;
    out.CoorYg = constants.Yg;
    out.IxP = constants.Iu;
    out.IyP = constants.Iv;
    // Radius of gyration, the square root of inertia over area: with Iu = 800 and A = 200 it is
    // the root of 4, so rx = 2. The area must not be zero, which is why this comes after the
    // status check.
    out.rx = std::sqrt(constants.Iu / constants.A);
    out.ry = std::sqrt(constants.Iv / constants.A);
    out.perimt = constants.perimeter;
    out.Fi = constants.theta;
    out.Wx = constants.Wx;
    out.Wy = constants.Wy;
    out.IxG = constants.Iu;
    out.IyG = constants.Iv;
    PrintCommandPrompt();
    return true;
}

// --- tabs of the sibling programs -------------------------------------------------------------

void TFormcad::SetNrpTabVisible(bool visible, bool bringToFront)
{
    const int i = ui->Pag_Toolbar->indexOf(ui->TabNRP);
    ui->Pag_Toolbar->setTabVisible(i, visible);
    if (visible && bringToFront)
        ui->Pag_Toolbar->setCurrentIndex(i);
}

// Shows or hides the NRP tab together with the structural one, bringing neither forward. It also
// puts the buttons back to set 1, so a client that wants another set must call
// SetStructuralCommandSet afterwards.
void TFormcad::SetStructuralTabVisible(bool visible)
{
    SetNrpTabVisible(visible, false);
    ui->Pag_Toolbar->setTabVisible(ui->Pag_Toolbar->indexOf(ui->TabVXK), visible);
    SetStructuralCommandSet(1, false);
}

// The NRP tab follows along but stays behind; the SLQ tab is the one brought to the front when
// shown.
void TFormcad::SetSlqTabVisible(bool visible)
{
    SetNrpTabVisible(visible, false);
    const int i = ui->Pag_Toolbar->indexOf(ui->TabSLQ);
    ui->Pag_Toolbar->setTabVisible(i, visible);
    if (visible)
        ui->Pag_Toolbar->setCurrentIndex(i);
}

// Chooses which buttons of the structural tool bar show: -1 none, 0 all, 1 all but the four
// section buttons, 2 only Butt_Vxk_sezioni, 3 the other three section buttons. A hidden tab is not
// brought forward.
void TFormcad::SetStructuralCommandSet(int32_t kind, bool bringToFront)
{
    const int tab = ui->Pag_Toolbar->indexOf(ui->TabVXK);
    if (bringToFront && ui->Pag_Toolbar->isTabVisible(tab))
        ui->Pag_Toolbar->setCurrentIndex(tab);
    // The tab has already been brought forward by now: kind 4 with bringToFront switches to a
    // visible tab and leaves its buttons as they were.
    if (kind < -1 || kind > 3)
        return;
    const QWidget *const sections[] = {ui->Butt_Vxk_sezioni, ui->Butt_Vxk_DXFsezioni, ui->buttContornoSezVXK,
                                       ui->Butt_CalcolaExpVxkSezioni};
    const auto isSection = [&sections](const QWidget *w) { return std::find(std::begin(sections), std::end(sections), w) != std::end(sections); };
    // Only direct children are switched. Widgets nested deeper follow their parent's visibility,
    // and setting them one by one would upset their own state.
    for (QWidget *w : ui->ToolVXK->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        bool shown = false;
        switch (kind) {
        case 0:
            shown = true;
            break;
        case 1:
            shown = !isSection(w);
            break;
        case 2:
            shown = w == ui->Butt_Vxk_sezioni;
            break;
        case 3:
            shown = isSection(w) && w != ui->Butt_Vxk_sezioni;
            break;
        default:
            break;
        }
        w->setVisible(shown);
    }
}

} // namespace kelvast
