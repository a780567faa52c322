/*
 * Edits one Stavix project: its reference frame, the building's elevation and the vertices of its
 * outline, which it also draws in the CAD and exports with terrain data. ResetForFile must come
 * first to set the file, the list and the points book; OpenProject then loads a project, shows it
 * and draws it. The numbers live in the edit fields and the outline in m_vertices, and Data()
 * gathers both for drawing, saving and export. Points given in the CAD arrive as codes in
 * Edit_ricevKeyPress, where m_mode and m_outlineRunning tell which input they belong to. Closing
 * hides the window after the save question.
 */
#include "shell/FormDatiStavix.h"

#include "ui_FormDatiStavix.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "shell/FormStavix.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/core/dtm_eng.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <cmath>

namespace shell {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
// Codes received in Edit_ricevKeyPress. kDatiPick is the one listened for while no input runs; the
// vertex, elevation and frame codes each belong to an input started here, and kDatiInputDone
// closes whichever was running.
enum : int { kDatiVertex = 40, kDatiPick = 41, kDatiElevation = 42, kDatiFrame = 43, kDatiInputDone = 253 };
// Which CAD input is running. startInput sets the mode; EndInput and kDatiInputDone put it back to
// kModeNone.
enum : int { kModeNone = 0, kModeFrame = 1, kModeOutline = 2, kModeElevation = 3 };
constexpr int kKeepSnap = -1, kNodeSnap = 1;
// Points of the book with this code are the ones ButtEsportaClick exports as boreholes.
constexpr int kBoreholeCode = 14;
const std::vector<int> kVertexColumnWidths{40, 200};
// A row with nothing but blanks is a new row not yet confirmed. The tests use trimmed text, so an
// empty string counts the same.
const QString kBlankVertex = QStringLiteral(" ");

} // namespace

// The order matters: setupUi makes the widgets, bindHandlers makes m_editor and m_rowLife on them,
// and FormCreate ends in ResetForFile, which already uses m_editor.
TFormDatiStavix::TFormDatiStavix(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormDatiStavix>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here and not in the header because the unique_ptr needs the complete Ui class to delete
// it.
TFormDatiStavix::~TFormDatiStavix() = default;

foundation::TStringGrid *TFormDatiStavix::Grid() const
{
    return ui->gridVert;
}

// Connects the buttons and builds the grid editor with its callbacks. Rows are counted from 1 in
// the form and in these callbacks, while m_vertices counts from 0, hence the r - 1 throughout.
void TFormDatiStavix::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawAll(false); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->pickSistemaRif, &QPushButton::clicked, this, [this] { pickSistemaRifClick(); });
    connectHandler(ui->pickQuotaEdificio, &QPushButton::clicked, this, [this] { pickQuotaEdificioClick(); });
    connectHandler(ui->ButtFiliToENQ, &QPushButton::clicked, this, [this] { ButtFiliToENQClick(); });
    connectHandler(ui->ButtEsporta, &QPushButton::clicked, this, [this] { foundation::RunSaveAction([this] { ButtEsportaClick(); }); });
    connectHandler(ui->buttCancellaDTM, &QPushButton::clicked, this, [this] { foundation::RunSaveAction([this] { buttCancellaDTMClick(); }); });
    // The menu entry presses the button by code first, because new_buttClick reads the button's
    // state and takes a raised one as giving the new row up.
    connectHandler(ui->Inserisci1, &QAction::triggered, this, [this] {
        ui->new_butt->setChecked(true);
        new_buttClick();
    });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    connectHandler(ui->Pagine, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != 0)
            EndInput();
    });
    // Qt counts rows from 0, so its row 0 becomes 1. With no current cell Qt gives -1, which
    // becomes 0 and is turned away by gridVertSelectCell.
    connectHandler(ui->gridVert, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { gridVertSelectCell(row + 1); });
    connectHandler(ui->gridVert, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Modifica1Click(); });
    connectHandler(ui->gridVert, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu Pop_Edit(this);
        Pop_Edit.setObjectName(QStringLiteral("Pop_Edit"));
        Pop_Edit.addActions({ui->Inserisci1, ui->Elimina1, ui->Modifica1});
        Pop_Edit.exec(ui->gridVert->viewport()->mapToGlobal(at));
    });
    m_editor = new foundation::TGridEditor(this, ui->gridVert);
    // No to the save question: the project drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        LoadProject(false);
        RedrawAll(false);
    });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    // The last callback listens again for what is due: plain picks when no input runs, otherwise
    // the code of the running input.
    m_editor->SetGridKeys(
        ui->Edit_VERTICE,
        [this] {
            ui->new_butt->setChecked(true);
            new_buttClick();
        },
        [this] { del_buttClick(); }, [this] { m_editor->Listen(m_mode == kModeNone ? kDatiPick : m_modeCode); });
    m_editor->BindPanel(ui->label_riga, {});
    // The rows' life: a new vertex is a blank row until confirmed.
    foundation::TRowStore rows;
    rows.count = [this] { return vertexCount(); };
    rows.isNew = [this](int r) { return m_vertices.value(r - 1).trimmed().isEmpty(); };
    // Removes the unconfirmed rows and tells whether there were any.
    rows.sweep = [this] { return m_vertices.removeIf([](const QString &v) { return v.trimmed().isEmpty(); }) > 0; };
    // List index "after" is the row following row "after". With after = 2 the blank goes to index
    // 2 and is row 3, the number returned; with 0 it becomes the first row.
    rows.open = [this](int after) {
        m_vertices.insert(after, kBlankVertex);
        return after + 1;
    };
    rows.refresh = [this] { refreshGrid(); };
    rows.show = [this](int r) { gridVertSelectCell(r); };
    rows.showNone = [this] {
        ui->Edit_VERTICE->clear();
        ui->label_riga->clear();
    };
    m_rowLife = &m_editor->BindRowLife(std::move(rows));
    m_editor->SetConfirmKeys({ui->Edit_VERTICE}, [this] { RETURN_BUTTClick(); });
    // Return in a frame or elevation field redraws the project, and DrawProject places the joints
    // again from the new values first.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->EO), static_cast<QLineEdit *>(ui->NO), static_cast<QLineEdit *>(ui->QO),
                            static_cast<QLineEdit *>(ui->Ex), static_cast<QLineEdit *>(ui->Nx), static_cast<QLineEdit *>(ui->editQuotaEd)})
        m_editor->SetReturnKey(edit, [this] { RedrawAll(false); });
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({kDatiVertex, kDatiElevation, kDatiFrame});
    // The CAD interface is passed as a function and not as a value, since it is still to be set by
    // AttachCad when this runs.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
}

// The grid takes no typing: a vertex enters through Edit_VERTICE and RETURN_BUTTClick, where it is
// checked against the joints.
void TFormDatiStavix::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridVert});
    ui->gridVert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_ricev->setEnabled(false);
    for (int i = 0; i < ui->ListaEsporta->count(); ++i) {
        QListWidgetItem *item = ui->ListaEsporta->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The boreholes and the terrain start ticked and the 3D model does not. ButtEsportaClick
        // finds the items by their position, so the order of the list must stay.
        item->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
    }
    ResetForFile(QString(), false, nullptr, nullptr);
}

void TFormDatiStavix::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// The interface may be null. The cursor is switched off here and on again when OpenProject shows a
// project.
void TFormDatiStavix::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Prepares the form for a main file and must run before OpenProject. With an empty name
// LoadProject reads no project data and SaveProjectData writes none. The running input is ended
// before the file, list and book are replaced.
void TFormDatiStavix::ResetForFile(const QString &fileName, bool batch, TFormStavix *list, survey::TFormCoord *pointsBook)
{
    ui->Pagine->setCurrentIndex(0);
    EndInput();
    m_fileName = fileName;
    m_batch = batch;
    m_list = list;
    m_book = pointsBook;
    m_joints = {};
    for (foundation::TRedit *edit : {ui->EO, ui->NO, ui->QO, ui->Ex, ui->Nx})
        edit->Setvalore(0.0);
    m_lastProject = true;
    // No group drawn yet. After a drawing this holds the number DrawStavixProject returned, which
    // is passed back to it the next time.
    m_group = -1;
    ui->cad_butt->setChecked(true);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, m_book);
    m_vertices.clear();
    refreshGrid();
    // The scale comes from the file with the same name and the extension .TOP.
    m_scale = ReadStavixDrawingScale(platform::changeFileExt(fileName, QStringLiteral(".TOP")));
}

// A picture of the data as text, compared by changesToSave. Seventeen significant digits keep any
// two different doubles apart, so the smallest change counts. Blank rows are left out: opening a
// new row is not yet a change.
QStringList TFormDatiStavix::savedState() const
{
    const TStavixProjectData d = Data();
    QStringList state;
    for (double v : {d.frame.EO, d.frame.NO, d.frame.QO, d.frame.Ex, d.frame.Nx, d.buildingElevation})
        state << QString::number(v, 'g', 17);
    for (const QString &v : d.vertices)
        if (!v.trimmed().isEmpty())
            state << v;
    return state;
}

// Reads the fields as they are now. The vertices may include a blank row still waiting to be
// confirmed; SaveProjectData sweeps those before calling this.
TStavixProjectData TFormDatiStavix::Data() const
{
    TStavixProjectData d;
    d.frame = {ui->EO->Getvalore(), ui->NO->Getvalore(), ui->QO->Getvalore(), ui->Ex->Getvalore(), ui->Nx->Getvalore()};
    d.buildingElevation = ui->editQuotaEd->Getvalore();
    d.vertices = m_vertices;
    return d;
}

// Works out the joints' world positions from the frame fields. Needed again after each change of
// frame and before any use of the world coordinates.
void TFormDatiStavix::placeJoints()
{
    PlaceJoints(m_joints, Data().frame);
}

// Empty while the window is hidden or works in batch, so that no project counts as shown then.
QString TFormDatiStavix::ShownProject() const
{
    return isVisible() && !m_batch ? m_project.folder : QString();
}

// Changes the folder and the label only. The joints already read stay as they are until
// LoadProject reads them again.
void TFormDatiStavix::TakeProjectFolder(const QString &folder)
{
    m_project.folder = folder;
    ui->LabelProgetto->setText(TranslateText(QStringLiteral("PROGETTO")) + QStringLiteral(" : ") + folder);
}

// With a project already shown, the user may refuse to leave it; then nothing changes and the
// result is false. That question must come before m_project is replaced, since SaveProjectData
// writes under the code of the project still in it.
bool TFormDatiStavix::OpenProject(const TStavixProjectRow &project)
{
    if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { SaveProjectData(); }})) {
        // The project kept, with its input: the window listens again for what the input waits
        // for (the list let the CAD window's receiver go when its button was pressed).
        m_editor->Listen(m_mode == kModeNone ? kDatiPick : m_modeCode);
        return false;
    }
    ui->Pagine->setCurrentIndex(0);
    ui->new_butt->setChecked(false);
    m_vertices.clear();
    refreshGrid();
    m_project = project;
    ui->LabelProgetto->setText(TranslateText(QStringLiteral("PROGETTO")) + QStringLiteral(" : ") + project.folder);
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
    show();
    LoadProject(false);
    cad_buttClick();
    // Set before the redraw, so that DrawStavixProject is given this project's earlier group and
    // not that of the project shown before.
    m_group = project.group;
    RedrawAll(false);
    return true;
}

// Never true in batch, so no question is asked there.
bool TFormDatiStavix::changesToSave() const
{
    // The frame, the elevation or the vertices differ from those read or last saved, or the
    // points book changed (a Yes saves it too).
    return !m_batch && (savedState() != m_savedState || (m_book && m_book->PointBookModified()));
}

// Fills the fields from the file, or with the default data when there is no file name, then reads
// the joints from the project's folder.
void TFormDatiStavix::LoadProject(bool draw)
{
    TStavixProjectData d;
    if (!m_fileName.isEmpty()) {
        foundation::TBigIniFile ini(m_fileName);
        d = ReadStavixData(ini, m_project.code);
    }
    ui->EO->Setvalore(d.frame.EO);
    ui->NO->Setvalore(d.frame.NO);
    ui->QO->Setvalore(d.frame.QO);
    ui->Ex->Setvalore(d.frame.Ex);
    ui->Nx->Setvalore(d.frame.Nx);
    ui->editQuotaEd->Setvalore(d.buildingElevation);
    m_vertices = d.vertices;
    // Taken back from the fields and not from the data read, so a number the fields alter on the
    // way in does not look like a change by the user.
    m_savedState = savedState();
    refreshGrid();
    // A problem in the joints is shown, and the loading goes on with what was read.
    m_joints = ReadStavixJoints(folder());
    if (!m_joints.problem.isEmpty())
        dialogs::showError(this, m_joints.problem);
    // Must come before selectRow, which moves the CAD cursor to the world position of the vertex's
    // joint.
    placeJoints();
    if (vertexCount() > 0)
        selectRow(1);
    if (draw)
        RedrawAll(true);
}

// Saves the points book first, even when there is no project file. The comparison state is renewed
// last, so if writing throws, the data still count as changed and the question comes again.
void TFormDatiStavix::SaveProjectData()
{
    if (m_book)
        m_book->SavePointBook();
    sweepBlankRows();
    if (m_fileName.isEmpty())
        return;
    foundation::TBigIniFile ini(m_fileName);
    WriteStavixData(ini, m_project.code, Data());
    ini.UpdateFile();
    m_savedState = savedState();
}

// Draws the project, or only erases it. The joints are placed again first because the frame fields
// may have changed since.
void TFormDatiStavix::DrawProject(bool eraseOnly)
{
    if (!m_cad)
        return;
    placeJoints();
    // RedrawAll clears m_notRedrawing for the time of its call, and then the sheet's updating is
    // held until the drawing is complete.
    const bool suspend = !m_notRedrawing;
    if (suspend)
        check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // Turns the updating on again on every way out, exceptions included. The status is not passed
    // to check() here: an exception thrown out of a scope guard would end the program.
    auto resume = qScopeGuard([&] {
        if (suspend)
            m_cad->Aggiorna_foglio();
    });
    m_group = DrawStavixProject(*m_cad, m_joints, Data(), m_project.type, m_project.description, m_scale, m_group, eraseOnly);
    // The list must know the new number, because OpenProject takes the group from the list's row.
    if (m_list && !eraseOnly)
        m_list->SetRowGroup(m_project.number, m_group);
}

// Leaves row 1 current when there are vertices. A caller that wants another row kept must select
// it again afterwards, as RETURN_BUTTClick and del_buttClick do.
void TFormDatiStavix::RedrawAll(bool zoom)
{
    if (vertexCount() > 0)
        selectRow(1);
    m_notRedrawing = false;
    auto restore = qScopeGuard([this] { m_notRedrawing = true; });
    ui->ProgressBar1->setRange(0, 1);
    ui->ProgressBar1->setValue(1);
    DrawProject(false);
    // Set back before RedrawCad runs; the guard above covers the case where the drawing throws.
    m_notRedrawing = true;
    if (m_lastProject)
        m_editor->RedrawCad(zoom);
}

// Brings the structure's DXF into the drawing at the frame's origin and the building's elevation,
// turned by the frame's angle. The file name is found in any letter case. False means no drawing
// file, no CAD or no group made.
bool TFormDatiStavix::DrawStructure3D(bool keep)
{
    const QString drawing = platform::findFileCaseless(TStavixProjects::FolderOf(folder()) + QStringLiteral("spaz3ds.dxf"));
    if (drawing.isEmpty() || !m_cad)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const TStavixProjectData d = Data();
    // Starts at -1, so a call that leaves it untouched counts as no group.
    std::int32_t group = -1;
    check(m_cad->GruppoDaDXF(drawing, d.frame.EO, d.frame.NO, d.buildingElevation, d.frame.Angle(), 0.01, 0.01, 0.01, &group),
          "GruppoDaDXF");
    // Unless the caller keeps it as one group, it is broken up into its entities.
    if (group > 0 && !keep)
        check(m_cad->Esplodi_Gruppo_entita(group), "Esplodi_Gruppo_entita");
    return group > 0;
}

// --- vertices --------------------------------------------------------------------------------

void TFormDatiStavix::refreshGrid()
{
    // Row 0 of the callback is the heading; row r shows its own number and the vertex at index r -
    // 1.
    m_editor->ShowList(
        vertexCount(), 2,
        [this](int c, int r) {
            if (r == 0)
                return c == 0 ? QStringLiteral("No") : QStringLiteral("VERTICE");
            return c == 0 ? QString::number(r) : m_vertices.value(r - 1);
        },
        kVertexColumnWidths);
}

int TFormDatiStavix::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormDatiStavix::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridVertSelectCell(r); });
}

void TFormDatiStavix::sweepBlankRows()
{
    // A current new row that goes was given up: the row it was opened after is current again.
    m_rowLife->Sweep();
}

// Shows a row in the edit bar and moves the CAD cursor to its joint. Rows outside the list are
// ignored, which covers an empty grid and the 0 that stands for no current cell.
void TFormDatiStavix::gridVertSelectCell(int row)
{
    if (row < 1 || row > vertexCount())
        return;
    // Null when the name fits no joint, as for a blank row; the cursor then gets a default point.
    const TStavixJoint *j = VertexJoint(m_joints, m_vertices[row - 1]);
    m_editor->MoveCursor(j ? foundation::TCadPoint{j->world.x, j->world.y, 0} : foundation::TCadPoint{});
    ui->Edit_VERTICE->setText(m_vertices[row - 1]);
    m_editor->ShowRowNumber(row, vertexCount());
}

// Runs on the button's click and again after each vertex confirmed while the button is down, so
// one press gives a whole series of rows.
void TFormDatiStavix::new_buttClick()
{
    if (!ui->new_butt->isChecked()) {
        // "Nuovo" raised: the new row is given up, the row it was opened after is current again.
        EndInput();
        sweepBlankRows();
        return;
    }
    // After the row chosen, a row given up before it swept.
    m_rowLife->Open();
    // A proposed value, selected so that typing replaces it.
    ui->Edit_VERTICE->setText(QStringLiteral("1"));
    ui->Edit_VERTICE->setFocus();
    ui->Edit_VERTICE->selectAll();
    // The CAD input is started once per series; later vertices of the same series reuse it. The
    // point limit is set so high that the input ends by the user's choice or by EndInput.
    if (!m_outlineRunning) {
        startInput(kModeOutline, kNodeSnap, 1, 10000000, kDatiVertex, TranslateText(QStringLiteral("Sagoma edificio")),
                   TranslateText(QStringLiteral("Primo vertice")) + u'|' + TranslateText(QStringLiteral("Altro vertice")));
        m_outlineRunning = true;
    }
}

// Confirms the vertex in the bar, whether typed or picked in the CAD. It must name a joint of the
// structure and must not be in another row already; otherwise the list stays unchanged and the
// field keeps the focus.
void TFormDatiStavix::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    const int row = m_rowLife->Target();
    const QString text = ui->Edit_VERTICE->text().trimmed();
    const TStavixJoint *joint = VertexJoint(m_joints, text);
    if (!joint) {
        dialogs::showError(this, TranslateText(QStringLiteral("Vertice inesistente")));
        ui->Edit_VERTICE->setFocus();
        return;
    }
    // The joint's own number is stored, not the text as typed, so the comparison below works on
    // one spelling.
    const QString name = QString::number(joint->number);
    // The row being confirmed is left out, so confirming a vertex without changing it is accepted.
    for (int r = 1; r <= vertexCount(); ++r)
        if (r != row && m_vertices[r - 1].trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            dialogs::showError(this, TranslateText(QStringLiteral("Esiste gia un Vertice con lo stesso nome")));
            ui->Edit_VERTICE->setFocus();
            return;
        }
    if (row < 1 || row > vertexCount())
        return;
    m_vertices[row - 1] = name;
    ui->gridVert->SetCells(1, row, name);
    ui->gridVert->setFocus();
    RedrawAll(false);
    // The outline goes on from the vertex just given, not from the first.
    selectRow(row);
    // With "Nuovo" still down the next blank row opens after this one: row 3 confirmed leads to a
    // new row 4.
    if (ui->new_butt->isChecked())
        new_buttClick();
}

// Ends the input first, so that no CAD point arrives for a row that is about to go.
void TFormDatiStavix::del_buttClick()
{
    EndInput();
    const int current = currentRow();
    if (current < 1 || current > vertexCount())
        return;
    // First and last are row numbers: rows 2 to 4 remove three entries from index 1. A false
    // result leaves without redrawing.
    if (!m_editor->DeleteSelectedRows(current, vertexCount(), TranslateText(QStringLiteral("Saranno cancellate le righe n°")),
                                      [this](int first, int last) { m_vertices.remove(first - 1, last - first + 1); }))
        return;
    // The redraw runs through the rows: the row now current stays so, in the bar.
    const int row = currentRow();
    RedrawAll(false);
    if (row >= 1)
        selectRow(row);
}

// Asks for one point for the current row. It comes with the same code as a new vertex, and
// m_outlineRunning tells the two apart when it arrives.
void TFormDatiStavix::Modifica1Click()
{
    if (currentRow() < 1 || currentRow() > vertexCount())
        return;
    // One vertex changed: its point is no new vertex's. It belongs to the row it started on:
    // another row chosen ends the input, that row as filed.
    m_outlineRunning = false;
    startInput(kModeOutline, kNodeSnap, 0, 1, kDatiVertex, TranslateText(QStringLiteral("Sagoma edificio")),
               TranslateText(QStringLiteral("Modifica vertice")), true);
}

// Asks for two points, the origin and a point along the X axis, which kDatiFrame turns into the
// frame fields.
void TFormDatiStavix::pickSistemaRifClick()
{
    sweepBlankRows();
    startInput(kModeFrame, kKeepSnap, 1, 2, kDatiFrame, TranslateText(QStringLiteral("ROTOTRASLAZIONE FILI FISSI")),
               TranslateText(QStringLiteral("Origine")) + u'|' + TranslateText(QStringLiteral("Estremo asse X")));
}

// Asks for one point, of which only the level is used.
void TFormDatiStavix::pickQuotaEdificioClick()
{
    sweepBlankRows();
    startInput(kModeElevation, kKeepSnap, 0, 1, kDatiElevation, TranslateText(QStringLiteral("Quota edificio")),
               TranslateText(QStringLiteral("Punto")) + QStringLiteral(" <Z>"));
}

// Records which input runs before starting it, since Listen is later given m_modeCode to resume
// it. The editor is told whose the points are: one existing row's, rows yet to be opened, or no
// row's.
void TFormDatiStavix::startInput(int mode, int snap, int band, int points, int code, const QString &command, const QString &prompts,
                                 bool ownRow)
{
    m_mode = mode;
    m_modeCode = code;
    // Counts the points of this input from 0, as the frame and elevation codes rely on.
    m_received = 0;
    if (m_cad && ownRow)
        m_editor->StartRowInput(snap, band, points, code, command, prompts, [this] { EndInput(); });
    else if (m_cad && mode == kModeOutline)
        m_editor->StartNewRowsInput(snap, band, points, code, command, prompts);
    else if (m_cad) // the frame's and the building's points: no row's
        m_editor->StartCommandInput(snap, band, points, code, command, prompts);
}

// May be called with no input running; it then just resets the state and listens for picks.
// Raising the button by setChecked sends no clicked signal, so new_buttClick is not run from here.
void TFormDatiStavix::EndInput()
{
    // Read before the mode is cleared, or the CAD would not be told to end its input.
    const bool running = m_mode != kModeNone;
    ui->new_butt->setChecked(false);
    m_mode = kModeNone;
    m_modeCode = 0;
    m_received = 0;
    m_outlineRunning = false;
    if (running && m_cad)
        m_editor->EndPointInput();
    m_editor->Listen(kDatiPick);
}

void TFormDatiStavix::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, kDatiPick);
}

void TFormDatiStavix::Butt_ENQClick()
{
    if (!m_book)
        return;
    if (ui->Butt_ENQ->isChecked()) {
        m_book->ShowPointBook(true);
        return;
    }
    m_book->ShowPointBook(false);
    ui->gridVert->setFocus();
    // A running input goes on with the book hidden: its points stay the window's.
    m_editor->Listen(m_mode == kModeNone ? kDatiPick : m_modeCode);
}

void TFormDatiStavix::Edit_ricevKeyPress(int code)
{
    if (!m_cad)
        return;
    // The vertex and pick codes work from this position; the elevation and frame codes fetch their
    // points by number, counted from 1.
    const foundation::TCadPoint at = m_editor->ReadCursor();
    auto inputPoint = [this](int i) {
        foundation::TCadPoint p;
        check(m_cad->Get_Punto(i, &p.x, &p.y, &p.z), "Get_Punto");
        return p;
    };
    switch (code) {
    case kDatiVertex: {
        const int k = NearestJoint(m_joints, at.x, at.y);
        // A joint of the outline's input of new vertices goes into a row opened for it, a vertex
        // changed into its own row (none once another row chosen ended that input).
        if (k == 0 || (m_outlineRunning ? m_editor->PointRow() < 1 : m_editor->RowInputPoint() < 1))
            break;
        // Goes through the same confirmation as a typed vertex, so the check for repeated vertices
        // applies to picked ones too.
        ui->Edit_VERTICE->setText(QString::number(k));
        RETURN_BUTTClick();
        break;
    }
    case kDatiPick: {
        const int k = NearestJoint(m_joints, at.x, at.y);
        if (k == 0)
            break;
        // Joint numbers start at 1 and the array at 0. The 0 meaning no joint near has been turned
        // away just above.
        const TStavixJoint &j = m_joints.at[static_cast<std::size_t>(k - 1)];
        m_editor->MoveCursor({j.world.x, j.world.y, 0});
        // The row changes only when the picked joint is part of the outline; otherwise just the
        // cursor moves to it.
        for (int r = 1; r <= vertexCount(); ++r)
            if (m_vertices[r - 1].trimmed() == QString::number(k))
                selectRow(r);
        break;
    }
    case kDatiElevation:
        // Only the first point counts. The drawing follows when kDatiInputDone arrives.
        if (++m_received == 1)
            ui->editQuotaEd->Setvalore(inputPoint(1).z);
        break;
    case kDatiFrame: {
        // The frame is taken once both points are in: an input that ends after the origin
        // leaves the fields as they were. A point picked on the plan (no level) leaves the
        // origin's level alone.
        if (m_mode != kModeFrame)
            break;
        if (++m_received == 1) {
            m_frameOrigin = inputPoint(1);
        } else if (m_received == 2) {
            const foundation::TCadPoint x = inputPoint(2);
            ui->EO->Setvalore(m_frameOrigin.x);
            ui->NO->Setvalore(m_frameOrigin.y);
            if (m_frameOrigin.z != 0.0)
                ui->QO->Setvalore(m_frameOrigin.z);
            ui->Ex->Setvalore(x.x);
            ui->Nx->Setvalore(x.y);
        }
        break;
    }
    case kDatiInputDone: {
        // Kept for the tests below, while m_mode is cleared before the redraw so that the form no
        // longer counts as having an input running.
        const int mode = m_mode;
        m_mode = kModeNone;
        if (mode == kModeFrame || mode == kModeElevation)
            RedrawAll(false);
        if (mode == kModeOutline)
            ui->new_butt->setChecked(false);
        m_modeCode = 0;
        m_received = 0;
        m_outlineRunning = false;
        m_rowLife->EndRowInput();
        sweepBlankRows();
        m_editor->Listen(kDatiPick);
        break;
    }
    default:
        break;
    }
}

// --- points book and export ------------------------------------------------------------------

void TFormDatiStavix::ButtFiliToENQClick()
{
    // Adds the structure's joints to the points book under the code FF. Their names join project
    // and joint: project 3 and joint 12 give "3_FF12".
    if (!m_book)
        return;
    placeJoints();
    m_book->SelectCode(QStringLiteral("FF"));
    m_book->SetNamePrefix(QString::number(m_project.number) + u'_', 1);
    // Read after SelectCode, so the new points get the code just chosen.
    const std::int32_t code = m_book->NewPointDefaults().code;
    const QString description = TranslateText(QStringLiteral("Filo Fisso Struttura")) + QStringLiteral(" :") + m_project.description;
    // All the points get the building's elevation as their level.
    const double q = ui->editQuotaEd->Getvalore();
    // Entries whose number is 0 or less are passed over.
    for (const TStavixJoint &j : m_joints.at)
        if (j.number > 0)
            m_book->AddPoint(QString::number(m_project.number) + QStringLiteral("_FF") + QString::number(j.number), code, true,
                             description, j.world.x, j.world.y, q);
}

void TFormDatiStavix::ButtEsportaClick()
{
    // Each ticked item is exported by itself, so a terrain model that cannot be loaded gives its
    // message and the next item still runs.
    const TStavixProjectData d = Data();
    placeJoints();
    auto checked = [this](int i) { return ui->ListaEsporta->item(i)->checkState() == Qt::Checked; };
    if (checked(0)) {
        std::vector<foundation::TRpoint> boreholes;
        // Without a points book the boreholes are exported as an empty list.
        if (m_book)
            for (int r = 1; r <= m_book->PointCount(); ++r) {
                const auto p = m_book->GetPointRow(r);
                if (p.code == kBoreholeCode)
                    boreholes.push_back({p.E, p.N, p.Q});
            }
        ExportStavixBoreholes(folder(), d, boreholes);
    }
    if (checked(1)) {
        terrain::TDtm_Eng model;
        model.Name = m_fileName;
        // A model that loads but has no triangles is refused as well.
        if (!model.LoadModel(0) || model.TriangleCount <= 0) {
            dialogs::showError(this, TranslateText(QStringLiteral("DTM non generato !")));
        } else {
            // Gives back the outline vertices that have no joint, which are named in the warning.
            const QStringList unknown = ExportStavixTerrain(folder(), d, m_joints, model);
            if (!unknown.isEmpty())
                dialogs::showWarning(this, TranslateText(QStringLiteral("Vertici senza filo fisso, esclusi dalle pendenze")) +
                                               QStringLiteral(" : ") + unknown.join(QStringLiteral(", ")));
        }
    }
    if (checked(2)) {
        int index = 1;
        const QString chosen = dialogs::openFileName(this, QString(), platform::changeFileExt(m_fileName, QString()),
                                                     TranslateText(QStringLiteral("Modelli 3D")) +
                                                         QStringLiteral(" (*.OBJDTM3D)|*.OBJDTM3D"),
                                                     index);
        // An empty name means the user cancelled the dialog, and nothing is exported.
        if (!chosen.isEmpty()) {
            terrain::TDtm_Eng model;
            model.Name = chosen;
            if (!model.LoadModel(0) || model.TriangleCount <= 0)
                dialogs::showError(this, TranslateText(QStringLiteral("DTM non generato !")));
            else
                ExportStavixModel3D(folder(), d, model);
        }
    }
}

void TFormDatiStavix::buttCancellaDTMClick()
{
    // Opens and closes the points and the mesh of both variants in the project's folder with
    // nothing added in between.
    for (bool variant : {false, true}) {
        foundation::TTormex tormex(variant);
        tormex.SetWorkFolder(folder());
        tormex.OpenPoints();
        tormex.ClosePoints();
        tormex.OpenMesh();
        tormex.CloseMesh();
    }
}

// --- window ----------------------------------------------------------------------------------

void TFormDatiStavix::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormDatiStavix::FormShow()
{
    // Each show links the CAD again, or not, as the button stands, because FormClose released the
    // link.
    cad_buttClick();
}

// Moving the focus to the grid makes the field being edited finish its entry. If the focus does
// not arrive there, the field has kept it and the window stays open; a window that is not active
// is let through, whatever has the focus.
bool TFormDatiStavix::FormCloseQuery()
{
    ui->Pagine->setCurrentIndex(0);
    ui->gridVert->setFocus();
    platform::winmsg::letMessagesThrough();
    return focusWidget() == ui->gridVert || !isActiveWindow();
}

// First the query, then the question, then FormClose with the answer. With nothing changed the
// answer is Discard and no question appears.
void TFormDatiStavix::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        // Asked only after a change.
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

// Saves if asked to, then lets the CAD go and hides the window. False keeps it open, and nothing
// after the save has been done by then.
bool TFormDatiStavix::FormClose(foundation::TSaveAnswer answer)
{
    ui->Pagine->setCurrentIndex(0);
    EndInput();
    // A save that failed keeps the window with its data and its CAD link.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveProjectData(); }))
        return false;
    m_editor->ReleaseCad();
    if (m_book)
        m_book->ShowPointBook(false);
    hide();
    // The joints are dropped on closing; LoadProject reads them afresh for the next project.
    m_joints = {};
    return true;
}

} // namespace shell
